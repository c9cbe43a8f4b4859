// The Summary sheet: the descriptive figures of the open project from one
// project_summary call, each table for copying or as CSV, three figures as
// PNG, and everything together as the publication pack.

import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { call, chooseSaveFile, failureSentence } from '../../client';
import { copyText } from '../../clipboard';
import { BarChart, type Bar } from '../../figures/bar-chart';
import { LineChart } from '../../figures/line-chart';
import { dataAddressBytes, figurePngAddress } from '../../figures/png';
import { MISSING, VERSION, formatCount, today } from '../../format';
import { ErrorBox } from '../../shell/card-parts';
import { Icon } from '../../shell/icons';
import { SavedFileNote } from '../../shell/saved-file-note';
import type { ProjectCommitSummary, ProjectSummary } from '../../types';
import { packKeywordMap } from '../maps/map-pack';
import { packBytes, type PackImage } from './publication-pack';
import { readProjectFacts } from './pack-facts';
import { SheetHeading } from '../shared/sheet-heading';
import { type Cell, type TableId, csvText, htmlTable, summaryTable, tabSeparatedText } from './summary-tables';
import './summary.css';

type FigureId = 'years' | 'abdc' | 'journals';
type Flash = TableId | 'pack' | '';
type ControlNote =
  | { kind: 'failure'; control: string; sentence: string }
  | { kind: 'saved'; control: string; path: string };

const COPY_FLASH_MS = 1600;
const PACK_FLASH_MS = 2400;
const SUMMARY_FAILED = 'The summary could not be calculated.';
const SAVE_FAILED = 'The file could not be saved there.';
const CLIPBOARD_REFUSED = 'The clipboard refused the table. Save it as CSV instead.';

const TABLE_FILES: Record<TableId, string> = {
  main: 'main-information',
  years: 'documents-per-year',
  abdc: 'quality-distribution',
  sources: 'top-journals',
  papers: 'most-cited',
  authors: 'top-authors',
};

const FIGURE_FILES: Record<FigureId, string> = {
  years: 'annual-production',
  abdc: 'quality-distribution',
  journals: 'top-journals',
};

export function SummarySheet({ project }: { project: ProjectCommitSummary | null }) {
  if (!project) return <NoProject />;
  return <ProjectSummarySheet project={project} />;
}

function NoProject() {
  return (
    <>
      <SummaryHeading />
      <section class="card summary-empty">
        <span class="summary-empty-icon">
          <Icon name="overview" size={22} />
        </span>
        <h2>No project open</h2>
        <p>Save an import as a project to see its summary.</p>
      </section>
    </>
  );
}

function SummaryHeading({ aside }: { aside?: ComponentChildren }) {
  return (
    <SheetHeading
      eyebrow="FOR YOUR METHODS SECTION"
      title="Summary"
      subtitle="The descriptive figures reviewers expect, computed from this project. Copy any table straight into your manuscript."
      aside={aside}
    />
  );
}

function ProjectSummarySheet({ project }: { project: ProjectCommitSummary }) {
  const [summary, setSummary] = useState<ProjectSummary | null>(null);
  const [error, setError] = useState('');
  const [titleMatching, setTitleMatching] = useState(1);

  useEffect(() => {
    let current = true;
    call<ProjectSummary>('project_summary', { projectPath: project.projectPath }).then(
      (answer) => current && setSummary(answer),
      (reason) => current && setError(failureSentence(reason, SUMMARY_FAILED)),
    );
    // The method paragraph names the level the journals were matched at; a failure keeps the level every start has.
    call<number>('get_title_matching').then((level) => current && setTitleMatching(level), () => {});
    return () => {
      current = false;
    };
  }, [project.projectPath]);

  if (error !== '') {
    return (
      <p class="summary-error" role="alert">
        {error}
      </p>
    );
  }
  if (!summary) {
    return (
      <p class="summary-loading" role="status">
        Calculating…
      </p>
    );
  }
  return <SummaryFigures project={project} summary={summary} titleMatching={titleMatching} />;
}

interface FiguresProps {
  project: ProjectCommitSummary;
  summary: ProjectSummary;
  titleMatching: number;
}

function SummaryFigures({ project, summary, titleMatching }: FiguresProps) {
  const [flash, setFlash] = useState<Flash>('');
  // What the last copy or save left to say, keyed by the control that started it: a failure, or where a file went.
  const [note, setNote] = useState<ControlNote | null>(null);
  const [packing, setPacking] = useState(false);
  const flashTimer = useRef<number>();
  const figures: Record<FigureId, { current: HTMLDivElement | null }> = {
    years: useRef<HTMLDivElement>(null),
    abdc: useRef<HTMLDivElement>(null),
    journals: useRef<HTMLDivElement>(null),
  };

  useEffect(() => () => window.clearTimeout(flashTimer.current), []);

  function showFlash(control: Flash, milliseconds: number) {
    window.clearTimeout(flashTimer.current);
    setFlash(control);
    flashTimer.current = window.setTimeout(() => setFlash(''), milliseconds);
  }

  function figure(id: FigureId): SVGSVGElement | null {
    return figures[id].current?.querySelector('svg') ?? null;
  }

  async function copyTable(id: TableId) {
    setNote(null);
    const table = summaryTable(id, summary);
    if (await copyText(tabSeparatedText(table), htmlTable(table))) showFlash(id, COPY_FLASH_MS);
    else setNote({ kind: 'failure', control: id, sentence: CLIPBOARD_REFUSED });
  }

  async function saveTable(id: TableId) {
    setNote(null);
    const choice = await chooseSaveFile({
      defaultPath: `${project.projectName}-${TABLE_FILES[id]}.csv`,
      filters: [{ name: 'CSV', extensions: ['csv'] }],
    });
    if (!choice) return;
    try {
      await call('write_text_file', { ...choice, contents: csvText(summaryTable(id, summary)) });
      setNote({ kind: 'saved', control: id, path: choice.path });
    } catch (reason) {
      setNote({ kind: 'failure', control: id, sentence: failureSentence(reason, SAVE_FAILED) });
    }
  }

  async function saveFigure(id: FigureId) {
    setNote(null);
    const drawn = figure(id);
    if (!drawn) return;
    const choice = await chooseSaveFile({
      defaultPath: `${project.projectName}-${FIGURE_FILES[id]}.png`,
      filters: [{ name: 'PNG image', extensions: ['png'] }],
    });
    if (!choice) return;
    try {
      const bytes = dataAddressBytes(await figurePngAddress(drawn));
      await call('write_binary_file', { ...choice, bytes });
      setNote({ kind: 'saved', control: `figure-${id}`, path: choice.path });
    } catch (reason) {
      setNote({ kind: 'failure', control: `figure-${id}`, sentence: failureSentence(reason, 'The image could not be saved there.') });
    }
  }

  async function savePack() {
    setNote(null);
    const choice = await chooseSaveFile({
      defaultPath: `${project.projectName}-publication-pack.docx`,
      filters: [{ name: 'Word document', extensions: ['docx'] }],
    });
    if (!choice) return;
    setPacking(true);
    try {
      const image = async (id: FigureId): Promise<PackImage | null> => {
        const drawn = figure(id);
        if (!drawn) return null;
        const png = Uint8Array.from(dataAddressBytes(await figurePngAddress(drawn)));
        return { png, width: Number(drawn.getAttribute('width')), height: Number(drawn.getAttribute('height')) };
      };
      const [years, abdc, journals, facts] = await Promise.all([
        image('years'),
        image('abdc'),
        image('journals'),
        readProjectFacts(project),
      ]);
      const keywordMap = await packKeywordMap(project.projectPath).catch(() => null);
      const bytes = await packBytes(summary, {
        ...facts,
        projectName: project.projectName,
        version: VERSION,
        date: today(),
        titleMatching,
        figures: { years, abdc, journals },
        keywordMap,
      });
      await call('write_binary_file', { ...choice, bytes: Array.from(bytes) });
      showFlash('pack', PACK_FLASH_MS);
      setNote({ kind: 'saved', control: 'pack', path: choice.path });
    } catch (reason) {
      setNote({ kind: 'failure', control: 'pack', sentence: failureSentence(reason, SAVE_FAILED) });
    } finally {
      setPacking(false);
    }
  }

  const noteAt = (control: string) => {
    if (note?.control !== control) return null;
    if (note.kind === 'failure') return <ErrorBox sentence={note.sentence} />;
    return <SavedFileNote path={note.path} />;
  };
  const actions = (id: TableId) => (
    <TableActions id={id} copied={flash === id} onCopy={copyTable} onSave={saveTable} />
  );
  const journalVerified = new Map<string, boolean>();
  for (const journal of summary.topJournals) {
    if (!journalVerified.has(journal.journal)) journalVerified.set(journal.journal, journal.verified);
  }

  return (
    <>
      <SummaryHeading
        aside={
          <button
            type="button"
            class={flash === 'pack' ? 'button primary pack-button saved' : 'button primary pack-button'}
            disabled={packing}
            onClick={savePack}
          >
            <Icon name="export" size={16} />
            {flash === 'pack' ? 'Saved' : packing ? 'Saving…' : 'Publication pack (Word)'}
          </button>
        }
      />
      <p class="pack-note">
        The pack contains every table below in APA layout, plus a draft method paragraph written from your own figures.
      </p>
      {noteAt('pack')}

      <SummarySection title="Main information" actions={actions('main')} failure={noteAt('main')}>
        <PlainTable id="main" summary={summary} />
      </SummarySection>

      <SummarySection title="Annual scientific production" actions={actions('years')} failure={noteAt('years')}>
        <div class="table-and-figure">
          <PlainTable id="years" summary={summary} scrolls />
          <FigureCard
            number={1}
            title="Annual scientific production"
            holder={figures.years}
            onSave={() => saveFigure('years')}
            failure={noteAt('figure-years')}
          >
            <LineChart documentsPerYear={summary.documentsPerYear} />
          </FigureCard>
        </div>
      </SummarySection>

      <SummarySection
        title="Journal quality of the corpus (ABDC 2025)"
        actions={actions('abdc')}
        failure={noteAt('abdc')}
      >
        <div class="table-and-figure">
          <PlainTable id="abdc" summary={summary} />
          <FigureCard
            number={2}
            title="Documents by journal quality rating (ABDC 2025)"
            holder={figures.abdc}
            onSave={() => saveFigure('abdc')}
            failure={noteAt('figure-abdc')}
          >
            <BarChart
              labelWidth={110}
              bars={summary.abdcDistribution.map(([grade, count]) => ({
                label: grade,
                value: count,
                highlighted: grade !== 'Not listed',
              }))}
            />
          </FigureCard>
        </div>
      </SummarySection>

      <SummarySection title="Leading journals by output">
        <FigureCard
          number={3}
          title="Most productive sources — green marks ISSN-verified matches"
          holder={figures.journals}
          onSave={() => saveFigure('journals')}
          failure={noteAt('figure-journals')}
        >
          <BarChart
            labelWidth={320}
            bars={summary.topJournals.map(
              (journal): Bar => ({
                label: journal.journal,
                value: journal.papers,
                highlighted: journalVerified.get(journal.journal) ?? false,
              }),
            )}
          />
        </FigureCard>
      </SummarySection>

      <SummarySection title="Most relevant sources" actions={actions('sources')} failure={noteAt('sources')}>
        <div class="card summary-table-card">
          <table class="summary-table">
            <thead>
              <tr>
                <th>Journal</th>
                <th class="number">Papers</th>
                <th class="number">Citations</th>
                <th>ABDC</th>
                <th>ABS</th>
                <th>SJR quartile</th>
              </tr>
            </thead>
            <tbody>
              {summary.topJournals.map((journal, i) => (
                <tr key={i}>
                  <td>
                    <strong>{journal.journal}</strong>
                    {!journal.verified && <span class="name-match">Name match — confirm</span>}
                  </td>
                  <td class="number">{journal.papers}</td>
                  <td class="number">{formatCount(journal.citations)}</td>
                  <td>{journal.abdc ?? MISSING}</td>
                  <td>{journal.abs ?? MISSING}</td>
                  <td>{journal.quartile ?? MISSING}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </SummarySection>

      <SummarySection title="Most cited documents" actions={actions('papers')} failure={noteAt('papers')}>
        <div class="card summary-table-card">
          <table class="summary-table">
            <thead>
              <tr>
                <th>Title</th>
                <th>Year</th>
                <th>Journal</th>
                <th class="number">Citations</th>
              </tr>
            </thead>
            <tbody>
              {summary.topPapers.map((paper, i) => (
                <tr key={i}>
                  <td>
                    <strong>{paper.title}</strong>
                    <span class="paper-authors">{paper.authors === '' ? MISSING : paper.authors}</span>
                  </td>
                  <td class="year">{paper.year ?? MISSING}</td>
                  <td>{paper.journal === '' ? MISSING : paper.journal}</td>
                  <td class="number">{formatCount(paper.citations)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </SummarySection>

      <SummarySection title="Most productive authors" actions={actions('authors')} failure={noteAt('authors')}>
        <div class="card summary-table-card">
          <table class="summary-table">
            <thead>
              <tr>
                <th>Author</th>
                <th class="number">Papers</th>
                <th class="number">Citations</th>
              </tr>
            </thead>
            <tbody>
              {summary.topAuthors.map((author, i) => (
                <tr key={i}>
                  <td>{author.author}</td>
                  <td class="number">{author.papers}</td>
                  <td class="number">{formatCount(author.citations)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </SummarySection>
    </>
  );
}

interface SectionProps {
  title: string;
  actions?: ComponentChildren;
  failure?: ComponentChildren;
  children: ComponentChildren;
}

function SummarySection({ title, actions, failure, children }: SectionProps) {
  return (
    <section class="summary-section" aria-label={title}>
      <header class="summary-section-head">
        <h2>{title}</h2>
        {actions}
      </header>
      {failure}
      {children}
    </section>
  );
}

interface TableActionsProps {
  id: TableId;
  copied: boolean;
  onCopy: (id: TableId) => void;
  onSave: (id: TableId) => void;
}

function TableActions({ id, copied, onCopy, onSave }: TableActionsProps) {
  return (
    <div class="table-actions">
      <button type="button" class={copied ? 'text-button copied' : 'text-button'} onClick={() => onCopy(id)}>
        {copied ? 'Copied' : 'Copy'}
      </button>
      <button type="button" class="text-button" onClick={() => onSave(id)}>
        CSV
      </button>
    </div>
  );
}

/** A table whose cells are shown as the copied text has them, with counts grouped. */
function PlainTable({ id, summary, scrolls = false }: { id: TableId; summary: ProjectSummary; scrolls?: boolean }) {
  const table = summaryTable(id, summary);
  const numeric = table.columns.map((_, column) => table.rows.some((row) => typeof row[column] === 'number'));
  const shown = (cell: Cell) => (typeof cell === 'number' ? formatCount(cell) : cell);
  return (
    <div class={scrolls ? 'card summary-table-card scrolls' : 'card summary-table-card'}>
      <table class="summary-table">
        <thead>
          <tr>
            {table.columns.map((column, i) => (
              <th key={column} class={numeric[i] ? 'number' : undefined}>
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {table.rows.map((row, r) => (
            <tr key={r}>
              {row.map((cell, i) => (
                <td key={i} class={numeric[i] ? 'number' : undefined}>
                  {shown(cell)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

interface FigureCardProps {
  number: number;
  title: string;
  holder: { current: HTMLDivElement | null };
  onSave: () => void;
  failure: ComponentChildren;
  children: ComponentChildren;
}

function FigureCard({ number, title, holder, onSave, failure, children }: FigureCardProps) {
  return (
    <figure class="card figure-card">
      <div class="figure-drawing" ref={holder}>
        {children}
      </div>
      <figcaption>
        <span>
          <strong>Figure {number}</strong> {title}
        </span>
        <button type="button" class="text-button" onClick={onSave}>
          Save PNG
        </button>
      </figcaption>
      {failure}
    </figure>
  );
}
