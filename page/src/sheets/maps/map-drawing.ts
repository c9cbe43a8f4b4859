// Drawing a science map as SVG markup: positions fitted to the drawing, node
// sizes by occurrences, colours by cluster or by average year, links as a few
// paths, and labels placed so that they do not overlap where they can.
// The sheet shows this markup and saves it as SVG and PNG.

import type { MapNode, ScienceMap } from './map-types';

export type Overlay = 'clusters' | 'years';

/** Where the map's coordinates land in the drawing: screen = centre + scale * position + shift. */
export interface MapView {
  scale: number;
  shiftX: number;
  shiftY: number;
}

export interface DrawingOptions {
  width: number;
  height: number;
  view: MapView;
  overlay: Overlay;
}

const CLUSTER_COLOURS = [
  '#d1495b', '#2e86ab', '#3f9b4f', '#edae49', '#8d5fd3', '#e07a2f', '#1b998b', '#c2549d',
  '#6c8ea4', '#a0a83b', '#8c5e3c', '#4a6fe3',
];
const OTHER_CLUSTER = '#9aa0a6';
const MARGIN = 40;
const SMALLEST_RADIUS = 3;
const LARGEST_RADIUS = 22;

export function clusterColour(cluster: number): string {
  return CLUSTER_COLOURS[cluster - 1] ?? OTHER_CLUSTER;
}

// From dark blue (earliest) through teal and green to yellow (latest).
const YEAR_STOPS: [number, number, number][] = [
  [48, 18, 139], [33, 102, 172], [32, 158, 140], [109, 196, 83], [240, 220, 40],
];

/** The colour of a share (0 earliest, 1 latest) of the map's span of years. */
export function yearColour(share: number): string {
  const t = Math.min(1, Math.max(0, share)) * (YEAR_STOPS.length - 1);
  const low = Math.floor(t);
  const high = Math.min(YEAR_STOPS.length - 1, low + 1);
  const mix = t - low;
  const channel = (i: number) => Math.round(YEAR_STOPS[low][i] + (YEAR_STOPS[high][i] - YEAR_STOPS[low][i]) * mix);
  return `rgb(${channel(0)},${channel(1)},${channel(2)})`;
}

/** The earliest and latest average years of the map's nodes, or null when none has a year. */
export function yearSpan(map: ScienceMap): [number, number] | null {
  const years = map.nodes.map((node) => node.averageYear).filter((year): year is number => year !== null);
  if (years.length === 0) return null;
  return [Math.min(...years), Math.max(...years)];
}

/** The view that shows every node inside the drawing with a margin. */
export function fittedView(map: ScienceMap, width: number, height: number): MapView {
  if (map.nodes.length === 0) return { scale: 1, shiftX: 0, shiftY: 0 };
  let [minX, maxX, minY, maxY] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const node of map.nodes) {
    minX = Math.min(minX, node.x);
    maxX = Math.max(maxX, node.x);
    minY = Math.min(minY, node.y);
    maxY = Math.max(maxY, node.y);
  }
  const spanX = Math.max(maxX - minX, 1e-9);
  const spanY = Math.max(maxY - minY, 1e-9);
  const scale = Math.min((width - 2 * MARGIN) / spanX, (height - 2 * MARGIN) / spanY);
  return { scale, shiftX: -scale * (minX + maxX) / 2, shiftY: -scale * (minY + maxY) / 2 };
}

/** The view zoomed by `factor` around the drawing point (px, py). */
export function zoomedView(view: MapView, factor: number, px: number, py: number, width: number, height: number): MapView {
  const cx = px - width / 2;
  const cy = py - height / 2;
  return {
    scale: view.scale * factor,
    shiftX: cx - (cx - view.shiftX) * factor,
    shiftY: cy - (cy - view.shiftY) * factor,
  };
}

export interface PlacedNode {
  node: MapNode;
  x: number;
  y: number;
  radius: number;
  fontSize: number;
  colour: string;
}

/** Every node's place, size and colour in the drawing. */
export function placedNodes(map: ScienceMap, options: Pick<DrawingOptions, 'width' | 'height' | 'view' | 'overlay'>): PlacedNode[] {
  const largest = Math.max(1, ...map.nodes.map((node) => node.occurrences));
  const span = yearSpan(map);
  return map.nodes.map((node) => {
    const size = Math.sqrt(node.occurrences / largest);
    const colour =
      options.overlay === 'years'
        ? node.averageYear === null || span === null
          ? OTHER_CLUSTER
          : yearColour(span[1] === span[0] ? 1 : (node.averageYear - span[0]) / (span[1] - span[0]))
        : clusterColour(node.cluster);
    return {
      node,
      x: options.width / 2 + options.view.shiftX + options.view.scale * node.x,
      // Positions grow upwards as on a chart; the drawing's y grows downwards.
      y: options.height / 2 + options.view.shiftY - options.view.scale * node.y,
      radius: SMALLEST_RADIUS + (LARGEST_RADIUS - SMALLEST_RADIUS) * size,
      fontSize: Math.round(11 + 7 * size),
      colour,
    };
  });
}

export interface LabelBox {
  id: number;
  x: number; // the text's centre
  y: number; // the text's baseline
  width: number;
  height: number;
}

const CELL = 48;

/**
 * Labels for the nodes, the node `first` (when given) and then the most
 * frequent placed first: centred under the
 * node, else above it, right or left of it; a label that would overlap one
 * already placed, or leave the drawing, is left out (hovering shows it).
 */
export function placedLabels(nodes: PlacedNode[], width: number, height: number, first: number | null = null): LabelBox[] {
  const grid = new Map<string, LabelBox[]>();
  const cells = (box: { left: number; top: number; right: number; bottom: number }) => {
    const keys: string[] = [];
    for (let gx = Math.floor(box.left / CELL); gx <= Math.floor(box.right / CELL); gx += 1) {
      for (let gy = Math.floor(box.top / CELL); gy <= Math.floor(box.bottom / CELL); gy += 1) keys.push(`${gx},${gy}`);
    }
    return keys;
  };
  const edges = (box: LabelBox) => ({
    left: box.x - box.width / 2,
    right: box.x + box.width / 2,
    top: box.y - box.height * 0.8,
    bottom: box.y + box.height * 0.2,
  });
  const overlaps = (box: LabelBox) => {
    const a = edges(box);
    if (a.left < 0 || a.top < 0 || a.right > width || a.bottom > height) return true;
    return cells(a).some((key) =>
      (grid.get(key) ?? []).some((other) => {
        const b = edges(other);
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      }),
    );
  };
  const placed: LabelBox[] = [];
  const rank = (item: PlacedNode) => (item.node.id === first ? Infinity : item.node.occurrences);
  const order = [...nodes].sort((a, b) => rank(b) - rank(a) || a.node.id - b.node.id);
  for (const item of order) {
    const textWidth = item.node.label.length * item.fontSize * 0.56;
    const gap = item.radius + 3;
    const candidates: [number, number][] = [
      [item.x, item.y + gap + item.fontSize * 0.8],
      [item.x, item.y - gap],
      [item.x + gap + textWidth / 2, item.y + item.fontSize * 0.35],
      [item.x - gap - textWidth / 2, item.y + item.fontSize * 0.35],
    ];
    for (const [x, y] of candidates) {
      const box = { id: item.node.id, x, y, width: textWidth, height: item.fontSize };
      if (overlaps(box)) continue;
      placed.push(box);
      for (const key of cells(edges(box))) grid.set(key, [...(grid.get(key) ?? []), box]);
      break;
    }
  }
  return placed;
}

export function escapeXml(text: string): string {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;');
}

const round = (value: number) => Math.round(value * 10) / 10;

/** The links as paths: one per cluster for links inside it, one for links between clusters. */
function linkPaths(map: ScienceMap, byId: Map<number, PlacedNode>, overlay: Overlay): string {
  const segments = new Map<string, string[]>();
  for (const link of map.links) {
    const a = byId.get(link.source);
    const b = byId.get(link.target);
    if (!a || !b) continue;
    const colour = overlay === 'clusters' && a.node.cluster === b.node.cluster ? a.colour : OTHER_CLUSTER;
    let list = segments.get(colour);
    if (!list) segments.set(colour, (list = []));
    list.push(`M${round(a.x)} ${round(a.y)}L${round(b.x)} ${round(b.y)}`);
  }
  const opacity = map.links.length > 2000 ? 0.12 : 0.3;
  return [...segments]
    .map(([colour, list]) => `<path d="${list.join('')}" stroke="${colour}" stroke-opacity="${opacity}" fill="none" stroke-width="1"/>`)
    .join('');
}

/** The whole drawing as one SVG element's markup. */
export function mapMarkup(map: ScienceMap, options: DrawingOptions): string {
  const { width, height } = options;
  const nodes = placedNodes(map, options);
  const byId = new Map(nodes.map((item) => [item.node.id, item]));
  const circles = nodes.map((item) => circleMarkup(item, 0.85, 0.8)).join('');
  const labels = placedLabels(nodes, width, height)
    .map((box) => labelMarkup(box, byId.get(box.id)!, false))
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="Helvetica, Arial, sans-serif">` +
    `<rect width="${width}" height="${height}" fill="#ffffff"/>` +
    `<g class="map-links">${linkPaths(map, byId, options.overlay)}</g>` +
    `<g class="map-nodes">${circles}</g>` +
    `<g class="map-labels" pointer-events="none">${labels}</g>` +
    yearLegend(map, options) +
    `</svg>`
  );
}

/**
 * What focus on one node adds over the drawing: a veil that pales the rest,
 * the node's links (thicker for stronger ones), the node and its neighbours,
 * and their labels. Empty when the node is not on the map.
 */
export function focusMarkup(map: ScienceMap, options: DrawingOptions & { focus: number }): string {
  const { width, height, focus } = options;
  const nodes = placedNodes(map, options);
  const byId = new Map(nodes.map((item) => [item.node.id, item]));
  const centre = byId.get(focus);
  if (!centre) return '';
  const own = map.links.filter((link) => link.source === focus || link.target === focus);
  const largest = Math.max(1, ...own.map((link) => link.strength));
  const neighbours = new Set<number>([focus]);
  const lines = own
    .map((link) => {
      const other = byId.get(link.source === focus ? link.target : link.source)!;
      neighbours.add(other.node.id);
      return `<line x1="${round(centre.x)}" y1="${round(centre.y)}" x2="${round(other.x)}" y2="${round(other.y)}" stroke="${centre.colour}" stroke-opacity="0.8" stroke-width="${round(1 + 3 * (link.strength / largest))}"/>`;
    })
    .join('');
  const shown = nodes.filter((item) => neighbours.has(item.node.id));
  const labels = placedLabels(shown, width, height, focus)
    .map((box) => labelMarkup(box, byId.get(box.id)!, box.id === focus))
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" font-family="Helvetica, Arial, sans-serif" pointer-events="none">` +
    `<rect width="${width}" height="${height}" fill="#ffffff" fill-opacity="0.8"/>` +
    `<g class="map-links">${lines}</g>` +
    `<g class="map-nodes">${shown.map((item) => circleMarkup(item, 0.9, item === centre ? 2.5 : 0.8)).join('')}</g>` +
    `<g class="map-labels">${labels}</g>` +
    `</svg>`
  );
}

function circleMarkup(item: PlacedNode, opacity: number, outline: number): string {
  return `<circle data-node="${item.node.id}" cx="${round(item.x)}" cy="${round(item.y)}" r="${round(item.radius)}" fill="${item.colour}" fill-opacity="${opacity}" stroke="#fff" stroke-width="${outline}"/>`;
}

function labelMarkup(box: LabelBox, item: PlacedNode, bold: boolean): string {
  return `<text x="${round(box.x)}" y="${round(box.y)}" font-size="${item.fontSize}" text-anchor="middle" fill="#14161a"${bold ? ' font-weight="bold"' : ''}>${escapeXml(item.node.label)}</text>`;
}

/** Under the year overlay, a colour scale from the earliest to the latest average year. */
function yearLegend(map: ScienceMap, options: DrawingOptions): string {
  const span = yearSpan(map);
  if (options.overlay !== 'years' || span === null) return '';
  const barWidth = 160;
  const x = options.width - barWidth - 20;
  const y = options.height - 34;
  const stops = YEAR_STOPS.map(
    (_, i) => `<stop offset="${i / (YEAR_STOPS.length - 1)}" stop-color="${yearColour(i / (YEAR_STOPS.length - 1))}"/>`,
  ).join('');
  return (
    `<g class="map-legend"><defs><linearGradient id="map-years">${stops}</linearGradient></defs>` +
    `<rect x="${x}" y="${y}" width="${barWidth}" height="10" fill="url(#map-years)"/>` +
    `<text x="${x}" y="${y + 24}" font-size="11" fill="#14161a">${span[0].toFixed(1)}</text>` +
    `<text x="${x + barWidth}" y="${y + 24}" font-size="11" text-anchor="end" fill="#14161a">${span[1].toFixed(1)}</text>` +
    `<text x="${x + barWidth / 2}" y="${y - 6}" font-size="11" text-anchor="middle" fill="#14161a">Average publication year</text></g>`
  );
}
