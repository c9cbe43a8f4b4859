// Which journals the Journals sheet lists, and in what order. The whole list
// of the dataset is held in the page, so searching and sorting happen here.

import type { JournalMatchPreview } from '../../types';

export type JournalFilter = 'all' | 'verified' | 'unmatched' | 'abdc' | 'abs' | 'ft50';
export type JournalSort = 'papers' | 'name' | 'abdc' | 'sjr';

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

// A dataset's journal list never changes while it is open, so what sorting
// and searching derive from it is worked out once per list.
const derived = new WeakMap<JournalMatchPreview[], { searchText: string[]; nameRank: Map<JournalMatchPreview, number> | null }>();

function derivedFrom(journals: JournalMatchPreview[]) {
  let found = derived.get(journals);
  if (!found) {
    const searchText = journals.map((journal) =>
      [journal.journal, journal.issn, journal.publisher ?? ''].map((text) => text.toLowerCase()).join('\u0000'),
    );
    found = { searchText, nameRank: null };
    derived.set(journals, found);
  }
  return found;
}

/** Works out the title order ahead, so that the first sort by title is as quick as the others. */
export function prepareTitleOrder(journals: JournalMatchPreview[]): void {
  nameRanks(journals);
}

// Each journal's place in the whole list sorted by title; the sort is stable, so equal titles keep the dataset's order.
function nameRanks(journals: JournalMatchPreview[]): Map<JournalMatchPreview, number> {
  const found = derivedFrom(journals);
  if (!found.nameRank) {
    const sorted = [...journals].sort((a, b) => collator.compare(a.journal, b.journal));
    found.nameRank = new Map(sorted.map((journal, rank) => [journal, rank]));
  }
  return found.nameRank;
}

// Journals without an ABDC grade, or with one outside the list, sort after every graded one.
function abdcPosition(journal: JournalMatchPreview): number {
  const position = ABDC_ORDER.indexOf(journal.abdc2025 ?? '');
  return position === -1 ? ABDC_ORDER.length : position;
}

type Compare = (a: JournalMatchPreview, b: JournalMatchPreview) => number;

function compareFor(sort: JournalSort, journals: JournalMatchPreview[]): Compare {
  switch (sort) {
    case 'papers':
      return (a, b) => b.papers - a.papers;
    case 'name': {
      const rank = nameRanks(journals);
      return (a, b) => rank.get(a)! - rank.get(b)!;
    }
    case 'abdc':
      return (a, b) => abdcPosition(a) - abdcPosition(b);
    case 'sjr':
      return (a, b) => (b.sjr ?? -1) - (a.sjr ?? -1);
  }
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
  const { searchText } = derivedFrom(journals);
  // The search looks at the title, ISSN and publisher; the separator keeps a match from spanning two of them.
  const rows = journals.filter(
    (journal, index) => keep(journal) && (needle === '' || searchText[index].includes(needle)),
  );
  return rows.sort(compareFor(sort, journals));
}

/** One row's identity: one title with two ISSNs gives two rows. */
export function journalKey(journal: JournalMatchPreview): string {
  return `${journal.journal}\u0000${journal.issn}`;
}
