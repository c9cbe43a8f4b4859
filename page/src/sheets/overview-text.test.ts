import { describe, expect, it } from 'vitest';
import type { ImportPreview, ProjectCommitSummary } from '../types';
import { overviewSubtitle, papersNote, queueHeading } from './overview-text';

describe('Overview texts', () => {
  it.each([
    [null, 'Not saved yet'],
    [0, 'Saved in this project'],
    [1490, '1,490 duplicates skipped'],
  ])('papers note with %s duplicates skipped', (duplicatesSkipped, note) => {
    const project = duplicatesSkipped === null ? null : ({ duplicatesSkipped } as ProjectCommitSummary);
    expect(papersNote(project)).toBe(note);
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
