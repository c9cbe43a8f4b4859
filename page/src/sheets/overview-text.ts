// Texts of the Overview sheet that depend on what happened to the dataset.

import { formatCount } from '../format';
import type { ImportPreview, ProjectCommitSummary } from '../types';

/** The note under the paper count: what became of the rows that were not saved. */
export function papersNote(project: ProjectCommitSummary | null): string {
  if (!project) return 'Not saved yet';
  return project.duplicatesSkipped > 0
    ? `${formatCount(project.duplicatesSkipped)} duplicates skipped`
    : 'Saved in this project';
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
