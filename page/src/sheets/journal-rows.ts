// Which journals the Journals sheet lists, and in what order. The whole list
// of the dataset is held in the page, so searching and sorting happen here.

import type { JournalMatchPreview } from '../types';

export type JournalFilter = 'all' | 'verified' | 'unmatched' | 'abdc' | 'abs' | 'ft50';
export type JournalSort = 'papers' | 'name' | 'abdc' | 'citescore';

const ABDC_ORDER = ['A*', 'A', 'B', 'C'];

const KEEPS: Record<JournalFilter, (journal: JournalMatchPreview) => boolean> = {
  all: () => true,
  verified: (journal) => journal.matchedBy === 'ISSN',
  unmatched: (journal) => journal.matchedBy === 'Unmatched',
  abdc: (journal) => !!journal.abdc2025,
  abs: (journal) => !!journal.abs,
  ft50: (journal) => journal.ft50,
};

const collator = new Intl.Collator();

// Journals without an ABDC grade, or with one outside the list, sort after every graded one.
function abdcPosition(journal: JournalMatchPreview): number {
  const position = ABDC_ORDER.indexOf(journal.abdc2025 ?? '');
  return position === -1 ? ABDC_ORDER.length : position;
}

const COMPARES: Record<JournalSort, (a: JournalMatchPreview, b: JournalMatchPreview) => number> = {
  papers: (a, b) => b.papers - a.papers,
  name: (a, b) => collator.compare(a.journal, b.journal),
  abdc: (a, b) => abdcPosition(a) - abdcPosition(b),
  citescore: (a, b) => (b.citeScore ?? -1) - (a.citeScore ?? -1),
};

function matchesSearch(journal: JournalMatchPreview, needle: string): boolean {
  return (
    journal.journal.toLowerCase().includes(needle) ||
    journal.issn.toLowerCase().includes(needle) ||
    (journal.publisher ?? '').toLowerCase().includes(needle)
  );
}

/** The rows shown: searched, filtered, then sorted stably so equal rows keep the dataset's order. */
export function journalRows(
  journals: JournalMatchPreview[],
  search: string,
  filter: JournalFilter,
  sort: JournalSort,
): JournalMatchPreview[] {
  const needle = search.trim().toLowerCase();
  const keep = KEEPS[filter];
  const rows = journals.filter((journal) => keep(journal) && (needle === '' || matchesSearch(journal, needle)));
  return rows.sort(COMPARES[sort]);
}

/** One row's identity: one title with two ISSNs gives two rows. */
export function journalKey(journal: JournalMatchPreview): string {
  return `${journal.journal}\u0000${journal.issn}`;
}
