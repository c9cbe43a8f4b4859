// The PRISMA sheet: the 2020 flow diagram of the review, computed from the
// project where it can be and completed by figures the reviewer types, which
// are saved with the project after every change.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call, failureSentence } from '../../client';
import { PrismaDiagram } from '../../figures/prisma-diagram';
import { prismaFigure, typedFigureProblem, type SourceKind, type TitleAbstractFigures } from '../../figures/prisma';
import { saveFigureAsPng } from '../../figures/save-png';
import { SavedFileNote } from '../../shell/saved-file-note';
import { formatCount, formatDateTime } from '../../format';
import { EmptySheetCard } from '../../shell/card-parts';
import { Icon } from '../../shell/icons';
import '../shared/data-tables.css';
import './prisma.css';
import type { ImportPreview, ProjectCommitSummary, SavedRule, View } from '../../types';
import {
  ARM_KEYS,
  REPORT_FIELDS,
  emptyReport,
  identifiedSources,
  parseReport,
  sourceChoice,
  withSourceChoice,
  type ImportRow,
  type PrismaReport,
  type ReportKey,
} from './prisma-report';
import { ruleHasEligibility } from '../quality-filter/quality-rule';
import { SheetHeading } from '../shared/sheet-heading';

const LOAD_FAILED =
  'Your saved PRISMA figures could not be read, so nothing typed here is saved over them. Reopen the project to try again.';
const SAVE_FAILED = 'The PRISMA figures could not be saved.';
const FIGURE_FAILED = 'The figure could not be saved.';

interface PrismaSheetProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  onShowSheet: (view: View) => void;
}

export function PrismaSheet({ dataset, project, onShowSheet }: PrismaSheetProps) {
  if (!dataset || !project) return <NoProject />;
  return <Prisma project={project} onShowSheet={onShowSheet} />;
}

function NoProject() {
  return (
    <>
      <SheetHeading eyebrow="REPORTING STANDARD" title="PRISMA 2020 flow" />
      <EmptySheetCard icon="overview" title="No project open">
        Import and save a project, then this sheet draws your PRISMA flow from the records themselves.
      </EmptySheetCard>
    </>
  );
}

/** The title and abstract stage's figures; null until read, or when they cannot be. */
function useTitleAbstractFigures(projectPath: string): TitleAbstractFigures | null {
  const [figures, setFigures] = useState<TitleAbstractFigures | null>(null);
  useEffect(() => {
    call<TitleAbstractFigures>('screening_progress', { projectPath }).then(setFigures, () => setFigures(null));
  }, [projectPath]);
  return figures;
}

/** Sends the newest report text to the core, one save at a time, so that the last text typed is the one kept. */
function useReportSaver(projectPath: string, onResult: (sentence: string) => void) {
  const waiting = useRef<string | null>(null);
  const saving = useRef(false);
  return async (text: string) => {
    waiting.current = text;
    if (saving.current) return;
    saving.current = true;
    while (waiting.current !== null) {
      const reportJson = waiting.current;
      waiting.current = null;
      try {
        await call('save_prisma_report', { projectPath, reportJson });
        onResult('');
      } catch (reason) {
        onResult(failureSentence(reason, SAVE_FAILED));
      }
    }
    saving.current = false;
  };
}

function Prisma({ project, onShowSheet }: { project: ProjectCommitSummary; onShowSheet: (view: View) => void }) {
  const projectPath = project.projectPath;
  const [runs, setRuns] = useState<SavedRule[]>([]);
  const [imports, setImports] = useState<ImportRow[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  // null until the stored report has been read
  const [report, setReport] = useState<PrismaReport | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [saveProblem, setSaveProblem] = useState('');
  const [withArm, setWithArm] = useState(false);
  const [savingFigure, setSavingFigure] = useState(false);
  const [figureProblem, setFigureProblem] = useState('');
  const [figureSaved, setFigureSaved] = useState<string | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const saveReport = useReportSaver(projectPath, setSaveProblem);

  useEffect(() => {
    let shown = true;
    call<SavedRule[]>('list_screening_rules', { projectPath }).then(
      (answer) => {
        if (!shown) return;
        setRuns(answer);
        setSelectedId(answer[0]?.ruleId ?? null);
      },
      () => {},
    );
    call<ImportRow[]>('list_imports', { projectPath }).then(
      (answer) => {
        if (shown) setImports(answer);
      },
      () => {},
    );
    call<string>('load_prisma_report', { projectPath }).then(
      (text) => {
        if (!shown) return;
        const stored = parseReport(text);
        setLoadFailed(stored === null);
        setReport(stored ?? emptyReport());
      },
      () => {
        if (!shown) return;
        setLoadFailed(true);
        setReport(emptyReport());
      },
    );
    return () => {
      shown = false;
    };
  }, [projectPath]);

  function keep(next: PrismaReport) {
    setReport(next);
    if (!loadFailed) saveReport(JSON.stringify(next));
  }

  function type(key: ReportKey, text: string) {
    if (report) keep({ ...report, [key]: text });
  }

  function chooseSource(row: ImportRow, change: { kind?: SourceKind; name?: string }) {
    if (report) keep(withSourceChoice(report, row.importId, { ...sourceChoice(report, row), ...change }));
  }

  const selected = runs.find((run) => run.ruleId === selectedId) ?? null;
  const titleAbstract = useTitleAbstractFigures(projectPath);
  const figure = useMemo(
    () =>
      prismaFigure({
        recordCount: project.recordCount,
        duplicatesSkipped: project.duplicatesSkipped,
        recordsSkipped: project.recordsSkipped,
        sources: identifiedSources(report ?? emptyReport(), imports),
        autoExcluded: selected?.excluded ?? 0,
        runJudgedEligibility: selected ? ruleHasEligibility(selected.ruleJson) : false,
        report: report ?? emptyReport(),
        withArm,
        titleAbstract,
      }),
    [project, selected, report, withArm, imports, titleAbstract],
  );

  async function saveFigure() {
    if (!svg.current) return;
    setSavingFigure(true);
    setFigureProblem('');
    setFigureSaved(null);
    try {
      setFigureSaved(await saveFigureAsPng(svg.current, `${project.projectName}-prisma-flow.png`));
    } catch (reason) {
      setFigureProblem(failureSentence(reason, FIGURE_FAILED));
    } finally {
      setSavingFigure(false);
    }
  }

  const fields = REPORT_FIELDS.filter(({ key }) => withArm || !ARM_KEYS.includes(key));
  return (
    <>
      <SheetHeading
        eyebrow="REPORTING STANDARD"
        title="PRISMA 2020 flow"
        subtitle="Computed from your records where possible. Click a solid box to open the sheet behind it."
        aside={
          <div class="figure-save">
            <button type="button" class="button primary" disabled={savingFigure} onClick={saveFigure}>
              <Icon name="export" size={16} />
              {savingFigure ? 'Saving figure…' : 'Save figure (PNG)'}
            </button>
            {figureProblem && <p class="sheet-error">{figureProblem}</p>}
            {figureSaved && <SavedFileNote path={figureSaved} />}
          </div>
        }
      />
      <div class="prisma-controls">
        {runs.length > 0 ? (
          <label class="run-choice">
            <span>Screening run</span>
            <select value={selectedId ?? ''} onChange={(event) => setSelectedId(event.currentTarget.value)}>
              {runs.map((run) => (
                <option key={run.ruleId} value={run.ruleId}>
                  {run.label} · {formatDateTime(run.createdAt)}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <p class="no-run-note">
            No screening run yet — apply a journal quality filter and the screening stage fills in.{' '}
            <button type="button" class="text-button underlined" onClick={() => onShowSheet('journals')}>
              Go to Journals
            </button>
          </p>
        )}
        <label class="arm-switch">
          <input type="checkbox" checked={withArm} onChange={(event) => setWithArm(event.currentTarget.checked)} />
          Include searches outside databases
        </label>
      </div>
      {(loadFailed || saveProblem) && (
        <p class="sheet-error prisma-problem" role="alert">
          {loadFailed ? LOAD_FAILED : saveProblem}
        </p>
      )}
      <section class="card prisma-card">
        <PrismaDiagram figure={figure} onShowSheet={onShowSheet} svgRef={svg} />
      </section>
      {imports.length > 0 && report && (
        <>
          <p class="section-label">Where the records were identified</p>
          <section class="card source-kinds">
            <p class="card-note">
              Each import is listed in the identification boxes under its name. Database exports count as databases;
              plain tables and workbooks as other sources. Change either where your search differs.
            </p>
            <table class="data-table source-kind-table">
              <thead>
                <tr>
                  <th>File</th>
                  <th class="number-cell">Records</th>
                  <th>Counted as</th>
                  <th>Name in the diagram</th>
                </tr>
              </thead>
              <tbody>
                {imports.map((row) => {
                  const choice = sourceChoice(report, row);
                  return (
                    <tr key={row.importId}>
                      <td>
                        {row.fileName}
                        <span class="source-format"> · {row.sourceFormat}</span>
                      </td>
                      <td class="number-cell">{formatCount(row.recordCount + row.duplicatesSkipped + row.recordsSkipped)}</td>
                      <td>
                        <select
                          aria-label={`How ${row.fileName} is counted`}
                          value={choice.kind}
                          disabled={loadFailed}
                          onChange={(event) => chooseSource(row, { kind: event.currentTarget.value as SourceKind })}
                        >
                          <option value="database">Database</option>
                          <option value="register">Register</option>
                          <option value="other">Other source</option>
                        </select>
                      </td>
                      <td>
                        <input
                          aria-label={`Name of ${row.fileName} in the diagram`}
                          value={choice.name}
                          disabled={loadFailed}
                          onChange={(event) => chooseSource(row, { name: event.currentTarget.value })}
                        />
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </section>
        </>
      )}
      <p class="section-label">Figures only you can supply</p>
      <section class="card reviewer-figures">
        <p class="card-note">
          Vantrel cannot read full texts or run searches outside your files, so these boxes are yours. They save with the
          project and appear in the diagram and the exported figure.
        </p>
        <div class="figure-fields">
          {fields.map(({ key, label, placeholder }) => {
            const problem = key.startsWith('reason') ? '' : typedFigureProblem(report?.[key] ?? '');
            return (
              <label key={key} class={label.startsWith('  ') ? 'figure-field indented' : 'figure-field'}>
                <span>{label.trim()}</span>
                <input
                  value={report?.[key] ?? ''}
                  placeholder={placeholder}
                  disabled={report === null}
                  aria-invalid={problem ? 'true' : undefined}
                  onInput={(event) => type(key, event.currentTarget.value)}
                />
                {problem && <span class="field-problem">{problem}</span>}
              </label>
            );
          })}
        </div>
      </section>
    </>
  );
}
