// The Import studio: chosen files are inspected together, shown as recognised,
// and saved as a new project. When the core cannot tell which columns hold
// what, the user points them out once and the files are inspected again.

import { useEffect, useReducer, useRef, useState } from 'preact/hooks';
import type { DroppedFiles } from '../app-state';
import { call, callWithProgress, failureSentence, openDialog, saveDialog, type ProgressReport } from '../client';
import { issueTotal } from '../dataset';
import { formatCount } from '../format';
import { ErrorBox, FactLine } from '../shell/card-parts';
import { DialogFrame } from '../shell/dialog-frame';
import { Icon } from '../shell/icons';
import { ProgressBar } from '../shell/progress-bar';
import type {
  ColumnMapping,
  DuplicateSample,
  FileHeaders,
  ImportPreview,
  MultiImportPreview,
  ProjectCommitSummary,
  SourceFileSummary,
} from '../types';
import { INITIAL_IMPORT_STUDIO_STATE, filesToMatch, importStudioReducer, type Step } from './import-studio-state';
import {
  columnOptionLabel,
  droppedPaths,
  duplicateDetailLine,
  fileBreakdownLine,
  originalsNote,
  proposedProjectName,
} from './import-studio-text';
import './import-studio.css';

const READ_FAILED = 'These files could not be read. Try a Scopus, Web of Science or BibTeX export.';
const SAVE_FAILED = 'The project could not be saved. Please choose another location.';

const SOURCE_FILTERS = [
  {
    name: 'All supported exports',
    extensions: ['csv', 'xlsx', 'xlsm', 'xls', 'ods', 'txt', 'tsv', 'bib', 'bibtex', 'ris', 'nbib'],
  },
  { name: 'RIS', extensions: ['ris', 'txt'] },
  { name: 'PubMed (MEDLINE)', extensions: ['nbib', 'txt'] },
  { name: 'All files', extensions: ['*'] },
];
const PROJECT_FILTERS = [{ name: 'Vantrel Project', extensions: ['vantrel'] }];

const HEADINGS: Record<Step, string> = {
  choose: 'Add research data',
  columns: 'Match columns',
  recognised: 'Dataset recognized',
  save: 'Create your Vantrel project',
};

const SHOWN_DUPLICATES = 5;

interface ImportStudioProps {
  /** files dropped on the window: read as if chosen, when the studio is ready for files */
  dropped: DroppedFiles | null;
  onClose: () => void;
  /** called with the inspected dataset and the new project once it is saved, even after the dialog closed */
  onImported: (preview: ImportPreview, summary: ProjectCommitSummary) => void;
}

export function ImportStudio({ dropped, onClose, onImported }: ImportStudioProps) {
  const [state, dispatch] = useReducer(importStudioReducer, INITIAL_IMPORT_STUDIO_STATE);
  const { step, paths, preview, files, duplicateCount, duplicateSamples, breakdownShown, error, busy } = state;
  const fileToMatch = state.filesToMatch[state.matching];
  const mapping = fileToMatch ? state.mappings[fileToMatch.path] : undefined;
  const lastFileToMatch = state.matching === state.filesToMatch.length - 1;
  const fail = (sentence: string) => dispatch({ type: 'failed', sentence });
  const showProgress = (report: ProgressReport | null) => dispatch({ type: 'progressed', report });

  async function chooseFiles() {
    dispatch({ type: 'errorCleared' });
    let chosen: string[] | null;
    try {
      chosen = await openDialog({ multiple: true, directory: false, filters: SOURCE_FILTERS });
    } catch (reason) {
      fail(failureSentence(reason, READ_FAILED));
      return;
    }
    if (chosen) await inspectChosen(chosen);
  }

  // A drop while the studio waits for files reads them; later in the import it is not taken.
  useEffect(() => {
    if (dropped && step === 'choose' && !busy) void inspectChosen(dropped.paths);
  }, [dropped?.serial]);

  // Set when the user cancels a reading, so that its failure is not shown as one.
  const cancelAsked = useRef(false);

  async function cancelInspection() {
    cancelAsked.current = true;
    dispatch({ type: 'cancelAsked' });
    await call('cancel_running').catch(() => undefined);
  }

  async function inspectChosen(chosen: string[]) {
    cancelAsked.current = false;
    dispatch({ type: 'filesChosen', paths: chosen });
    try {
      const inspection = await callWithProgress<MultiImportPreview>('inspect_import_many', { paths: chosen }, showProgress);
      dispatch({ type: 'inspected', inspection });
    } catch (inspectionFailure) {
      if (!cancelAsked.current) await offerColumnStep(chosen, inspectionFailure);
    } finally {
      dispatch({ type: 'workEnded' });
    }
  }

  // When automatic recognition fails, the user points out the columns of each
  // file the core could not recognise; any other failure is shown as it is.
  async function offerColumnStep(chosen: string[], inspectionFailure: unknown) {
    const headers = await call<FileHeaders[]>('inspect_headers', { paths: chosen }).catch(() => []);
    const toMatch = filesToMatch(chosen, headers);
    if (toMatch.length > 0) {
      dispatch({ type: 'columnsOffered', files: toMatch });
    } else {
      fail(failureSentence(inspectionFailure, READ_FAILED));
    }
  }

  async function readWithColumns() {
    if (!lastFileToMatch) {
      dispatch({ type: 'nextFileToMatch' });
      return;
    }
    cancelAsked.current = false;
    dispatch({ type: 'inspectionStarted' });
    try {
      const args = { paths, mapping: state.mappings };
      const inspection = await callWithProgress<MultiImportPreview>('inspect_import_many', args, showProgress);
      dispatch({ type: 'inspected', inspection });
    } catch (reason) {
      if (!cancelAsked.current) fail(failureSentence(reason, READ_FAILED));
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
      const mapped = Object.keys(state.mappings).length > 0;
      const args = mapped ? { sourcePaths: paths, projectPath, mapping: state.mappings } : { sourcePaths: paths, projectPath };
      const summary = await callWithProgress<ProjectCommitSummary>('commit_import_many', args, showProgress);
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
      {state.inspecting ? (
        <button type="button" class="text-button" disabled={state.cancelling} onClick={cancelInspection}>
          {state.cancelling ? 'Cancelling…' : 'Cancel'}
        </button>
      ) : step === 'choose' ? (
        <button type="button" class="text-button" disabled={busy} onClick={onClose}>
          Cancel
        </button>
      ) : (
        <button type="button" class="text-button" disabled={busy} onClick={goBack}>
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
    <DialogFrame
      eyebrow="IMPORT STUDIO"
      heading={HEADINGS[step]}
      size="import"
      closeDisabled={busy}
      onClose={onClose}
      foot={foot}
    >
      <StepIndicator step={step} />
      {busy && state.progress && <ProgressBar report={state.progress} />}
      {step === 'choose' && <ChooseStep busy={busy} error={error} onChoose={chooseFiles} onDropped={inspectChosen} />}
      {step === 'columns' && fileToMatch && mapping && (
        <ColumnsStep
          headerInfo={fileToMatch.headers}
          position={state.filesToMatch.length > 1 ? { index: state.matching, count: state.filesToMatch.length } : null}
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
      {step === 'save' && preview && <SaveStep preview={preview} duplicateCount={duplicateCount} error={error} />}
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

interface ChooseStepProps {
  busy: boolean;
  error: string;
  onChoose: () => void;
  /** files dropped where their paths can be known, handled as if chosen */
  onDropped: (paths: string[]) => void;
}

function ChooseStep({ busy, error, onChoose, onDropped }: ChooseStepProps) {
  const [dropRefused, setDropRefused] = useState(false);
  const acceptDrag = (event: DragEvent) => event.preventDefault();
  const drop = (event: DragEvent) => {
    event.preventDefault();
    if (busy) return;
    const paths = droppedPaths(event.dataTransfer?.getData('text/uri-list') ?? '');
    setDropRefused(paths.length === 0);
    if (paths.length > 0) onDropped(paths);
  };
  return (
    <div class="choose-step">
      <div class="drop-area" onDragOver={acceptDrag} onDrop={drop}>
        <Icon name="upload" size={26} />
        <h3>Choose your files</h3>
        <p>
          Scopus, Web of Science, BibTeX, Excel — or a spreadsheet you edited yourself. Duplicates are detected, listed,
          and skipped automatically.
        </p>
        {dropRefused && (
          <p class="drop-note" role="status">
            Files dropped on a web browser do not say where they are. Use “Choose files” instead.
          </p>
        )}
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
  { key: 'abstract', label: 'Abstract' },
  { key: 'keywords', label: 'Keywords' },
];

interface ColumnsStepProps {
  headerInfo: FileHeaders;
  /** which of several files to match this one is; null when there is one */
  position: { index: number; count: number } | null;
  mapping: ColumnMapping;
  busy: boolean;
  error: string;
  onChange: (mapping: ColumnMapping) => void;
  onRead: () => void;
}

function ColumnsStep({ headerInfo, position, mapping, busy, error, onChange, onRead }: ColumnsStepProps) {
  const titleMissing = mapping.title === '';
  const more = position !== null && position.index < position.count - 1;
  return (
    <div class="columns-step">
      {position && (
        <p class="eyebrow">
          File {position.index + 1} of {position.count} to match
        </p>
      )}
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
              disabled={busy}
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
        {busy ? 'Reading…' : more ? 'Match the next file' : 'Read the file with these columns'}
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

function SaveStep({ preview, duplicateCount, error }: { preview: ImportPreview; duplicateCount: number; error: string }) {
  return (
    <div class="save-step">
      <span class="save-big-check">
        <Icon name="check" size={30} />
      </span>
      <h3>Save as a .vantrel project</h3>
      <p>
        Vantrel will create a private project containing your records, import history and preferences.{' '}
        {originalsNote(preview.sourceFormat)}
      </p>
      <dl class="fact-lines">
        <FactLine label="Source" value={preview.sourceFormat} />
        <FactLine label="Records to save" value={formatCount(preview.readyRecords)} />
        {duplicateCount > 0 && <FactLine label="Duplicates skipped" value={formatCount(duplicateCount)} />}
        <FactLine
          label="Journal matching"
          value={`${formatCount(preview.matchedJournals)} of ${formatCount(preview.uniqueJournals)} matched`}
        />
      </dl>
      {error !== '' && <ErrorBox sentence={error} />}
    </div>
  );
}
