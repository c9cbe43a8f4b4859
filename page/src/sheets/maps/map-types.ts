// The answers of the core's science_map command and what it is asked.

export type MapKind = 'keywords' | 'authors' | 'countries' | 'cocitation' | 'coupling';
export type KeywordFields = 'author' | 'index' | 'both';
export type Counting = 'full' | 'fractional';

export interface MapNode {
  id: number;
  label: string;
  x: number;
  y: number;
  cluster: number;
  occurrences: number;
  linkStrength: number;
  averageYear: number | null;
}

export interface MapLink {
  source: number;
  target: number;
  strength: number;
}

export interface MapCluster {
  cluster: number;
  size: number;
  labels: string[];
}

export interface ScienceMap {
  nodes: MapNode[];
  links: MapLink[];
  clusters: MapCluster[];
  documents: number;
  candidates: number;
  minOccurrences: number;
}

/** The arguments of science_map beside the project path; null takes the core's default. */
export interface MapSettings {
  kind: MapKind;
  fields: KeywordFields;
  minOccurrences: number | null;
  topCount: number | null;
  counting: Counting;
  resolution: number;
  thesaurusPath: string | null;
  seed: number;
  /** only the papers this screening run included; null for every paper */
  screeningRuleId: string | null;
  /** only the papers included at title and abstract screening */
  titleAbstractIncluded: boolean;
}

export const DEFAULT_MAP_SETTINGS: MapSettings = {
  kind: 'keywords',
  fields: 'both',
  minOccurrences: null,
  topCount: null,
  counting: 'full',
  resolution: 1,
  thesaurusPath: null,
  seed: 1,
  screeningRuleId: null,
  titleAbstractIncluded: false,
};
