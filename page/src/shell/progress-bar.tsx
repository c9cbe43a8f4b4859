// A determinate bar for long work: what is being worked on, and how far it got.

import type { ProgressReport } from '../client';
import { progressLine, progressPercent } from './progress-text';

export function ProgressBar({ report }: { report: ProgressReport }) {
  const percent = progressPercent(report);
  return (
    <div class="progress">
      <div
        class="progress-track"
        role="progressbar"
        aria-label={report.item}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <span class="progress-fill" style={{ width: `${percent}%` }} />
      </div>
      <p class="progress-line">{progressLine(report)}</p>
    </div>
  );
}
