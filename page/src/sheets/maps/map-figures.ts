// The figures the Maps sheet lists beside the drawing: one node's links and
// the cluster table.

import type { ScienceMap } from './map-types';

const STRONGEST_SHOWN = 8;
const MEMBERS_SHOWN = 12;

/** A strength as shown: whole counts as they are, fractional ones to two decimals. */
export function strengthText(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(2);
}

export interface NodeDetails {
  label: string;
  cluster: number;
  occurrences: number;
  links: number;
  linkStrength: string;
  averageYear: string;
  strongest: { label: string; strength: string }[];
}

export function nodeDetails(map: ScienceMap, id: number): NodeDetails | null {
  const node = map.nodes.find((entry) => entry.id === id);
  if (!node) return null;
  const labels = new Map(map.nodes.map((entry) => [entry.id, entry.label]));
  const linked = map.links
    .filter((link) => link.source === id || link.target === id)
    .map((link) => ({ other: link.source === id ? link.target : link.source, strength: link.strength }))
    .sort((a, b) => b.strength - a.strength || a.other - b.other);
  return {
    label: node.label,
    cluster: node.cluster,
    occurrences: node.occurrences,
    links: linked.length,
    linkStrength: strengthText(node.linkStrength),
    averageYear: node.averageYear === null ? '—' : node.averageYear.toFixed(1),
    strongest: linked.slice(0, STRONGEST_SHOWN).map((entry) => ({
      label: labels.get(entry.other) ?? '',
      strength: strengthText(entry.strength),
    })),
  };
}

export interface ClusterRow {
  cluster: number;
  size: number;
  occurrences: number;
  linkStrength: string;
  members: { id: number; label: string }[];
  more: number;
}

/** One row per cluster: its size, the sums of its members' figures and its most frequent members. */
export function clusterRows(map: ScienceMap, shown = MEMBERS_SHOWN): ClusterRow[] {
  return map.clusters.map((cluster) => {
    const members = map.nodes.filter((node) => node.cluster === cluster.cluster);
    const strength = members.reduce((sum, node) => sum + node.linkStrength, 0);
    return {
      cluster: cluster.cluster,
      size: cluster.size,
      occurrences: members.reduce((sum, node) => sum + node.occurrences, 0),
      linkStrength: strengthText(Math.round(strength * 100) / 100),
      members: members.slice(0, shown).map((node) => ({ id: node.id, label: node.label })),
      more: Math.max(0, members.length - shown),
    };
  });
}
