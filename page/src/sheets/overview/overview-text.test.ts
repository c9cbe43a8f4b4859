import { describe, expect, it } from 'vitest';
import type { ImportPreview, ProjectCommitSummary } from '../../types';
import { overviewSubtitle, papersNote, queueHeading, reviewNote } from './overview-text';

describe('Overview texts', () => {
  it.each([
    ['no project', null, 'Not saved yet'],
    ['nothing left out', [285, 0, 0, 0], 'Saved in this project'],
    ['removed by the import', [285, 56, 0, 0], '341 identified · 56 removed automatically as duplicates'],
    [
      'removed by the import and the reviewer',
      [281, 60, 4, 0],
      '341 identified · 56 removed automatically as duplicates · 4 removed by the reviewer as duplicates',
    ],
    ['untitled rows', [10, 0, 0, 2], '12 identified · 2 not saved (no title)'],
  ] as const)('papers note: %s', (_, counts, note) => {
    const project =
      counts === null
        ? null
        : ({
            recordCount: counts[0],
            duplicatesSkipped: counts[1],
            reviewerDuplicates: counts[2],
            recordsSkipped: counts[3],
          } as ProjectCommitSummary);
    expect(papersNote(project)).toBe(note);
  });

  it('says what the items to review are', () => {
    const issue = (kind: string, count: number) => ({ kind, count, guidance: '' });
    expect(reviewNote([issue('Duplicate records', 56)])).toBe('56 duplicates removed automatically, each listed on the Dataset sheet');
    expect(reviewNote([issue('Duplicate records', 2), issue('Incomplete rows', 3)])).toBe(
      '2 duplicates removed automatically, each listed on the Dataset sheet · 3 incomplete rows',
    );
    expect(reviewNote([])).toBe('No import issues');
  });

  it.each([
    [1, '1 possible duplicate to review'],
    [2, '2 possible duplicates to review'],
    [1200, '1,200 possible duplicates to review'],
  ])('queue heading for %s pairs', (openPairs, heading) => {
    expect(queueHeading(openPairs)).toBe(heading);
  });

  it.each([
    ['Scopus CSV', 'Scopus CSV recognized successfully.'],
    ['Saved Vantrel project', 'Opened from the saved project.'],
  ])('subtitle for %s', (sourceFormat, start) => {
    expect(overviewSubtitle({ sourceFormat } as ImportPreview)).toBe(
      `${start} The summary below was calculated privately on this device.`,
    );
  });
});
