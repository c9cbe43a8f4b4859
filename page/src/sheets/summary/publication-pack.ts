// The publication pack: a Word document (.docx) with every summary table in
// APA layout as a real table, the three figures as print-resolution PNG and a
// draft method paragraph written from the project's own figures.

import {
  AlignmentType,
  BorderStyle,
  Document,
  ImageRun,
  LineRuleType,
  Packer,
  Paragraph,
  Table,
  TableCell,
  TableRow,
  TextRun,
  WidthType,
  type IBorderOptions,
} from 'docx';
import { MISSING, formatCount } from '../../format';
import type { ProjectSummary } from '../../types';
import { type Cell, oneDecimal, shareOfDocuments, timespan, twoDecimals, yearRows } from './summary-tables';

/** The labels of the title-matching levels, as a screening run's data manifest records them. */
export const TITLE_MATCHING_LABELS = [
  'exact',
  "standard (& = and, leading 'The' ignored)",
  "extended (colon subtitles ignored)",
] as const;

function counted(count: number, one: string, many: string): string {
  return `${formatCount(count)} ${count === 1 ? one : many}`;
}

function period(summary: ProjectSummary): string {
  const { yearMin, yearMax } = summary;
  if (yearMin == null || yearMax == null) return 'over the period covered by the dataset';
  return yearMin === yearMax ? `in ${yearMin}` : `over ${yearMin}–${yearMax}`;
}

function abdcListedSentence(summary: ProjectSummary): string {
  const listed = summary.abdcDistribution
    .filter(([grade]) => grade !== 'Not listed')
    .reduce((sum, [, count]) => sum + count, 0);
  if (listed === 0) return 'None of the documents appeared in a journal rated in the ABDC Journal Quality List 2025.';
  const where = listed === 1 ? 'a journal' : 'journals';
  return `${counted(listed, 'document', 'documents')} (${shareOfDocuments(listed, summary)}%) appeared in ${where} rated in the ABDC Journal Quality List 2025.`;
}

/** How the ledger names a duplicate the reviewer confirmed. */
export const CONFIRMED_BY_REVIEWER = 'Confirmed by reviewer';

/** One named source of records and how many were identified there. */
export interface PackSource {
  name: string;
  kind: 'database' | 'register' | 'other';
  records: number;
}

/** The journal-quality run the method paragraph reports, if one was made. */
export interface PackRun {
  label: string;
  included: number;
  excluded: number;
}

/** The title and abstract screening, when the project has one. */
export interface PackTitleAbstract {
  screened: number;
  included: number;
  excluded: number;
}

/** What the method paragraph states beyond the summary. */
export interface MethodInputs {
  version: string;
  /** the core's title-matching level (0, 1 or 2) */
  titleMatching: number;
  sources: PackSource[];
  duplicatesAutomatic: number;
  duplicatesConfirmed: number;
  recordsSkipped: number;
  run: PackRun | null;
  titleAbstract: PackTitleAbstract | null;
}

function listed(parts: string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

function identificationSentence(inputs: MethodInputs): string {
  const total = inputs.sources.reduce((sum, source) => sum + source.records, 0);
  if (inputs.sources.length === 0) return 'Bibliographic records were exported from the source databases';
  const named = inputs.sources.map((source) => `${source.name} (n = ${formatCount(source.records)})`);
  return `${counted(total, 'record was', 'records were')} identified from ${listed(named)}, exported`;
}

function removalSentence(inputs: MethodInputs): string {
  const parts = [
    `${counted(inputs.duplicatesAutomatic, 'duplicate record was', 'duplicate records were')} removed automatically, by shared DOI or, where no DOI was present, by identical normalised title and publication year, retaining the first occurrence`,
  ];
  if (inputs.duplicatesConfirmed > 0) {
    parts.push(`${counted(inputs.duplicatesConfirmed, 'further duplicate was', 'further duplicates were')} confirmed by the reviewer among the likely duplicates Vantrel suggested`);
  }
  if (inputs.recordsSkipped > 0) {
    parts.push(`${counted(inputs.recordsSkipped, 'record was', 'records were')} set aside because they could not be read completely`);
  }
  return `${parts.join('; ')}. Every removed record is retained in the project's duplicate ledger and can be restored.`;
}

function screeningSentences(inputs: MethodInputs): string[] {
  const sentences: string[] = [];
  if (inputs.run) {
    sentences.push(
      `Papers were screened by journal quality with the rule “${inputs.run.label}”, which included ${formatCount(inputs.run.included)} and excluded ${formatCount(inputs.run.excluded)} records.`,
    );
  }
  if (inputs.titleAbstract && inputs.titleAbstract.screened > 0) {
    const { screened, included, excluded } = inputs.titleAbstract;
    sentences.push(
      `Titles and abstracts of ${counted(screened, 'record were', 'records were')} screened in Vantrel Studio: ${formatCount(included)} included and ${formatCount(excluded)} excluded.`,
    );
  }
  return sentences;
}

/** The draft method paragraph. */
export function methodParagraph(summary: ProjectSummary, inputs: MethodInputs): string {
  const level = TITLE_MATCHING_LABELS[inputs.titleMatching] ?? TITLE_MATCHING_LABELS[1];
  return [
    `${identificationSentence(inputs)} and imported into Vantrel Studio v${inputs.version}.`,
    removalSentence(inputs),
    `The resulting dataset holds ${counted(summary.documents, 'document', 'documents')}`,
    `published in ${counted(summary.sources, 'journal', 'journals')} ${period(summary)}.`,
    'Journals were matched to the ABDC Journal Quality List 2025 and the Chartered ABS Academic Journal Guide 2024 by',
    'exact ISSN where available and by normalised journal title otherwise, and to the Scopus source metrics (SCImago SJR',
    `2024) and the FT50 list by normalised journal title only; titles were normalised at the “${level}” title-matching`,
    'level, and only ISSN matches are treated as verified.',
    ...screeningSentences(inputs),
    abdcListedSentence(summary),
    `The corpus received ${counted(summary.totalCitations, 'citation', 'citations')} in total, averaging`,
    `${twoDecimals(summary.averageCitations)} per document, with ${oneDecimal(summary.citedShare)}% of documents cited at`,
    'least once.',
  ].join(' ');
}

/** A figure as PNG bytes and the size it is drawn at on screen (its aspect ratio). */
export interface PackImage {
  png: Uint8Array;
  width: number;
  height: number;
}

/** What the pack needs beyond the summary. */
export interface PackInputs extends MethodInputs {
  projectName: string;
  /** Today's date. */
  date: string;
  /** The three figures; a figure that is not drawn is null. */
  figures: { years: PackImage | null; abdc: PackImage | null; journals: PackImage | null };
  /** The keyword co-occurrence map and its cluster rows, when the project has keywords. */
  keywordMap?: { image: PackImage; clusters: Cell[][] } | null;
}

interface TableBlock {
  kind: 'table';
  title: string;
  columns: string[];
  rows: Cell[][];
  note?: string;
}

interface FigureBlock {
  kind: 'figure';
  title: string;
  image: PackImage | null;
  note: string;
}

function packMainRows(summary: ProjectSummary): Cell[][] {
  const rows: Cell[][] = [
    ['Timespan', timespan(summary)],
    ['Documents', summary.documents],
    ['Sources (journals)', summary.sources],
    ['Authors', summary.authors],
    ['Total citations', summary.totalCitations],
    ['Average citations per document', twoDecimals(summary.averageCitations)],
    ['Documents cited at least once (%)', oneDecimal(summary.citedShare)],
  ];
  if (summary.annualGrowth != null) rows.push(['Annual growth rate (%)', oneDecimal(summary.annualGrowth)]);
  return rows;
}

function keywordMapBlocks(keywordMap: PackInputs['keywordMap']): (TableBlock | FigureBlock)[] {
  if (!keywordMap) return [];
  return [
    {
      kind: 'figure',
      title: 'Keyword co-occurrence map',
      image: keywordMap.image,
      note: 'Circle size shows how many documents use a keyword; colours show clusters found by the Leiden algorithm; lines join keywords used together.',
    },
    {
      kind: 'table',
      title: 'Clusters of the keyword co-occurrence map',
      columns: ['Cluster', 'Keywords', 'Occurrences', 'Most frequent keywords'],
      rows: keywordMap.clusters,
    },
  ];
}

function packBlocks(summary: ProjectSummary, inputs: PackInputs): (TableBlock | FigureBlock)[] {
  const figures = inputs.figures;
  return [
    {
      kind: 'table',
      title: 'Main information about the dataset',
      columns: ['Measure', 'Value'],
      rows: packMainRows(summary),
      note: 'Figures computed from the imported records; no values are estimated.',
    },
    {
      kind: 'figure',
      title: 'Annual scientific production',
      image: figures.years,
      note: 'Documents published per year across the study period.',
    },
    { kind: 'table', title: 'Annual scientific production', columns: ['Year', 'Documents'], rows: yearRows(summary) },
    {
      kind: 'figure',
      title: 'Documents by journal quality rating',
      image: figures.abdc,
      note: 'Based on the ABDC 2025 Journal Quality List. ‘Not listed’ indicates absence from the list, not low quality.',
    },
    {
      kind: 'figure',
      title: 'Most productive sources',
      image: figures.journals,
      note: 'Journals contributing the most documents. Bars in green were matched to the reference lists by exact ISSN.',
    },
    {
      kind: 'table',
      title: 'Distribution of documents by journal quality rating',
      columns: ['ABDC 2025 grade', 'Documents', '%'],
      rows: summary.abdcDistribution.map(([grade, count]) => [grade, count, shareOfDocuments(count, summary)]),
      note: '‘Not listed’ indicates the journal does not appear in the ABDC 2025 list; it is not an assessment of quality.',
    },
    {
      kind: 'table',
      title: 'Most relevant sources',
      columns: ['Journal', 'Documents', 'Citations', 'ABDC', 'ABS', 'SJR quartile'],
      rows: summary.topJournals.map((journal) => [
        journal.journal,
        journal.papers,
        journal.citations,
        journal.abdc ?? MISSING,
        journal.abs ?? MISSING,
        journal.quartile ?? MISSING,
      ]),
      note: 'Ratings shown for journals matched to the bundled reference lists.',
    },
    {
      kind: 'table',
      title: 'Most cited documents',
      columns: ['Title', 'Authors', 'Year', 'Journal', 'Citations'],
      rows: summary.topPapers.map((paper) => [
        paper.title,
        paper.authors,
        paper.year == null ? MISSING : String(paper.year),
        paper.journal,
        paper.citations,
      ]),
    },
    {
      kind: 'table',
      title: 'Most productive authors',
      columns: ['Author', 'Documents', 'Citations'],
      rows: summary.topAuthors.map((author) => [author.author, author.papers, author.citations]),
      note: 'Name forms with the same surname and initials (case and accents aside) are counted as one author, shown by the fullest form.',
    },
    ...keywordMapBlocks(inputs.keywordMap),
  ];
}

const FONT = 'Times New Roman';
/** Sizes in half-points, spacing in twentieths of a point, as Word counts them. */
const BODY_SIZE = 24;
const TABLE_SIZE = 22;
const NOTE_SIZE = 20;
// "auto" spacing scales with the tallest thing on a line, so a picture is never cut to one line's height.
const DOUBLE = { line: 480, lineRule: LineRuleType.AUTO };
const SINGLE = { line: 240, lineRule: LineRuleType.AUTO };
/** The text column of a Letter or A4 page with 1 in margins: 6.5 in, in pixels at 96 per inch. */
const FIGURE_WIDTH_PX = 624;
const RULE: IBorderOptions = { style: BorderStyle.SINGLE, size: 6, color: '000000' };
const NO_RULE: IBorderOptions = { style: BorderStyle.NONE, size: 0, color: 'FFFFFF' };

function text(content: string, options: { bold?: boolean; italics?: boolean; size?: number } = {}): TextRun {
  return new TextRun({ text: content, font: FONT, size: options.size ?? BODY_SIZE, bold: options.bold, italics: options.italics });
}

/** "Table 1" or "Figure 1" and its title, kept with what follows them. */
function caption(label: string, title: string): Paragraph[] {
  return [
    new Paragraph({ children: [text(label, { bold: true })], spacing: { before: 360, ...DOUBLE }, keepNext: true, keepLines: true }),
    new Paragraph({ children: [text(title, { italics: true })], spacing: { after: 120, ...DOUBLE }, keepNext: true, keepLines: true }),
  ];
}

function noteParagraph(note: string): Paragraph {
  return new Paragraph({
    children: [text('Note. ', { italics: true, size: NOTE_SIZE }), text(note, { size: NOTE_SIZE })],
    spacing: { before: 80, ...SINGLE },
  });
}

function cell(value: Cell, rules: { top: boolean; bottom: boolean }, options: { italics?: boolean; keepNext: boolean }): TableCell {
  return new TableCell({
    children: [
      new Paragraph({
        children: [text(String(value), { italics: options.italics, size: TABLE_SIZE })],
        alignment: typeof value === 'number' ? AlignmentType.RIGHT : AlignmentType.LEFT,
        spacing: SINGLE,
        keepNext: options.keepNext,
      }),
    ],
    borders: { top: rules.top ? RULE : NO_RULE, bottom: rules.bottom ? RULE : NO_RULE, left: NO_RULE, right: NO_RULE },
    margins: { top: 60, bottom: 60, left: 100, right: 100 },
  });
}

// APA tables: a rule above and below the heading row and below the last row,
// no others. The heading row repeats on every page a table runs over, and no
// row is split between pages.
function tableParagraphs(block: TableBlock, number: number): (Paragraph | Table)[] {
  const header = new TableRow({
    tableHeader: true,
    cantSplit: true,
    children: block.columns.map((column) => cell(column, { top: true, bottom: true }, { italics: true, keepNext: true })),
  });
  const rows = block.rows.map(
    (row, i) =>
      new TableRow({
        cantSplit: true,
        children: row.map((value) =>
          cell(value, { top: false, bottom: i === block.rows.length - 1 }, { keepNext: i < block.rows.length - 1 && block.rows.length <= 12 }),
        ),
      }),
  );
  const table = new Table({
    rows: [header, ...rows],
    width: { size: 100, type: WidthType.PERCENTAGE },
    borders: { top: NO_RULE, bottom: NO_RULE, left: NO_RULE, right: NO_RULE, insideHorizontal: NO_RULE, insideVertical: NO_RULE },
  });
  return [...caption(`Table ${number}`, block.title), table, ...(block.note ? [noteParagraph(block.note)] : [])];
}

function figureParagraphs(block: FigureBlock & { image: PackImage }, number: number): Paragraph[] {
  const height = Math.round((FIGURE_WIDTH_PX * block.image.height) / block.image.width);
  return [
    ...caption(`Figure ${number}`, block.title),
    new Paragraph({
      children: [
        new ImageRun({
          type: 'png',
          data: block.image.png,
          transformation: { width: FIGURE_WIDTH_PX, height },
          altText: { name: block.title, title: block.title, description: block.note },
        }),
      ],
      keepNext: true,
    }),
    noteParagraph(block.note),
  ];
}

/** The whole pack as a Word document. */
export function packDocument(summary: ProjectSummary, inputs: PackInputs): Document {
  let tables = 0;
  let figures = 0;
  const blocks = packBlocks(summary, inputs).flatMap((block) => {
    if (block.kind === 'table') return tableParagraphs(block, ++tables);
    if (block.image === null) return [];
    return figureParagraphs({ ...block, image: block.image }, ++figures);
  });
  return new Document({
    creator: `Vantrel Studio v${inputs.version}`,
    title: inputs.projectName,
    styles: { default: { document: { run: { font: FONT, size: BODY_SIZE } } } },
    sections: [
      {
        properties: { page: { margin: { top: 1440, right: 1440, bottom: 1440, left: 1440 } } },
        children: [
          new Paragraph({ children: [text(inputs.projectName, { bold: true })], alignment: AlignmentType.CENTER, spacing: DOUBLE }),
          new Paragraph({
            children: [text(`Descriptive results generated by Vantrel Studio v${inputs.version} on ${inputs.date}`)],
            alignment: AlignmentType.CENTER,
            spacing: DOUBLE,
          }),
          new Paragraph({ children: [text('Method (draft)', { bold: true })], spacing: { before: 240, ...DOUBLE }, keepNext: true }),
          new Paragraph({ children: [text(methodParagraph(summary, inputs))], spacing: DOUBLE, indent: { firstLine: 720 } }),
          ...blocks,
        ],
      },
    ],
  });
}

/** The pack's file bytes. */
export async function packBytes(summary: ProjectSummary, inputs: PackInputs): Promise<Uint8Array> {
  return new Uint8Array(await Packer.toArrayBuffer(packDocument(summary, inputs)));
}
