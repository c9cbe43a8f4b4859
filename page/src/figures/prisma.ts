// The PRISMA 2020 flow diagram as data: boxes, stage bands and arrows. Box
// texts wrap over as many lines as they need and each row of boxes grows to
// its tallest box, so nothing the reviewer typed is ever cut. The sheet draws
// it as SVG and saves it as a PNG.

import { MISSING } from '../format';
import type { ReportKey } from '../sheets/prisma/prisma-report';
import type { View } from '../types';

/** A figure the reviewer typed: not given, a whole number, or text that is not one (drawn as missing). */
export type Figure = { kind: 'missing' } | { kind: 'number'; value: number } | { kind: 'invalid'; text: string };

// Grouping separators a reviewer may type: commas and every kind of space.
const GROUPING = /[,\s\u00a0\u202f]/g;
const WHOLE = /^\d+$/;

export function readFigure(typed: string): Figure {
  const trimmed = typed.trim();
  if (trimmed === '') return { kind: 'missing' };
  const digits = trimmed.replace(GROUPING, '');
  return WHOLE.test(digits) ? { kind: 'number', value: Number(digits) } : { kind: 'invalid', text: trimmed };
}

/** The sentence shown beside a field whose text is not a whole number, or '' when it is fine. */
export function typedFigureProblem(typed: string): string {
  return readFigure(typed).kind === 'invalid' ? 'Type a whole number, such as 1,234, or leave it empty.' : '';
}

const numbers = new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });

export function showFigure(figure: Figure): string {
  return figure.kind === 'number' ? numbers.format(figure.value) : MISSING;
}

/** Where an import's records count in the identification boxes. */
export type SourceKind = 'database' | 'register' | 'other';

/** One named source of records: a database, a register or another source, with the records identified there. */
export interface IdentifiedSource {
  name: string;
  kind: SourceKind;
  records: number;
}

/** What the diagram is drawn from: the project's counts, the chosen run and the reviewer's texts. */
export interface PrismaInputs {
  /** records the project holds */
  recordCount: number;
  duplicatesSkipped: number;
  recordsSkipped: number;
  /** the imports by name and kind; none draws one "Databases" line for every record identified */
  sources: IdentifiedSource[];
  /** the chosen run's excluded papers, 0 without a run */
  autoExcluded: number;
  /** whether the chosen run also judged years, document types or languages */
  runJudgedEligibility: boolean;
  report: Record<ReportKey, string>;
  withArm: boolean;
  /** the title and abstract stage's figures, once a paper has a decision there */
  titleAbstract?: TitleAbstractFigures | null;
}

export interface TitleAbstractFigures {
  screened: number;
  included: number;
  excluded: number;
  maybe: number;
  /** most frequent first */
  exclusionReasons: { reason: string; count: number }[];
}

// The exclusions' most frequent reasons on one line.
function topReasons(figures: TitleAbstractFigures): string {
  const named = figures.exclusionReasons.filter((entry) => entry.reason !== '').slice(0, 2);
  return named.map((entry) => `${entry.reason} ${count(entry.count)}`).join(', ');
}

export interface PrismaBox {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
  /** the drawn lines, already wrapped to the box */
  lines: string[];
  /** how many of the first lines are the box's heading, drawn bold */
  headingLines: number;
  /** drawn dashed: a box of figures the reviewer types, as the footnote says */
  dim: boolean;
  /** the sheet a press on the box shows */
  target: View | null;
}

export interface PrismaBand {
  name: string;
  y: number;
  height: number;
}

export interface PrismaLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  head: boolean;
}

export interface PrismaFigure {
  width: number;
  height: number;
  bands: PrismaBand[];
  boxes: PrismaBox[];
  lines: PrismaLine[];
  footnote: string;
  footnoteY: number;
}

export const BAND_X = 10;
export const BAND_WIDTH = 22;
export const FOOTNOTE_X = 44;
export const LINE_HEIGHT = 14;
/** Text starts 18 px below a box's top; a box is 12 px taller than its last line's baseline... */
const BOX_PADDING = 30;
/** ... and a 10.5 px serif line holds about one character per 4.9 px of the box less its margins. */
const CHARACTER_WIDTH = 4.9;
const TEXT_MARGINS = 20;

const LEFT_X = 44;
const LEFT_WIDTH = 250;
const RIGHT_X = 354;
const RIGHT_WIDTH = 230;
const ARM_X = 624;
const ARM_WIDTH = 210;
const ROW_GAP = 42;
const TOP = 30;

/** How many characters fit one line of a box of this width. */
export function lineLimit(width: number): number {
  return Math.floor((width - TEXT_MARGINS) / CHARACTER_WIDTH);
}

// A figure "(n = 12)" stays on one line with itself.
const WORDS = /\(n = [^)]*\)|\S+/g;

/** Breaks a text into lines of at most `limit` characters at spaces; a word longer than a line is split. */
export function wrapText(text: string, limit: number): string[] {
  const lines: string[] = [];
  let current = '';
  for (const word of text.match(WORDS) ?? []) {
    let rest = Array.from(word);
    while (rest.length > limit) {
      if (current !== '') lines.push(current);
      lines.push(rest.slice(0, limit).join(''));
      current = '';
      rest = rest.slice(limit);
    }
    const piece = rest.join('');
    if (current === '') current = piece;
    else if (Array.from(current).length + 1 + rest.length <= limit) current = `${current} ${piece}`;
    else {
      lines.push(current);
      current = piece;
    }
  }
  if (current !== '' || lines.length === 0) lines.push(current);
  return lines;
}

const isNumber = (figure: Figure) => figure.kind === 'number';
const valueOf = (figure: Figure) => (figure.kind === 'number' ? figure.value : 0);

/**
 * Reports of included studies: the typed figure, else reports assessed less
 * those excluded, or none while one of those is missing or not a number.
 */
export function reportsIncluded(report: Record<ReportKey, string>): Figure {
  const typed = readFigure(report.reportsIncluded);
  if (typed.kind !== 'missing') return typed;
  const assessed = readFigure(report.assessed);
  const excluded = [report.excluded1, report.excluded2, report.excluded3].map(readFigure);
  if (!isNumber(assessed) || excluded.some((figure) => figure.kind === 'invalid')) return { kind: 'missing' };
  const total = excluded.reduce((sum, figure) => sum + valueOf(figure), 0);
  return { kind: 'number', value: Math.max(0, valueOf(assessed) - total) };
}

interface BoxContent {
  id: string;
  x: number;
  width: number;
  heading: string;
  lines: string[];
  dim: boolean;
  target: View | null;
}

function content(id: string, column: 'left' | 'right' | 'arm', heading: string, lines: string[], dim: boolean, target: View | null = null): BoxContent {
  const [x, width] = column === 'left' ? [LEFT_X, LEFT_WIDTH] : column === 'right' ? [RIGHT_X, RIGHT_WIDTH] : [ARM_X, ARM_WIDTH];
  return { id, x, width, heading, lines, dim, target };
}

function placeRow(row: BoxContent[], y: number): PrismaBox[] {
  const wrapped = row.map((box) => {
    const limit = lineLimit(box.width);
    const heading = wrapText(box.heading, limit);
    return { box, heading, lines: [...heading, ...box.lines.flatMap((line) => wrapText(line, limit))] };
  });
  const height = Math.max(...wrapped.map(({ lines }) => BOX_PADDING + LINE_HEIGHT * lines.length));
  return wrapped.map(({ box, heading, lines }) => ({
    id: box.id,
    x: box.x,
    y,
    width: box.width,
    height,
    lines,
    headingLines: heading.length,
    dim: box.dim,
    target: box.target,
  }));
}

const count = (value: number) => showFigure({ kind: 'number', value });

/** Sources of one kind as "name (n = …)" lines, in the order given. */
function sourceLines(sources: IdentifiedSource[], kind: SourceKind): string[] {
  return sources.filter((source) => source.kind === kind).map((source) => `${source.name} (n = ${count(source.records)})`);
}

function identificationLines(inputs: PrismaInputs, typedRegisters: Figure): string[] {
  const identified = inputs.recordCount + inputs.duplicatesSkipped + inputs.recordsSkipped;
  if (inputs.sources.length === 0) {
    return [`Databases (n = ${count(identified)})`, `Registers (n = ${showFigure(typedRegisters)})`];
  }
  const total = (kind: SourceKind) =>
    inputs.sources.filter((source) => source.kind === kind).reduce((sum, source) => sum + source.records, 0);
  const registers = sourceLines(inputs.sources, 'register');
  const registerTotal: Figure =
    registers.length > 0 || isNumber(typedRegisters)
      ? { kind: 'number', value: total('register') + valueOf(typedRegisters) }
      : { kind: 'missing' };
  return [
    `Databases (n = ${count(total('database'))})`,
    ...sourceLines(inputs.sources, 'database').map((line) => `– ${line}`),
    `Registers (n = ${showFigure(registerTotal)})`,
    ...registers.map((line) => `– ${line}`),
  ];
}

function excludedLines(excludedBy: string, autoExcluded: number, screening: TitleAbstractFigures | null): string[] {
  const lines = [`${excludedBy} (n = ${count(autoExcluded)})`];
  if (!screening) return lines;
  lines.push(`Title and abstract (n = ${count(screening.excluded)})`);
  const reasons = topReasons(screening);
  if (reasons !== '') lines.push(reasons);
  return lines;
}

// Reports sought start from the title and abstract includes (and the Maybes,
// said so) until the reviewer types a figure of their own.
function soughtContent(typedFigure: Figure, screening: TitleAbstractFigures | null): BoxContent {
  if (typedFigure.kind !== 'missing' || !screening) {
    return content('sought', 'left', 'Reports sought for retrieval', [`n = ${showFigure(typedFigure)}`], true);
  }
  const lines = [`n = ${count(screening.included + screening.maybe)}`];
  if (screening.maybe > 0) lines.push(`includes ${count(screening.maybe)} marked Maybe`);
  return content('sought', 'left', 'Reports sought for retrieval', lines, false);
}

export function prismaFigure(inputs: PrismaInputs): PrismaFigure {
  const { report } = inputs;
  const typed = (key: ReportKey) => readFigure(report[key]);
  const shown = (key: ReportKey) => showFigure(typed(key));
  const excludedBy = inputs.runJudgedEligibility ? 'Eligibility and journal quality' : 'Journal quality';
  const otherSources = sourceLines(inputs.sources, 'other');
  const screening = inputs.titleAbstract && inputs.titleAbstract.screened > 0 ? inputs.titleAbstract : null;
  const screenedSheet: View = screening ? 'screening' : 'journals';
  const withArm = inputs.withArm || otherSources.length > 0;

  const rows: BoxContent[][] = [
    [
      content('identification', 'left', 'Records identified from:', identificationLines(inputs, typed('registers')), false, 'dataset'),
      content(
        'removed',
        'right',
        'Records removed before screening:',
        [`Duplicates (n = ${count(inputs.duplicatesSkipped)})`, `Other reasons (n = ${count(inputs.recordsSkipped)})`],
        false,
        'dataset',
      ),
    ],
    [
      content('screened', 'left', 'Records screened', [`n = ${count(screening ? screening.screened : inputs.recordCount)}`], false, screenedSheet),
      content('excluded', 'right', 'Records excluded', excludedLines(excludedBy, inputs.autoExcluded, screening), false, screenedSheet),
    ],
    [
      soughtContent(typed('sought'), screening),
      content('not-retrieved', 'right', 'Reports not retrieved', [`n = ${shown('notRetrieved')}`], true),
    ],
    [
      content('assessed', 'left', 'Reports assessed for eligibility', [`n = ${shown('assessed')}`], true),
      content(
        'reports-excluded',
        'right',
        'Reports excluded:',
        [1, 2, 3].map((k) => {
          const reason = report[`reason${k}` as ReportKey].trim() || `Reason ${k}`;
          return `${reason} (n = ${shown(`excluded${k}` as ReportKey)})`;
        }),
        true,
      ),
    ],
  ];
  if (withArm) {
    rows[0].push(
      content(
        'other-sources',
        'arm',
        'Records identified from:',
        [...otherSources, `Websites (n = ${shown('websites')})`, `Citation searching (n = ${shown('citationSearch')})`],
        otherSources.length === 0,
      ),
    );
    rows[3].push(content('other-assessed', 'arm', 'Reports assessed (other methods)', [`n = ${shown('otherAssessed')}`], true));
  }
  const includedRow = [
    content(
      'included',
      'left',
      'Studies included in review',
      [`n = ${shown('studies')}`, `Reports of included studies (n = ${showFigure(reportsIncluded(report))})`],
      true,
      'summary',
    ),
  ];

  // Identification, then the four screening rows, then the included box, each
  // row as tall as its tallest box.
  const placed: PrismaBox[][] = [];
  let y = TOP;
  const identificationRow = placeRow(rows[0], y);
  placed.push(identificationRow);
  const identificationEnd = y + identificationRow[0].height + 20;
  y = identificationEnd + 20;
  const screeningStart = y;
  for (const row of rows.slice(1)) {
    const boxes = placeRow(row, y);
    placed.push(boxes);
    y += boxes[0].height + ROW_GAP;
  }
  const screeningEnd = y - ROW_GAP + 14;
  const includedY = screeningEnd + 40;
  const included = placeRow(includedRow, includedY);
  placed.push(included);
  const includedEnd = includedY + included[0].height + 18;

  const boxes = placed.flat();
  const byId = (id: string) => boxes.find((box) => box.id === id) as PrismaBox;
  const left = ['identification', 'screened', 'sought', 'assessed', 'included'].map(byId);
  const middle = (box: PrismaBox) => box.y + Math.round(box.height / 2);
  const bottom = (box: PrismaBox) => box.y + box.height;
  const lines: PrismaLine[] = [
    ...left.slice(0, 4).map((box) => ({ x1: LEFT_X + LEFT_WIDTH, y1: middle(box), x2: RIGHT_X, y2: middle(box), head: true })),
    ...left.slice(0, 4).map((box, i) => ({ x1: 169, y1: bottom(box), x2: 169, y2: left[i + 1].y - 5, head: true })),
  ];
  if (withArm) {
    const sources = byId('other-sources');
    const assessed = byId('other-assessed');
    const joinY = middle(included[0]);
    lines.push(
      { x1: 729, y1: bottom(sources), x2: 729, y2: assessed.y - 5, head: true },
      { x1: 729, y1: bottom(assessed), x2: 729, y2: joinY, head: false },
      { x1: ARM_X, y1: joinY, x2: 729, y2: joinY, head: false },
      { x1: ARM_X, y1: joinY, x2: LEFT_X + LEFT_WIDTH + 8, y2: joinY, head: true },
    );
  }

  const footnoteY = includedEnd + 26;
  return {
    width: withArm ? 900 : 700,
    height: footnoteY + 14,
    bands: [
      { name: 'Identification', y: TOP, height: identificationEnd - TOP },
      { name: 'Screening', y: screeningStart, height: screeningEnd - screeningStart },
      { name: 'Included', y: includedY, height: includedEnd - includedY },
    ],
    boxes,
    lines,
    footnote: 'Solid boxes are computed by Vantrel Studio from the project records. Dashed boxes are entered by the reviewer.',
    footnoteY,
  };
}
