import { describe, expect, it } from 'vitest';
import { columnCountLine } from './export-columns';

const END = ' · CSV, XLSX, RIS or BibTeX · your research data never leaves this device.';

describe('columnCountLine', () => {
  it.each([
    [false, false, '', '7 columns'],
    [true, false, '', '14 columns'],
    [false, false, 'run-1', '11 columns'],
    [true, false, 'run-1', '18 columns'],
    [true, true, 'run-1', '18 columns + source columns'],
    [false, true, '', '7 columns + source columns'],
  ])('rankings %s, original %s, run "%s" reads "%s" for CSV and XLSX', (includeRankings, includeOriginal, ruleId, start) => {
    for (const format of ['csv', 'xlsx'] as const) {
      expect(columnCountLine({ includeRankings, includeOriginal, ruleId }, format)).toBe(`${start}${END}`);
    }
  });

  it.each([
    [false, '', 'Citation fields with abstracts and keywords'],
    [true, '', 'Citation fields with abstracts and keywords + journal intelligence in notes'],
    [true, 'run-1', 'Citation fields with abstracts and keywords + journal intelligence and screening decisions in notes'],
    [false, 'run-1', 'Citation fields with abstracts and keywords + screening decisions in notes'],
  ])('citation formats count no columns: rankings %s, run "%s"', (includeRankings, ruleId, start) => {
    for (const format of ['ris', 'bibtex'] as const) {
      expect(columnCountLine({ includeRankings, includeOriginal: true, ruleId }, format)).toBe(`${start}${END}`);
    }
  });
});
