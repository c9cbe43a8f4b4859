// Texts of the Overview sheet that depend on what happened to the dataset.

import { formatCount } from '../../format';
import type { ImportIssue, ImportPreview, ProjectCommitSummary } from '../../types';

const DUPLICATE_ISSUE = 'Duplicate records';

/**
 * The note under the paper count: the records identified, and each way a
 * record left, so that the kept papers and the note add up to them.
 */
export function papersNote(project: ProjectCommitSummary | null): string {
  if (!project) return 'Not saved yet';
  const { recordCount, duplicatesSkipped, recordsSkipped } = project;
  const byReviewer = Math.min(project.reviewerDuplicates ?? 0, duplicatesSkipped);
  const left: [number, string][] = [
    [duplicatesSkipped - byReviewer, 'removed automatically as duplicates'],
    [byReviewer, 'removed by the reviewer as duplicates'],
    [recordsSkipped, 'not saved (no title)'],
  ];
  const named = left.filter(([count]) => count > 0);
  if (named.length === 0) return 'Saved in this project';
  const identified = recordCount + duplicatesSkipped + recordsSkipped;
  return [`${formatCount(identified)} identified`, ...named.map(([count, how]) => `${formatCount(count)} ${how}`)].join(' · ');
}

/** The note under the count of items to review: what they are. */
export function reviewNote(issues: ImportIssue[]): string {
  if (issues.length === 0) return 'No import issues';
  const duplicates = issues.find((issue) => issue.kind === DUPLICATE_ISSUE);
  const others = issues.filter((issue) => issue.kind !== DUPLICATE_ISSUE);
  const parts = [
    duplicates && `${formatCount(duplicates.count)} duplicates removed automatically, each listed on the Dataset sheet`,
    ...others.map((issue) => `${formatCount(issue.count)} ${issue.kind.toLowerCase()}`),
  ].filter((part): part is string => typeof part === 'string');
  return parts.join(' · ');
}

/** The heading of the Overview's note on the queue of possible duplicates. */
export function queueHeading(openPairs: number): string {
  return openPairs === 1 ? '1 possible duplicate to review' : `${formatCount(openPairs)} possible duplicates to review`;
}

/** The line under the dataset's name: how it came to be on screen. */
export function overviewSubtitle(dataset: ImportPreview): string {
  const how =
    dataset.sourceFormat === 'Saved Vantrel project'
      ? 'Opened from the saved project.'
      : `${dataset.sourceFormat} recognized successfully.`;
  return `${how} The summary below was calculated privately on this device.`;
}
