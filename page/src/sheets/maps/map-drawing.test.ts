import { describe, expect, it } from 'vitest';
import { fittedView, focusMarkup, mapMarkup, placedLabels, placedNodes } from './map-drawing';
import { clusterRows, nodeDetails } from './map-figures';
import type { ScienceMap } from './map-types';

function crowdedMap(count: number): ScienceMap {
  const nodes = Array.from({ length: count }, (_, i) => ({
    id: i + 1,
    label: `keyword <${i}> & more`,
    x: Math.cos(i) * (i % 7) * 0.1,
    y: Math.sin(i) * (i % 5) * 0.1,
    cluster: (i % 3) + 1,
    occurrences: count - i,
    linkStrength: 2,
    averageYear: i % 4 === 0 ? null : 2000 + (i % 20),
  }));
  const links = nodes.slice(1).map((node) => ({ source: 1, target: node.id, strength: node.id % 3 === 0 ? 2.5 : 1 }));
  const clusters = [1, 2, 3].map((cluster) => ({
    cluster,
    size: nodes.filter((n) => n.cluster === cluster).length,
    labels: nodes.filter((n) => n.cluster === cluster).map((n) => n.label),
  }));
  return { nodes, links, clusters, documents: 50, candidates: count * 2, minOccurrences: 2 };
}

describe('map drawing', () => {
  it('fits every node inside the drawing and places labels that never overlap', () => {
    const map = crowdedMap(300);
    const options = { width: 800, height: 500, view: fittedView(map, 800, 500), overlay: 'clusters' as const };
    const nodes = placedNodes(map, options);
    for (const item of nodes) {
      expect(item.x).toBeGreaterThanOrEqual(39);
      expect(item.x).toBeLessThanOrEqual(761);
      expect(item.y).toBeGreaterThanOrEqual(39);
      expect(item.y).toBeLessThanOrEqual(461);
    }
    const labels = placedLabels(nodes, 800, 500);
    expect(labels.length).toBeGreaterThan(5);
    expect(labels.length).toBeLessThan(300); // a crowded map leaves some out
    expect(labels[0].id).toBe(1); // the most frequent is labelled first
    const box = (l: (typeof labels)[number]) => [l.x - l.width / 2, l.y - l.height * 0.8, l.x + l.width / 2, l.y + l.height * 0.2];
    for (let i = 0; i < labels.length; i += 1) {
      for (let j = i + 1; j < labels.length; j += 1) {
        const [a, b] = [box(labels[i]), box(labels[j])];
        expect(a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3]).toBe(false);
      }
    }
  });

  it('writes the drawing with escaped labels and the year scale, and the focus layer with the node’s links', () => {
    const map = crowdedMap(20);
    const options = { width: 600, height: 400, view: fittedView(map, 600, 400), overlay: 'years' as const };
    const markup = mapMarkup(map, options);
    expect(markup).toContain('keyword &lt;0&gt; &amp; more');
    expect(markup.match(/<circle /g)?.length).toBe(20);
    expect(markup).toContain('Average publication year');
    const focus = focusMarkup(map, { ...options, focus: 1 });
    expect(focus.match(/<line /g)?.length).toBe(19);
    expect(focus).toContain('font-weight="bold">keyword &lt;0&gt; &amp; more</text>');
    expect(focusMarkup(map, { ...options, focus: 99 })).toBe('');
  });

  it('lists a node’s strongest links and each cluster’s sums', () => {
    const map = crowdedMap(20);
    const details = nodeDetails(map, 1)!;
    expect(details.links).toBe(19);
    expect(details.strongest[0]).toEqual({ label: 'keyword <2> & more', strength: '2.50' });
    const rows = clusterRows(map, 3);
    expect(rows.map((row) => [row.size, row.occurrences, row.members.length, row.more])).toEqual([
      [7, 20 + 17 + 14 + 11 + 8 + 5 + 2, 3, 4],
      [7, 19 + 16 + 13 + 10 + 7 + 4 + 1, 3, 4],
      [6, 18 + 15 + 12 + 9 + 6 + 3, 3, 3],
    ]);
  });
});
