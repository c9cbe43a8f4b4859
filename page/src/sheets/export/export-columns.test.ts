import { describe, expect, it } from 'vitest';
import { columnCountLine } from './export-columns';

const END = ' · CSV, XLSX, RIS or BibTeX · your research data never leaves this device.';

describe('columnCountLine', () => {
  it.each([
    [false, false, '', false, false, '7 columns'],
    [true, false, '', false, false, '14 columns'],
    [false, false, 'run-1', false, false, '11 columns'],
    [true, false, 'run-1', false, false, '18 columns'],
    [true, true, 'run-1', false, false, '18 columns + source columns'],
    [false, true, '', false, false, '7 columns + source columns'],
    [false, false, '', true, false, '10 columns'],
    [false, false, '', false, true, '8 columns'],
    [true, true, 'run-1', true, true, '22 columns + source columns'],
  ])(
    'rankings %s, original %s, run "%s", title/abstract %s, source file %s reads "%s" for CSV and XLSX',
    (includeRankings, includeOriginal, ruleId, includeTitleAbstract, includeSourceFile, start) => {
      for (const format of ['csv', 'xlsx'] as const) {
        const choices = { includeRankings, includeOriginal, ruleId, includeTitleAbstract, includeSourceFile };
        expect(columnCountLine(choices, format)).toBe(`${start}${END}`);
      }
    },
  );

  it.each([
    [false, '', false, false, 'Citation fields with abstracts and keywords'],
    [true, '', false, false, 'Citation fields with abstracts and keywords + journal intelligence in notes'],
    [true, 'run-1', false, false, 'Citation fields with abstracts and keywords + journal intelligence and screening decisions in notes'],
    [false, 'run-1', false, false, 'Citation fields with abstracts and keywords + screening decisions in notes'],
    [false, '', false, true, 'Citation fields with abstracts and keywords + source file in notes'],
    [
      true,
      'run-1',
      true,
      true,
      'Citation fields with abstracts and keywords + journal intelligence, screening decisions, title/abstract decisions and source file in notes',
    ],
  ])(
    'citation formats count no columns: rankings %s, run "%s", title/abstract %s, source file %s',
    (includeRankings, ruleId, includeTitleAbstract, includeSourceFile, start) => {
      for (const format of ['ris', 'bibtex'] as const) {
        const choices = { includeRankings, includeOriginal: true, ruleId, includeTitleAbstract, includeSourceFile };
        expect(columnCountLine(choices, format)).toBe(`${start}${END}`);
      }
    },
  );
});
