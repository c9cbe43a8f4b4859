// The Import studio: chosen files are inspected together, shown as recognised,
// and saved as a new project. When the core cannot tell which columns hold
// what, the user points them out once and the files are inspected again.

import { useReducer } from 'preact/hooks';
import { call, failureSentence, openDialog, saveDialog } from '../client';
import { issueTotal } from '../dataset';
import { formatCount } from '../format';
import { ErrorBox, FactLine } from '../shell/card-parts';
import { DialogFrame } from '../shell/dialog-frame';
import { Icon } from '../shell/icons';
import type {
  ColumnMapping,
  DuplicateSample,
  FileHeaders,
  ImportPreview,
  MultiImportPreview,
  ProjectCommitSummary,
  SourceFileSummary,
} from '../types';
import { INITIAL_IMPORT_STUDIO_STATE, importStudioReducer, type Step } from './import-studio-state';
import { columnOptionLabel, duplicateDetailLine, fileBreakdownLine, proposedProjectName } from './import-studio-text';
import './import-studio.css';

const READ_FAILED = 'These files could not be read. Try a Scopus, Web of Science or BibTeX export.';
const SAVE_FAILED = 'The project could not be saved. Please choose another location.';

const SOURCE_FILTERS = [
  { name: 'All supported exports', extensions: ['csv', 'xlsx', 'xlsm', 'xls', 'ods', 'txt', 'tsv', 'bib', 'bibtex'] },
  { name: 'All files', extensions: ['*'] },
];
const PROJECT_FILTERS = [{ name: 'Vantrel Project', extensions: ['vantrel'] }];

const HEADINGS: Record<Step, string> = {
  choose: 'Add research data',
  columns: 'Create your Vantrel project',
  recognised: 'Dataset recognized',
  save: 'Create your Vantrel project',
};

const SHOWN_DUPLICATES = 5;

interface ImportStudioProps {
  onClose: () => void;
  /** called with the inspected dataset and the new project once it is saved, even after the dialog closed */
  onImported: (preview: ImportPreview, summary: ProjectCommitSummary) => void;
}

export function ImportStudio({ onClose, onImported }: ImportStudioProps) {
  const [state, dispatch] = useReducer(importStudioReducer, INITIAL_IMPORT_STUDIO_STATE);
  const { step, paths, preview, files, duplicateCount, duplicateSamples, breakdownShown, mapping, headerInfo, error, busy } =
    state;
  const fail = (sentence: string) => dispatch({ type: 'failed', sentence });

  async function chooseFiles() {
    dispatch({ type: 'errorCleared' });
    let chosen: string[] | null;
    try {
      chosen = await openDialog({ multiple: true, directory: false, filters: SOURCE_FILTERS });
    } catch (reason) {
      fail(failureSentence(reason, READ_FAILED));
      return;
    }
    if (!chosen) return;
    dispatch({ type: 'filesChosen', paths: chosen });
    try {
      dispatch({ type: 'inspected', inspection: await call<MultiImportPreview>('inspect_import_many', { paths: chosen }) });
    } catch (inspectionFailure) {
      await offerColumnStep(chosen, inspectionFailure);
    } finally {
      dispatch({ type: 'workEnded' });
    }
  }

  // When automatic recognition fails, the first file with a header row lets
  // the user point out the columns; without one, the inspection's sentence stands.
  async function offerColumnStep(chosen: string[], inspectionFailure: unknown) {
    const headers = await call<FileHeaders[]>('inspect_headers', { paths: chosen }).catch(() => null);
    const withHeaders = headers?.find((file) => file.headers.length > 0);
    if (withHeaders) {
      dispatch({ type: 'columnsOffered', headerInfo: withHeaders });
    } else {
      fail(failureSentence(inspectionFailure, READ_FAILED));
    }
  }

  async function readWithColumns() {
    if (!mapping || paths.length === 0) return;
    dispatch({ type: 'workStarted' });
    try {
      dispatch({ type: 'inspected', inspection: await call<MultiImportPreview>('inspect_import_many', { paths, mapping }) });
    } catch (reason) {
      fail(failureSentence(reason, READ_FAILED));
    } finally {
      dispatch({ type: 'workEnded' });
    }
  }

  async function saveProject() {
    if (!preview || paths.length === 0) return;
    dispatch({ type: 'errorCleared' });
    let projectPath: string | null;
    try {
      projectPath = await saveDialog({ defaultPath: proposedProjectName(preview.fileName), filters: PROJECT_FILTERS });
    } catch (reason) {
      fail(failureSentence(reason, SAVE_FAILED));
      return;
    }
    if (!projectPath) return;
    dispatch({ type: 'workStarted' });
    try {
      const args = mapping ? { sourcePaths: paths, projectPath, mapping } : { sourcePaths: paths, projectPath };
      const summary = await call<ProjectCommitSummary>('commit_import_many', args);
      onImported(preview, summary);
    } catch (reason) {
      fail(failureSentence(reason, SAVE_FAILED));
    } finally {
      dispatch({ type: 'workEnded' });
    }
  }

  const goBack = () => dispatch({ type: 'wentBack' });

  const foot = (
    <>
      {step === 'choose' ? (
        <button type="button" class="text-button" onClick={onClose}>
          Cancel
        </button>
      ) : (
        <button type="button" class="text-button" onClick={goBack}>
          Back
        </button>
      )}
      {step === 'recognised' && (
        <button type="button" class="button primary" onClick={() => dispatch({ type: 'continued' })}>
          Continue
          <Icon name="chevron" size={16} />
        </button>
      )}
      {step === 'save' && (
        <button type="button" class="button primary" disabled={busy} onClick={saveProject}>
          {busy ? 'Saving project…' : 'Save .vantrel project'}
          <Icon name="chevron" size={16} />
        </button>
      )}
    </>
  );

  return (
    <DialogFrame eyebrow="IMPORT STUDIO" heading={HEADINGS[step]} size="import" onClose={onClose} foot={foot}>
      <StepIndicator step={step} />
      {step === 'choose' && <ChooseStep busy={busy} error={error} onChoose={chooseFiles} />}
      {step === 'columns' && headerInfo && mapping && (
        <ColumnsStep
          headerInfo={headerInfo}
          mapping={mapping}
          busy={busy}
          error={error}
          onChange={(next) => dispatch({ type: 'mappingChanged', mapping: next })}
          onRead={readWithColumns}
        />
      )}
      {step === 'recognised' && preview && (
        <RecognisedStep
          preview={preview}
          files={files}
          duplicateCount={duplicateCount}
          duplicateSamples={duplicateSamples}
          breakdownShown={breakdownShown}
          onToggleBreakdown={() => dispatch({ type: 'breakdownToggled' })}
        />
      )}
      {step === 'save' && preview && <SaveStep preview={preview} error={error} />}
    </DialogFrame>
  );
}

const STAGES = ['Choose file', 'Inspect', 'Save project'];

function StepIndicator({ step }: { step: Step }) {
  const reached = step === 'save' ? 3 : step === 'recognised' ? 2 : 1;
  return (
    <ol class="step-indicator" aria-label="Import steps">
      {STAGES.map((label, index) => (
        <li key={label} class={index < reached ? 'stage done' : 'stage'}>
          <span class="stage-circle">{index + 1}</span>
          <span class="stage-label">{label}</span>
        </li>
      ))}
    </ol>
  );
}

function ChooseStep({ busy, error, onChoose }: { busy: boolean; error: string; onChoose: () => void }) {
  return (
    <div class="choose-step">
      <div class="drop-area">
        <Icon name="upload" size={26} />
        <h3>Choose your files</h3>
        <p>
          Scopus, Web of Science, BibTeX, Excel — or a spreadsheet you edited yourself. Duplicates are detected, listed,
          and skipped automatically.
        </p>
        <button type="button" class="button secondary" disabled={busy} onClick={onChoose}>
          {busy ? 'Inspecting files…' : 'Choose files'}
        </button>
      </div>
      {error !== '' && <ErrorBox sentence={error} />}
      <p class="small-note">Your research data never leaves this device.</p>
    </div>
  );
}

const COLUMN_FIELDS: { key: keyof ColumnMapping; label: string }[] = [
  { key: 'title', label: 'Title' },
  { key: 'authors', label: 'Authors' },
  { key: 'year', label: 'Year' },
  { key: 'journal', label: 'Journal / source' },
  { key: 'citations', label: 'Citations' },
  { key: 'doi', label: 'DOI' },
  { key: 'issn', label: 'ISSN' },
];

interface ColumnsStepProps {
  headerInfo: FileHeaders;
  mapping: ColumnMapping;
  busy: boolean;
  error: string;
  onChange: (mapping: ColumnMapping) => void;
  onRead: () => void;
}

function ColumnsStep({ headerInfo, mapping, busy, error, onChange, onRead }: ColumnsStepProps) {
  const titleMissing = mapping.title === '';
  return (
    <div class="columns-step">
      <p class="columns-intro">
        Vantrel could not tell which columns hold what in <strong>{headerInfo.fileName}</strong>. Point them out once
        and the file imports like any other — an edited spreadsheet works just as well as a database export.
      </p>
      <div class="column-rows">
        {COLUMN_FIELDS.map(({ key, label }) => (
          <label key={key} class="column-row">
            <span class="column-label">
              {label}
              {key === 'title' && <small class="required-mark"> required</small>}
            </span>
            <select
              value={mapping[key]}
              onChange={(event) => onChange({ ...mapping, [key]: event.currentTarget.value })}
            >
              <option value="">— not in this file —</option>
              {headerInfo.headers.map((header, index) => (
                <option key={index} value={header}>
                  {columnOptionLabel(header, headerInfo.sample[index])}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>
      {error !== '' && <ErrorBox sentence={error} />}
      <button
        type="button"
        class="button primary"
        disabled={busy || titleMissing}
        title={titleMissing ? 'Choose the column holding titles.' : undefined}
        onClick={onRead}
      >
        {busy ? 'Reading…' : 'Read the file with these columns'}
      </button>
    </div>
  );
}

interface RecognisedStepProps {
  preview: ImportPreview;
  files: SourceFileSummary[];
  duplicateCount: number;
  duplicateSamples: DuplicateSample[];
  breakdownShown: boolean;
  onToggleBreakdown: () => void;
}

function RecognisedStep(props: RecognisedStepProps) {
  const { preview, files, duplicateCount, duplicateSamples, breakdownShown, onToggleBreakdown } = props;
  const hasBreakdown = files.length > 1 || duplicateSamples.length > 0;
  return (
    <div class="recognised-step">
      <div class="recognised-box">
        <span class="recognised-check">
          <Icon name="check" />
        </span>
        <span class="recognised-lines">
          <strong>{preview.sourceFormat} recognized</strong>
          <span>
            {preview.fileName} · {formatCount(preview.totalRecords)} records
            {duplicateCount > 0 && ` · ${formatCount(duplicateCount)} duplicates will be skipped`}
          </span>
        </span>
        <span class="pill verified">Ready to review</span>
      </div>

      {hasBreakdown && (
        <button type="button" class="text-button" aria-expanded={breakdownShown} onClick={onToggleBreakdown}>
          {breakdownShown ? 'Hide file breakdown ▴' : 'Show file-by-file breakdown and skipped duplicates ▾'}
        </button>
      )}
      {hasBreakdown && breakdownShown && files.length > 1 && (
        <ul class="file-breakdown">
          {files.map((file, index) => (
            <li key={index}>
              <strong>{file.fileName}</strong>
              <span>{fileBreakdownLine(file)}</span>
            </li>
          ))}
        </ul>
      )}
      {hasBreakdown && breakdownShown && duplicateSamples.length > 0 && (
        <SkippedDuplicates count={duplicateCount} samples={duplicateSamples} />
      )}

      <h3 class="found-heading">What Vantrel found</h3>
      <div class="found-tiles">
        <Tile value={preview.mappedFields} label="core fields mapped" />
        <Tile value={preview.readyRecords} label="records ready" />
        <Tile value={issueTotal(preview.issues)} label="items need review" />
      </div>

      {preview.issues.length === 0 ? (
        <div class="clean-note">
          <Icon name="check" />
          <span>
            <strong>No structural issues detected</strong>
            <span>The file is ready for the current inspection session.</span>
          </span>
        </div>
      ) : (
        <ul class="issue-rows">
          {preview.issues.map((issue) => (
            <li key={issue.kind} class="issue-row">
              <strong class="issue-count-lead">{formatCount(issue.count)}</strong>
              <span class="issue-text">
                <strong>{issue.kind}</strong>
                <span>{issue.guidance}</span>
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function SkippedDuplicates({ count, samples }: { count: number; samples: DuplicateSample[] }) {
  return (
    <div class="skipped-duplicates">
      <p class="skipped-title">
        <strong>Skipped duplicates</strong>
        {count > SHOWN_DUPLICATES && ` (first ${SHOWN_DUPLICATES} of ${formatCount(count)})`}{' '}
        — the full list stays reviewable in the saved project
      </p>
      <ul>
        {samples.slice(0, SHOWN_DUPLICATES).map((sample, index) => (
          <li key={index}>
            <strong>{sample.title}</strong>
            <span>{duplicateDetailLine(sample)}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function Tile({ value, label }: { value: number; label: string }) {
  return (
    <div class="tile">
      <span class="tile-value">{formatCount(value)}</span>
      <span class="tile-label">{label}</span>
    </div>
  );
}

function SaveStep({ preview, error }: { preview: ImportPreview; error: string }) {
  return (
    <div class="save-step">
      <span class="save-big-check">
        <Icon name="check" size={30} />
      </span>
      <h3>Save as a .vantrel project</h3>
      <p>
        Vantrel will create a private project containing your records, import history and preferences. Your original
        CSV remains unchanged.
      </p>
      <dl class="fact-lines">
        <FactLine label="Source" value={preview.sourceFormat} />
        <FactLine label="Records" value={formatCount(preview.totalRecords)} />
        <FactLine label="Journal matching" value={`${preview.matchedJournals} of ${preview.uniqueJournals} matched`} />
      </dl>
      {error !== '' && <ErrorBox sentence={error} />}
    </div>
  );
}
