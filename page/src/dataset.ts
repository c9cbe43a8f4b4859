// Figures the sheets derive from the open dataset.

import type { ImportIssue } from './types';

/** All records that need review: the sum of every issue's count. */
export function issueTotal(issues: ImportIssue[]): number {
  return issues.reduce((sum, issue) => sum + issue.count, 0);
}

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
