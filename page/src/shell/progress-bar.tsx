// A bar for long work: what is being worked on and how far it got, both from
// one figure, so the bar never shows another share than its text; a named
// phase without a measurable share moves to and fro instead.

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
        aria-valuenow={percent ?? undefined}
      >
        {percent === null ? (
          <span class="progress-fill progress-phase" />
        ) : (
          <span class="progress-fill" style={{ width: `${percent}%` }} />
        )}
      </div>
      <p class="progress-line">{progressLine(report)}</p>
    </div>
  );
}
