import { describe, expect, it } from 'vitest';
import { columnCountLine } from './export-columns';

const END = ' · CSV, XLSX, RIS or BibTeX · your research data never leaves this device.';

describe('columnCountLine', () => {
  it.each([
    [false, false, '', false, '7 columns'],
    [true, false, '', false, '16 columns'],
    [false, false, 'run-1', false, '11 columns'],
    [true, false, 'run-1', false, '20 columns'],
    [true, true, 'run-1', false, '20 columns + source columns'],
    [false, true, '', false, '7 columns + source columns'],
    [false, false, '', true, '10 columns'],
    [true, false, 'run-1', true, '23 columns'],
  ])(
    'rankings %s, original %s, run "%s", title/abstract %s reads "%s" for CSV and XLSX',
    (includeRankings, includeOriginal, ruleId, includeTitleAbstract, start) => {
      for (const format of ['csv', 'xlsx'] as const) {
        expect(columnCountLine({ includeRankings, includeOriginal, ruleId, includeTitleAbstract }, format)).toBe(`${start}${END}`);
      }
    },
  );

  it.each([
    [false, '', false, 'Citation fields with abstracts and keywords'],
    [true, '', false, 'Citation fields with abstracts and keywords + journal intelligence in notes'],
    [true, 'run-1', false, 'Citation fields with abstracts and keywords + journal intelligence and screening decisions in notes'],
    [false, 'run-1', false, 'Citation fields with abstracts and keywords + screening decisions in notes'],
    [
      true,
      'run-1',
      true,
      'Citation fields with abstracts and keywords + journal intelligence, screening decisions and title/abstract decisions in notes',
    ],
  ])('citation formats count no columns: rankings %s, run "%s", title/abstract %s', (includeRankings, ruleId, includeTitleAbstract, start) => {
    for (const format of ['ris', 'bibtex'] as const) {
      expect(columnCountLine({ includeRankings, includeOriginal: true, ruleId, includeTitleAbstract }, format)).toBe(`${start}${END}`);
    }
  });
});
