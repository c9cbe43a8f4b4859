// The strips under the top bar: a failure, and what dataset is loaded.

import type { AppFailure } from '../app-state';
import { formatCount } from '../format';
import type { ImportPreview, ProjectCommitSummary } from '../types';
import { Icon } from './icons';

export function FailureBanner({ failure, onDismiss }: { failure: AppFailure; onDismiss: () => void }) {
  return (
    <div class="banner banner-error" role="alert">
      <strong>{failure.headline}</strong>
      <span class="banner-text">{failure.sentence}</span>
      <button type="button" class="text-button" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

interface DatasetBannerProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  onImport: () => void;
}

export function DatasetBanner({ dataset, project, onImport }: DatasetBannerProps) {
  if (!dataset) {
    return (
      <div class="banner banner-empty">
        <strong>No dataset loaded</strong>
        <span class="banner-text">
          Import Scopus, Web of Science or BibTeX exports to begin — everything stays on this device.
        </span>
        <button type="button" class="text-button underlined" onClick={onImport}>
          Import research data
          <Icon name="chevron" size={14} />
        </button>
      </div>
    );
  }
  return (
    <div class="banner banner-dataset">
      <span class="banner-icon">
        <Icon name="check" size={15} />
      </span>
      <strong>Imported data</strong>
      <span class="banner-text">
        {dataset.fileName} · {formatCount(dataset.totalRecords)} records inspected on this device
      </span>
      {project && <span class="banner-right">Saved as {project.projectName}.vantrel</span>}
    </div>
  );
}
