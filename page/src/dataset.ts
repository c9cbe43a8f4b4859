// Figures the sheets derive from the open dataset.

import type { ImportIssue, ImportPreview, ProjectCommitSummary } from './types';

/** All records that need review: the sum of every issue's count. */
export function issueTotal(issues: ImportIssue[]): number {
  return issues.reduce((sum, issue) => sum + issue.count, 0);
}

/**
 * The inspected dataset as it was saved: the inspection counted every row it
 * read, the project holds the records that were kept, and every screen shows
 * the figures a reopened project shows.
 */
export function savedDataset(preview: ImportPreview, summary: ProjectCommitSummary): ImportPreview {
  return { ...preview, totalRecords: summary.recordCount, readyRecords: summary.recordCount };
}
