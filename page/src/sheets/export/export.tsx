// The Export sheet: the open project's records as one file (CSV, XLSX, RIS or
// BibTeX), with what the user chooses to carry beyond the core fields.

import { useState } from 'preact/hooks';
import { call, failureSentence, saveDialog } from '../../client';
import { savedFileMessage } from '../../saved-file';
import { formatCount, formatDateTime } from '../../format';
import { ErrorBox } from '../../shell/card-parts';
import { Icon } from '../../shell/icons';
import { ShowInFolder } from '../../shell/show-in-folder';
import type { ExportSummary, ProjectCommitSummary } from '../../types';
import { columnCountLine, EXPORT_FORMATS, type ExportFormat, formatInfo } from './export-columns';
import { useScreeningChoices } from '../shared/screening-choices';
import { SheetHeading } from '../shared/sheet-heading';
import './export.css';

const NO_PROJECT = 'Create or open a Vantrel project before exporting.';

type Message = { kind: 'success'; text: string; path: string } | { kind: 'failure'; text: string } | null;

export function ExportSheet({ project }: { project: ProjectCommitSummary | null }) {
  const [format, setFormat] = useState<ExportFormat>('csv');
  const [includeRankings, setIncludeRankings] = useState(true);
  const [includeOriginal, setIncludeOriginal] = useState(false);
  const [includeSourceFile, setIncludeSourceFile] = useState(false);
  const [ruleId, setRuleId] = useState('');
  const [includeTitleAbstract, setIncludeTitleAbstract] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [message, setMessage] = useState<Message>(null);

  const { runs, screened } = useScreeningChoices(project?.projectPath ?? null);
  const titleAbstractDecided = screened > 0;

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
        includeSourceFile,
        screeningRuleId: ruleId === '' ? null : ruleId,
        includeTitleAbstract: includeTitleAbstract && titleAbstractDecided,
      });
      setMessage({
        kind: 'success',
        text: savedFileMessage(`${formatCount(summary.recordCount)} records exported`, destinationPath),
        path: destinationPath,
      });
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
            explanation="ABDC, ABS/AJG, FT50, SJR quartile, SJR 2024, publisher, and how each was matched"
            checked={includeRankings}
            onChange={setIncludeRankings}
          />
          <ExportOption
            name="Source file"
            explanation={
              chosen.tabular
                ? 'The name of the file each record was imported from, in a “Source file” column'
                : 'The name of the file each record was imported from, in each record’s notes'
            }
            checked={includeSourceFile}
            onChange={setIncludeSourceFile}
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
            <ShowInFolder path={message.path} />
          </p>
        )}
        {message?.kind === 'failure' && <ErrorBox sentence={message.text} />}
        <p class="export-columns">
          {columnCountLine(
            {
              includeRankings,
              includeOriginal,
              ruleId,
              includeTitleAbstract: includeTitleAbstract && titleAbstractDecided,
              includeSourceFile,
            },
            format,
          )}
        </p>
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
