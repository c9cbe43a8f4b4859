import { describe, expect, it } from 'vitest';
import { columnCountLine } from './export-columns';

const END = ' · CSV, XLSX, RIS or BibTeX · your research data never leaves this device.';

describe('columnCountLine', () => {
  it.each([
    [false, false, '', false, '7 columns'],
    [true, false, '', false, '14 columns'],
    [false, false, 'run-1', false, '11 columns'],
    [true, false, 'run-1', false, '18 columns'],
    [true, true, 'run-1', false, '18 columns + source columns'],
    [false, true, '', false, '7 columns + source columns'],
    [false, false, '', true, '8 columns'],
    [true, true, 'run-1', true, '19 columns + source columns'],
  ])(
    'rankings %s, original %s, run "%s", source file %s reads "%s" for CSV and XLSX',
    (includeRankings, includeOriginal, ruleId, includeSourceFile, start) => {
      for (const format of ['csv', 'xlsx'] as const) {
        expect(columnCountLine({ includeRankings, includeOriginal, ruleId, includeSourceFile }, format)).toBe(
          `${start}${END}`,
        );
      }
    },
  );

  it.each([
    [false, '', false, 'Citation fields with abstracts and keywords'],
    [true, '', false, 'Citation fields with abstracts and keywords + journal intelligence in notes'],
    [true, 'run-1', false, 'Citation fields with abstracts and keywords + journal intelligence and screening decisions in notes'],
    [false, 'run-1', false, 'Citation fields with abstracts and keywords + screening decisions in notes'],
    [false, '', true, 'Citation fields with abstracts and keywords + source file in notes'],
    [
      true,
      'run-1',
      true,
      'Citation fields with abstracts and keywords + journal intelligence, screening decisions and source file in notes',
    ],
  ])('citation formats count no columns: rankings %s, run "%s", source file %s', (includeRankings, ruleId, includeSourceFile, start) => {
    for (const format of ['ris', 'bibtex'] as const) {
      expect(columnCountLine({ includeRankings, includeOriginal: true, ruleId, includeSourceFile }, format)).toBe(
        `${start}${END}`,
      );
    }
  });
});
