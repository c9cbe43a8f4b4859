import { describe, expect, it } from 'vitest';
import type { JournalMatchPreview } from '../../types';
import { journalRows } from './journal-rows';

function journal(title: string, changes: Partial<JournalMatchPreview> = {}): JournalMatchPreview {
  return {
    journal: title,
    issn: '',
    papers: 1,
    abdc2025: null,
    abs: null,
    ft50: false,
    scopusIssn: null,
    citeScore: null,
    citeScoreQuartile: null,
    highestPercentile: null,
    snip: null,
    sjr: null,
    publisher: null,
    matchedBy: 'Unmatched',
    ...changes,
  };
}

const JOURNALS = [
  journal('Journal of Finance', { issn: '0022-1082', papers: 3, abdc2025: 'A*', ft50: true, matchedBy: 'ISSN', publisher: 'Wiley', sjr: 12.5 }),
  journal('accounting Review', { papers: 5, abdc2025: 'A', abs: '4', matchedBy: 'Normalized title', sjr: 0 }),
  journal('Zoology Letters', { papers: 3 }),
  journal('Ärztliche Praxis', { papers: 1, abdc2025: 'c', publisher: 'Wiley-Blackwell' }),
  journal('Business History', { issn: '0007-6791', papers: 5, abdc2025: 'A', matchedBy: 'ISSN', sjr: 4.1 }),
];

const titles = (rows: JournalMatchPreview[]) => rows.map((row) => row.journal);

describe('journal rows', () => {
  it.each<[string, Parameters<typeof journalRows>[3], string[]]>([
    ['most papers first, ties in dataset order', 'papers', ['accounting Review', 'Business History', 'Journal of Finance', 'Zoology Letters', 'Ärztliche Praxis']],
    ['titles in locale order', 'name', ['accounting Review', 'Ärztliche Praxis', 'Business History', 'Journal of Finance', 'Zoology Letters']],
    ['best ABDC grade, ungraded and unknown grades last', 'abdc', ['Journal of Finance', 'accounting Review', 'Business History', 'Zoology Letters', 'Ärztliche Praxis']],
    ['highest SJR 2024, missing ones last', 'sjr', ['Journal of Finance', 'Business History', 'accounting Review', 'Zoology Letters', 'Ärztliche Praxis']],
  ])('sort: %s', (_, sort, expected) => {
    expect(titles(journalRows(JOURNALS, '', 'all', sort))).toEqual(expected);
  });

  it.each<[Parameters<typeof journalRows>[2], string[]]>([
    ['verified', ['Journal of Finance', 'Business History']],
    ['unmatched', ['Zoology Letters', 'Ärztliche Praxis']],
    ['abdc', ['Journal of Finance', 'accounting Review', 'Ärztliche Praxis', 'Business History']],
    ['abs', ['accounting Review']],
    ['ft50', ['Journal of Finance']],
  ])('filter %s', (filter, expected) => {
    expect(titles(journalRows(JOURNALS, '', filter, 'name')).sort()).toEqual([...expected].sort());
  });

  it.each([
    ['  finance ', ['Journal of Finance']],
    ['6791', ['Business History']],
    ['wiley', ['Journal of Finance', 'Ärztliche Praxis']],
    ['ÄRZT', ['Ärztliche Praxis']],
    ['nothing like it', []],
  ])('search %j', (search, expected) => {
    expect(titles(journalRows(JOURNALS, search, 'all', 'papers')).sort()).toEqual([...expected].sort());
  });

  it('leaves the dataset list itself in its order', () => {
    const before = titles(JOURNALS);
    journalRows(JOURNALS, '', 'all', 'name');
    expect(titles(JOURNALS)).toEqual(before);
  });
});
