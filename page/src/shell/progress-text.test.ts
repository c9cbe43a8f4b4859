import { describe, expect, it } from 'vitest';
import { progressLine, progressPercent } from './progress-text';

describe('progressLine', () => {
  it.each([
    [{ item: 'scopus.csv', done: 118_400_000, total: 281_000_000 }, 'scopus.csv · 42% · 118 of 281 MB'],
    [{ item: 'big.csv', done: 0, total: 1_490_000_000 }, 'big.csv · 0% · 0 of 1,490 MB'],
    [{ item: 'small.bib', done: 250_000, total: 1_000_000 }, 'small.bib · 25% · 0.3 of 1.0 MB'],
    [{ item: 'done.txt', done: 12, total: 10 }, 'done.txt · 100% · 0.0 of 0.0 MB'],
    [{ item: 'Building indexes…', done: 0, total: 0 }, 'Building indexes…'],
  ])('%o', (report, line) => {
    expect(progressLine(report)).toBe(line);
  });

  it('gives a named phase no share, so its bar cannot disagree with a figure', () => {
    expect(progressPercent({ item: 'Saving the project…', done: 0, total: 0 })).toBeNull();
    expect(progressPercent({ item: 'a.csv', done: 62, total: 100 })).toBe(62);
  });
});
