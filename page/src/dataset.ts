// Figures the sheets derive from the open dataset.

import type { ImportIssue } from './types';

/** All records that need review: the sum of every issue's count. */
export function issueTotal(issues: ImportIssue[]): number {
  return issues.reduce((sum, issue) => sum + issue.count, 0);
}
