import { describe, expect, it } from 'vitest';
import { columnCountLine } from './export-columns';

describe('columnCountLine', () => {
  it.each([
    [false, false, '', '7 columns'],
    [true, false, '', '16 columns'],
    [false, false, 'run-1', '11 columns'],
    [true, false, 'run-1', '20 columns'],
    [true, true, 'run-1', '20 columns + source columns'],
    [false, true, '', '7 columns + source columns'],
  ])('rankings %s, original %s, run "%s" reads "%s"', (includeRankings, includeOriginal, ruleId, start) => {
    expect(columnCountLine({ includeRankings, includeOriginal, ruleId })).toBe(
      `${start} · XLSX, BibTeX and RIS arrive after round-trip tests · your research data never leaves this device.`,
    );
  });
});
