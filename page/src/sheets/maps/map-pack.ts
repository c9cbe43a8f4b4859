// The keyword map of the publication pack: the project's keyword
// co-occurrence map at its default settings, drawn as a PNG, and its clusters.

import { call } from '../../client';
import { dataAddressBytes, figurePngAddress } from '../../figures/png';
import type { PackImage } from '../summary/publication-pack';
import type { Cell } from '../summary/summary-tables';
import { fittedView, mapMarkup } from './map-drawing';
import { clusterRows } from './map-figures';
import type { ScienceMap } from './map-types';

const PACK_WIDTH = 960;
const PACK_HEIGHT = 640;

export interface PackKeywordMap {
  image: PackImage;
  clusters: Cell[][];
}

/** Rows of the pack's cluster table: cluster, keywords, occurrences, the most frequent keywords. */
export function packClusterRows(map: ScienceMap): Cell[][] {
  return clusterRows(map, 10).map((row) => [
    row.cluster,
    row.size,
    row.occurrences,
    row.members.map((member) => member.label).join(', ') + (row.more > 0 ? ', …' : ''),
  ]);
}

/** The keyword map for the pack, or null when the project has no keywords to map. */
export async function packKeywordMap(projectPath: string): Promise<PackKeywordMap | null> {
  const map = await call<ScienceMap>('science_map', { projectPath, kind: 'keywords' });
  if (map.nodes.length === 0) return null;
  const markup = mapMarkup(map, {
    width: PACK_WIDTH,
    height: PACK_HEIGHT,
    view: fittedView(map, PACK_WIDTH, PACK_HEIGHT),
    overlay: 'clusters',
  });
  const svg = new DOMParser().parseFromString(markup, 'image/svg+xml').documentElement as unknown as SVGSVGElement;
  const png = Uint8Array.from(dataAddressBytes(await figurePngAddress(svg)));
  return { image: { png, width: PACK_WIDTH, height: PACK_HEIGHT }, clusters: packClusterRows(map) };
}
