// The Export sheet: the open project's records as one file (CSV, XLSX, RIS or
// BibTeX), with what the user chooses to carry beyond the core fields.

import { useEffect, useState } from 'preact/hooks';
import { call, failureSentence, saveDialog } from '../client';
import { formatCount, formatDateTime } from '../format';
import { ErrorBox } from '../shell/card-parts';
import { Icon } from '../shell/icons';
import type { ExportSummary, ProjectCommitSummary, SavedRule } from '../types';
import { columnCountLine, EXPORT_FORMATS, type ExportFormat, formatInfo } from './export-columns';
import { SheetHeading } from './sheet-heading';
import './export.css';

const NO_PROJECT = 'Create or open a Vantrel project before exporting.';

type Message = { kind: 'success' | 'failure'; text: string } | null;

export function ExportSheet({ project }: { project: ProjectCommitSummary | null }) {
  const [format, setFormat] = useState<ExportFormat>('csv');
  const [includeRankings, setIncludeRankings] = useState(true);
  const [includeOriginal, setIncludeOriginal] = useState(false);
  const [ruleId, setRuleId] = useState('');
  const [runs, setRuns] = useState<SavedRule[]>([]);
  const [includeTitleAbstract, setIncludeTitleAbstract] = useState(false);
  const [titleAbstractDecided, setTitleAbstractDecided] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [message, setMessage] = useState<Message>(null);

  useEffect(() => {
    if (!project) return;
    let current = true;
    call<SavedRule[]>('list_screening_rules', { projectPath: project.projectPath }).then(
      (answer) => current && setRuns(answer),
      () => current && setRuns([]),
    );
    call<{ screened: number }>('screening_progress', { projectPath: project.projectPath }).then(
      (progress) => current && setTitleAbstractDecided(progress.screened > 0),
      () => current && setTitleAbstractDecided(false),
    );
    return () => {
      current = false;
    };
  }, [project?.projectPath]);

  const chosen = formatInfo(format);

  async function exportDataset() {
    if (!project) return;
    const destinationPath = await saveDialog({
      defaultPath: `${project.projectName}-export.${chosen.extension}`,
      filters: [{ name: chosen.label, extensions: [chosen.extension] }],
    });
    if (!destinationPath) return;
    setExporting(true);
    setMessage(null);
    try {
      const summary = await call<ExportSummary>(chosen.command, {
        projectPath: project.projectPath,
        destinationPath,
        includeRankings,
        includeOriginal: includeOriginal && chosen.tabular,
        screeningRuleId: ruleId === '' ? null : ruleId,
        includeTitleAbstract: includeTitleAbstract && titleAbstractDecided,
      });
      setMessage({ kind: 'success', text: `${formatCount(summary.recordCount)} records exported successfully.` });
    } catch (reason) {
      setMessage({ kind: 'failure', text: failureSentence(reason, `The ${chosen.label} export could not be completed.`) });
    } finally {
      setExporting(false);
    }
  }

  const noRuns = runs.length === 0;
  const buttonLabel = exporting
    ? 'Exporting…'
    : project
      ? `Export ${formatCount(project.recordCount)} records (${chosen.label})`
      : `Export ${chosen.label}`;

  return (
    <>
      <SheetHeading eyebrow="OUTPUT" title="Export dataset" subtitle="One file, everything you choose to put in it." />
      <section class="card export-card" aria-labelledby="export-options-title">
        <div class="export-formats" role="radiogroup" aria-label="File format">
          {EXPORT_FORMATS.map((info) => (
            <label key={info.format} class={info.format === format ? 'export-format chosen' : 'export-format'}>
              <input
                type="radio"
                name="export-format"
                value={info.format}
                checked={info.format === format}
                onChange={() => setFormat(info.format)}
              />
              {info.label}
            </label>
          ))}
        </div>
        <h2 id="export-options-title">What the file carries</h2>
        <p class="card-note">Core fields are always included: Title, Authors, Year, Source title, Cited by, DOI, ISSN.</p>
        <div class="export-options">
          <ExportOption
            name="Journal intelligence"
            explanation="ABDC, ABS/AJG, FT50, CiteScore, quartile, SNIP, SJR, publisher, and how each was matched"
            checked={includeRankings}
            onChange={setIncludeRankings}
          />
          <ExportOption
            name="All original source columns"
            explanation={
              chosen.tabular
                ? 'Every column from your source files, prefixed “Source:”, exactly as imported'
                : 'Only in CSV and XLSX: citation files have no place for them'
            }
            checked={includeOriginal && chosen.tabular}
            disabled={!chosen.tabular}
            onChange={setIncludeOriginal}
          />
          <ExportOption
            name="Screening decisions"
            explanation={
              noRuns
                ? 'Run a quality screening first to enable this'
                : 'Included/excluded, qualifying list and grade, and the recorded reason'
            }
            checked={ruleId !== ''}
            disabled={noRuns}
            onChange={(on) => setRuleId(on ? runs[0].ruleId : '')}
          />
          {ruleId !== '' && runs.length > 1 && (
            <label class="export-run">
              <span>Screening run</span>
              <select value={ruleId} onChange={(event) => setRuleId(event.currentTarget.value)}>
                {runs.map((run) => (
                  <option key={run.ruleId} value={run.ruleId}>
                    {`${run.label} · ${formatDateTime(run.createdAt)}`}
                  </option>
                ))}
              </select>
            </label>
          )}
          <ExportOption
            name="Title and abstract decisions"
            explanation={
              titleAbstractDecided
                ? 'Included, excluded or maybe, the exclusion reason and the note, from the Screening sheet'
                : 'Decide papers on the Screening sheet first to enable this'
            }
            checked={includeTitleAbstract && titleAbstractDecided}
            disabled={!titleAbstractDecided}
            onChange={setIncludeTitleAbstract}
          />
        </div>
        <button
          type="button"
          class="button primary export-button"
          disabled={exporting || !project}
          title={exporting || !project ? NO_PROJECT : undefined}
          onClick={exportDataset}
        >
          <Icon name="export" size={16} />
          {buttonLabel}
        </button>
        {message?.kind === 'success' && (
          <p class="export-success" role="status">
            <Icon name="check" size={15} />
            {message.text}
          </p>
        )}
        {message?.kind === 'failure' && <ErrorBox sentence={message.text} />}
        <p class="export-columns">{columnCountLine(
            { includeRankings, includeOriginal, ruleId, includeTitleAbstract: includeTitleAbstract && titleAbstractDecided },
            format,
          )}</p>
      </section>
    </>
  );
}

interface ExportOptionProps {
  name: string;
  explanation: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}

function ExportOption({ name, explanation, checked, disabled = false, onChange }: ExportOptionProps) {
  return (
    <label class={disabled ? 'export-option disabled' : 'export-option'}>
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.currentTarget.checked)}
      />
      <span>
        <strong>{name}</strong>
        <small>{explanation}</small>
      </span>
    </label>
  );
}
