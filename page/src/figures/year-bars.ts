// Figures: pure functions from the dataset's numbers to what a chart or
// diagram draws (geometry, or SVG elements), kept apart from the sheets that
// show them so that they can be tested without a browser.

export interface YearBar {
  year: string;
  count: number;
  /** bar length in per cent of the track */
  percent: number;
}

/**
 * One bar per publication year, in ascending year order, scaled to the
 * busiest year. Every bar is at least 2 % long so that a rare year stays visible.
 */
export function yearBars(years: Record<string, number>): YearBar[] {
  const entries = Object.entries(years).sort(([a], [b]) => Number(a) - Number(b));
  const largest = Math.max(1, ...entries.map(([, count]) => count));
  return entries.map(([year, count]) => ({ year, count, percent: Math.max(2, (count / largest) * 100) }));
}
