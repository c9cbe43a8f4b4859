// The PRISMA 2020 flow diagram as data: boxes, stage bands and arrows placed
// on a fixed 700 × 760 drawing (900 wide with the arm for searches outside
// databases). The sheet draws it as SVG and saves it as a PNG.

import { MISSING } from '../format';
import type { ReportKey } from '../sheets/prisma-report';
import type { View } from '../types';

/** A figure the reviewer typed: not given, a number, or text that is not a number, kept as typed. */
export type Figure = { kind: 'missing' } | { kind: 'number'; value: number } | { kind: 'text'; text: string };

// Grouping separators a reviewer may type: commas and every kind of space.
const GROUPING = /[,\s\u00a0\u202f]/g;
const DECIMAL = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

export function readFigure(typed: string): Figure {
  const trimmed = typed.trim();
  if (trimmed === '') return { kind: 'missing' };
  const digits = trimmed.replace(GROUPING, '');
  return DECIMAL.test(digits) ? { kind: 'number', value: Number(digits) } : { kind: 'text', text: trimmed };
}

const numbers = new Intl.NumberFormat(undefined, { maximumFractionDigits: 3 });

export function showFigure(figure: Figure): string {
  switch (figure.kind) {
    case 'missing':
      return MISSING;
    case 'number':
      return numbers.format(figure.value);
    case 'text':
      return figure.text;
  }
}

/** What the diagram is drawn from: the project's counts, the chosen run and the reviewer's texts. */
export interface PrismaInputs {
  /** records the project holds */
  recordCount: number;
  duplicatesSkipped: number;
  recordsSkipped: number;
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
  lines: string[];
  /** drawn dashed and muted: a figure the reviewer has not given as a number yet */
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
}

export const BAND_X = 10;
export const BAND_WIDTH = 22;
export const FOOTNOTE_POSITION = { x: 44, y: 746 };
const LINE_LIMIT = 44;

/** A box line longer than the box holds is cut to its first 43 characters and "…". */
export function fitLine(line: string): string {
  const characters = Array.from(line);
  return characters.length > LINE_LIMIT ? `${characters.slice(0, LINE_LIMIT - 1).join('')}…` : line;
}

const isText = (figure: Figure) => figure.kind === 'text';
const isNumber = (figure: Figure) => figure.kind === 'number';
const valueOf = (figure: Figure) => (figure.kind === 'number' ? figure.value : 0);

// A box of figures only the reviewer knows is dashed until one of them is a
// number, and while any of them is text that is not a number.
function awaitsReviewer(...figures: Figure[]): boolean {
  return figures.some(isText) || !figures.some(isNumber);
}

/** Studies included: reports assessed less those excluded, or none while a figure is missing or not a number. */
export function studiesIncluded(report: Record<ReportKey, string>): Figure {
  const assessed = readFigure(report.assessed);
  const excluded = [report.excluded1, report.excluded2, report.excluded3].map(readFigure);
  if (!isNumber(assessed) || excluded.some(isText)) return { kind: 'missing' };
  const total = excluded.reduce((sum, figure) => sum + valueOf(figure), 0);
  return { kind: 'number', value: Math.max(0, valueOf(assessed) - total) };
}

function box(id: string, place: [number, number, number, number], lines: string[], dim: boolean, target: View | null = null): PrismaBox {
  const [x, y, width, height] = place;
  return { id, x, y, width, height, lines: lines.map(fitLine), dim, target };
}

const count = (value: number) => showFigure({ kind: 'number', value });

// Reports sought start from the title and abstract includes (and the Maybes,
// said so) until the reviewer types a figure of their own.
function soughtBox(typedFigure: Figure, screening: TitleAbstractFigures | null): PrismaBox {
  if (typedFigure.kind !== 'missing' || !screening) {
    return box('sought', [44, 300, 250, 58], ['Reports sought for retrieval', `n = ${showFigure(typedFigure)}`], awaitsReviewer(typedFigure));
  }
  const lines = ['Reports sought for retrieval', `n = ${count(screening.included + screening.maybe)}`];
  if (screening.maybe > 0) lines.push(`includes ${count(screening.maybe)} marked Maybe`);
  return box('sought', [44, 300, 250, screening.maybe > 0 ? 72 : 58], lines, false);
}

export function prismaFigure(inputs: PrismaInputs): PrismaFigure {
  const { report } = inputs;
  const typed = (key: ReportKey) => readFigure(report[key]);
  const shown = (key: ReportKey) => showFigure(typed(key));
  const databases = inputs.recordCount + inputs.duplicatesSkipped + inputs.recordsSkipped;
  const excludedBy = inputs.runJudgedEligibility ? 'Eligibility and journal quality' : 'Journal quality';
  const reasonExcluded = [1, 2, 3].map((k) => typed(`excluded${k}` as ReportKey));
  const included = studiesIncluded(report);
  const screening = inputs.titleAbstract && inputs.titleAbstract.screened > 0 ? inputs.titleAbstract : null;

  const boxes = [
    box(
      'identification',
      [44, 30, 250, 72],
      ['Records identified from:', `Databases (n = ${count(databases)})`, `Registers (n = ${shown('registers')})`],
      isText(typed('registers')),
      'dataset',
    ),
    box(
      'removed',
      [354, 30, 230, 72],
      [
        'Records removed before screening:',
        `Duplicates (n = ${count(inputs.duplicatesSkipped)})`,
        `Other reasons (n = ${count(inputs.recordsSkipped)})`,
      ],
      false,
      'dataset',
    ),
    box('screened', [44, 200, 250, 58], ['Records screened', `n = ${count(screening ? screening.screened : inputs.recordCount)}`], false, screening ? 'screening' : 'journals'),
    box(
      'excluded',
      [354, 200, 230, screening ? 86 : 58],
      [
        'Records excluded',
        `${excludedBy} (n = ${count(inputs.autoExcluded)})`,
        ...(screening ? [`Title and abstract (n = ${count(screening.excluded)})`] : []),
        ...(screening && topReasons(screening) ? [topReasons(screening)] : []),
      ],
      false,
      screening ? 'screening' : 'journals',
    ),
    soughtBox(typed('sought'), screening),
    box(
      'not-retrieved',
      [354, 300, 230, 58],
      ['Reports not retrieved', `n = ${shown('notRetrieved')}`],
      awaitsReviewer(typed('notRetrieved')),
    ),
    box(
      'assessed',
      [44, 400, 250, 58],
      ['Reports assessed for eligibility', `n = ${shown('assessed')}`],
      awaitsReviewer(typed('assessed')),
    ),
    box(
      'reports-excluded',
      [354, 400, 230, 86],
      [
        'Reports excluded:',
        ...[1, 2, 3].map((k) => {
          const reason = report[`reason${k}` as ReportKey].trim() || `Reason ${k}`;
          return `${reason} (n = ${showFigure(reasonExcluded[k - 1])})`;
        }),
      ],
      !isNumber(typed('assessed')) || reasonExcluded.some(isText),
    ),
    box(
      'included',
      [44, 630, 250, 72],
      [
        'Studies included in review',
        `n = ${showFigure(included)}`,
        `Reports of included studies (n = ${shown('reportsIncluded')})`,
      ],
      !isNumber(included) || isText(typed('reportsIncluded')),
      'summary',
    ),
  ];

  const lines: PrismaLine[] = [
    ...[66, 229, 329, 429].map((y) => ({ x1: 294, y1: y, x2: 354, y2: y, head: true })),
    ...[
      [102, 195],
      [258, 295],
      [358, 395],
      [458, 625],
    ].map(([y1, y2]) => ({ x1: 169, y1, x2: 169, y2, head: true })),
  ];

  if (inputs.withArm) {
    boxes.push(
      box(
        'other-sources',
        [624, 30, 210, 72],
        ['Records identified from:', `Websites (n = ${shown('websites')})`, `Citation searching (n = ${shown('citationSearch')})`],
        awaitsReviewer(typed('websites'), typed('citationSearch')),
      ),
      box(
        'other-assessed',
        [624, 400, 210, 58],
        ['Reports assessed (other methods)', `n = ${shown('otherAssessed')}`],
        awaitsReviewer(typed('otherAssessed')),
      ),
    );
    lines.push(
      { x1: 729, y1: 102, x2: 729, y2: 395, head: true },
      { x1: 729, y1: 458, x2: 729, y2: 666, head: false },
      { x1: 624, y1: 666, x2: 729, y2: 666, head: false },
      { x1: 624, y1: 666, x2: 302, y2: 666, head: true },
    );
  }

  return {
    width: inputs.withArm ? 900 : 700,
    height: 760,
    bands: [
      { name: 'Identification', y: 30, height: 150 },
      { name: 'Screening', y: 200, height: 300 },
      { name: 'Included', y: 630, height: 90 },
    ],
    boxes,
    lines,
    footnote: 'Solid boxes are computed by Vantrel Studio from the project records. Dashed boxes are entered by the reviewer.',
  };
}
