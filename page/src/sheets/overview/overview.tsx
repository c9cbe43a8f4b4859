// The Overview sheet: a welcome while nothing is open, the import figures of
// the open dataset once there is one.

import { useState } from 'preact/hooks';
import { issueTotal } from '../../dataset';
import { yearBars } from '../../figures/year-bars';
import { CORE_FIELDS, formatCount, formatRange } from '../../format';
import { CardHead, FactLine } from '../../shell/card-parts';
import { Icon } from '../../shell/icons';
import type { ImportIssue, ImportPreview, ProjectCommitSummary, View } from '../../types';
import { overviewSubtitle, papersNote, queueHeading, reviewNote } from './overview-text';
import { SheetHeading } from '../shared/sheet-heading';
import './overview.css';

interface OverviewProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  onShowSheet: (view: View) => void;
  onImport: () => void;
  /** shows the Papers sheet with the queue of possible duplicates ready for the keys */
  onReviewQueue: () => void;
}

export function OverviewSheet({ dataset, project, onShowSheet, onImport, onReviewQueue }: OverviewProps) {
  const period =
    dataset && dataset.yearMin != null && dataset.yearMax != null ? formatRange(dataset.yearMin, dataset.yearMax) : null;
  return (
    <>
      <SheetHeading
        eyebrow={dataset ? 'IMPORTED DATASET OVERVIEW' : 'OVERVIEW'}
        title={dataset ? dataset.fileName : 'Welcome to Vantrel Studio'}
        subtitle={
          dataset
            ? overviewSubtitle(dataset)
            : 'Import Scopus, Web of Science or BibTeX files to begin. Everything runs privately on this device.'
        }
        aside={period && <span class="chip">{period}</span>}
      />
      <MetricCards dataset={dataset} project={project} onShowSheet={onShowSheet} />
      {dataset && project && project.possibleDuplicates > 0 && (
        <QueueNote openPairs={project.possibleDuplicates} onReview={onReviewQueue} />
      )}
      {dataset ? <ImportDetails dataset={dataset} onShowSheet={onShowSheet} /> : <WelcomeCard onImport={onImport} />}
    </>
  );
}

interface MetricCardsProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  onShowSheet: (view: View) => void;
}

function MetricCards({ dataset, project, onShowSheet }: MetricCardsProps) {
  const note = (withDataset: string) => (dataset ? withDataset : 'No dataset imported yet');
  return (
    <div class="metric-cards">
      <MetricCard
        label="PAPERS"
        value={dataset?.totalRecords}
        note={note(papersNote(project))}
        onPress={() => onShowSheet('dataset')}
      />
      <MetricCard
        label="JOURNALS"
        value={dataset?.uniqueJournals}
        note={note('Unique source titles')}
        onPress={() => onShowSheet('journals')}
      />
      <MetricCard
        label="READY RECORDS"
        value={dataset?.readyRecords}
        note={note('Title recognized')}
        verified={dataset !== null}
        onPress={() => onShowSheet('dataset')}
      />
      <MetricCard
        label="NEEDS REVIEW"
        value={dataset ? issueTotal(dataset.issues) : undefined}
        note={note(dataset ? reviewNote(dataset.issues) : '')}
        onPress={() => onShowSheet('dataset')}
      />
    </div>
  );
}

interface MetricCardProps {
  label: string;
  value: number | undefined;
  note: string;
  verified?: boolean;
  onPress: () => void;
}

function MetricCard({ label, value, note, verified = false, onPress }: MetricCardProps) {
  return (
    <button type="button" class={verified ? 'metric-card verified' : 'metric-card'} onClick={onPress}>
      <span class="metric-label">{label}</span>
      <span class="metric-value">{formatCount(value)}</span>
      <span class="metric-note">
        {verified && <Icon name="check" size={13} />}
        {note}
      </span>
      <span class="metric-chevron">
        <Icon name="chevron" size={16} />
      </span>
    </button>
  );
}

// The queue of possible duplicates is pending work: it is named here until it is empty.
function QueueNote({ openPairs, onReview }: { openPairs: number; onReview: () => void }) {
  return (
    <section class="card queue-note" aria-label="Possible duplicates">
      <span class="issue-marker" aria-hidden="true">
        !
      </span>
      <span class="queue-note-text">
        <strong>{queueHeading(openPairs)}</strong>
        <span>
          Pairs the automatic rule did not merge but that look like the same work. Confirm each one or keep the records
          apart on the Papers sheet.
        </span>
      </span>
      <button type="button" class="button secondary" onClick={onReview}>
        Review possible duplicates
        <Icon name="chevron" size={14} />
      </button>
    </section>
  );
}

function WelcomeCard({ onImport }: { onImport: () => void }) {
  return (
    <section class="card welcome-card">
      <span class="welcome-icon">
        <Icon name="upload" size={22} />
      </span>
      <div class="welcome-text">
        <h2>Start with your first import</h2>
        <p>
          Import one or more Scopus or Web of Science CSV exports. Vantrel merges them into a single deduplicated
          dataset, matches journals against the bundled ABDC, ABS/AJG, Scopus and FT50 lists, and saves everything
          into a local .vantrel project. Your research data never leaves this device.
        </p>
        <ul class="welcome-list">
          <li>Merge multiple database exports with transparent deduplication</li>
          <li>Screen papers by journal quality with saved, re-runnable rules</li>
          <li>Export decisions and datasets as CSV for a methods appendix</li>
        </ul>
        <button type="button" class="button primary" onClick={onImport}>
          <Icon name="upload" size={16} />
          Import research data
        </button>
      </div>
    </section>
  );
}

function ImportDetails({ dataset, onShowSheet }: { dataset: ImportPreview; onShowSheet: (view: View) => void }) {
  const [unfolded, setUnfolded] = useState(false);
  return (
    <div class="overview-details">
      <button
        type="button"
        class="text-button details-toggle"
        aria-expanded={unfolded}
        onClick={() => setUnfolded(!unfolded)}
      >
        {unfolded ? 'Hide import details ▴' : 'Import details — publication years, recognition summary ▾'}
      </button>
      {unfolded && <YearsCard years={dataset.years} onViewRecords={() => onShowSheet('dataset')} />}
      {unfolded && <InspectionCard dataset={dataset} />}
      <ReviewCard issues={dataset.issues} />
    </div>
  );
}

function YearsCard({ years, onViewRecords }: { years: Record<string, number>; onViewRecords: () => void }) {
  const bars = yearBars(years);
  return (
    <section class="card years-card">
      <CardHead title="Publication years" note="Calculated from the records in this project">
        <button type="button" class="text-button" onClick={onViewRecords}>
          View records
          <Icon name="chevron" size={14} />
        </button>
      </CardHead>
      {bars.length === 0 ? (
        <p class="empty-note">No valid publication years were recognized.</p>
      ) : (
        <ul class="year-bars">
          {bars.map((bar) => (
            <li key={bar.year} class="year-bar">
              <span class="year-label">{bar.year}</span>
              <span class="bar-track">
                <span class="bar-fill" style={{ width: `${bar.percent}%` }} />
              </span>
              <span class="year-count">{formatCount(bar.count)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function InspectionCard({ dataset }: { dataset: ImportPreview }) {
  return (
    <section class="card">
      <CardHead title="Import inspection" note="Recognition and validation summary">
        <span class="pill verified">
          <Icon name="check" size={12} />
          File recognized
        </span>
      </CardHead>
      <dl class="fact-lines">
        <FactLine label="Format" value={dataset.sourceFormat} />
        <FactLine label="Mapped core fields" value={`${dataset.mappedFields} of ${CORE_FIELDS}`} />
        <FactLine label="Ready records" value={formatCount(dataset.readyRecords)} />
        <FactLine label="Unique journals" value={formatCount(dataset.uniqueJournals)} />
      </dl>
    </section>
  );
}

function ReviewCard({ issues }: { issues: ImportIssue[] }) {
  return (
    <section class="card review-card">
      <CardHead title="Items needing review" note="Nothing has been silently discarded">
        <span class="review-total">{formatCount(issueTotal(issues))}</span>
      </CardHead>
      {issues.length === 0 ? (
        <div class="clean-note">
          <Icon name="check" />
          <span>
            <strong>No structural issues detected</strong>
            <span>The selected records are ready to use.</span>
          </span>
        </div>
      ) : (
        <ul class="issue-rows">
          {issues.map((issue) => (
            <li key={issue.kind} class="issue-row">
              <span class="issue-marker" aria-hidden="true">
                !
              </span>
              <span class="issue-text">
                <strong>{issue.kind}</strong>
                <span>{issue.guidance}</span>
              </span>
              <span class="issue-count">{formatCount(issue.count)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
