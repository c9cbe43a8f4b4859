// The publication pack: one HTML document that word processors open as a
// document, with every summary table in APA layout, the three figures and a
// draft method paragraph written from the project's own figures.

import { MISSING, formatCount } from '../format';
import type { ProjectSummary } from '../types';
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

/** The draft method paragraph; `titleMatching` is the core's title-matching level (0, 1 or 2). */
export function methodParagraph(summary: ProjectSummary, version: string, titleMatching: number): string {
  const level = TITLE_MATCHING_LABELS[titleMatching] ?? TITLE_MATCHING_LABELS[1];
  return [
    `Bibliographic records were exported from the source databases and imported into Vantrel Studio v${version},`,
    `which merged the source files into a single dataset of ${counted(summary.documents, 'document', 'documents')}`,
    `published in ${counted(summary.sources, 'journal', 'journals')} ${period(summary)}.`,
    'Duplicate records were identified by shared DOI or, where no DOI was present, by identical normalised title and',
    "publication year, retaining the first occurrence; every removed record is retained in the project's duplicate ledger.",
    'Journals were matched to the ABDC Journal Quality List 2025 and the Chartered ABS Academic Journal Guide 2024 by',
    'exact ISSN where available and by normalised journal title otherwise, and to the Scopus source metrics (SCImago SJR',
    `2024) and the FT50 list by normalised journal title only; titles were normalised at the “${level}” title-matching`,
    'level, and only ISSN matches are treated as verified.',
    abdcListedSentence(summary),
    `The corpus received ${counted(summary.totalCitations, 'citation', 'citations')} in total, averaging`,
    `${twoDecimals(summary.averageCitations)} per document, with ${oneDecimal(summary.citedShare)}% of documents cited at`,
    'least once.',
  ].join(' ');
}

/** What the pack needs beyond the summary. */
export interface PackInputs {
  projectName: string;
  version: string;
  /** Today's date in the user's locale format. */
  date: string;
  titleMatching: number;
  /** PNG data addresses of the three figures; a figure that is not drawn is null. */
  figures: { years: string | null; abdc: string | null; journals: string | null };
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
  image: string | null;
  note: string;
}

/** Only these three characters are written as entities; the pack's readers need nothing more. */
export function escapeText(text: string): string {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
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

function packBlocks(summary: ProjectSummary, figures: PackInputs['figures']): (TableBlock | FigureBlock)[] {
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
  ];
}

// Page margins are set with @page and margins written out side by side:
// word processors read a margin on the body, or a margin shorthand, as an
// indent of every paragraph.
const STYLE = `@page { margin: 1in; }
body { font-family: "Times New Roman", serif; font-size: 12pt; line-height: 2; }
h1 { font-size: 12pt; font-weight: bold; text-align: center; }
p.tnum { font-weight: bold; margin-top: 24pt; margin-right: 0; margin-bottom: 0; margin-left: 0; }
p.ttitle { font-style: italic; margin-top: 0; margin-right: 0; margin-bottom: 6pt; margin-left: 0; }
p.tnote { font-size: 10pt; line-height: 1.4; margin-top: 4pt; }
table { border-collapse: collapse; width: 100%; font-size: 11pt; }
th { border-top: 1px solid black; border-bottom: 1px solid black; text-align: left; padding: 4pt 6pt; font-weight: normal; font-style: italic; }
td { border: none; padding: 3pt 6pt; }
tr.last td { border-bottom: 1px solid black; }`;

// Word processors ignore borders given to cells by the style sheet, so the
// rules above and below the heading row and below the last row are also
// written on the cells themselves.
// A cell's own style replaces the sheet's padding there, so it is repeated.
const RULE_BELOW = 'padding: 3pt 6pt; border-bottom: 1px solid black';
const RULES_AROUND = 'padding: 4pt 6pt; border-top: 1px solid black; border-bottom: 1px solid black';

function noteParagraph(note: string, escape: (text: string) => string): string {
  return `<p class="tnote"><i>Note.</i> ${escape(note)}</p>`;
}

function tableHtml(block: TableBlock, number: number): string {
  const head = `<tr>${block.columns.map((column) => `<th style="${RULES_AROUND}">${escapeText(column)}</th>`).join('')}</tr>`;
  const body = block.rows
    .map((row, i) => {
      const last = i === block.rows.length - 1;
      const cell = last ? `<td style="${RULE_BELOW}">` : '<td>';
      return `<tr${last ? ' class="last"' : ''}>${row.map((value) => `${cell}${escapeText(String(value))}</td>`).join('')}</tr>`;
    })
    .join('\n');
  return [
    `<p class="tnum">Table ${number}</p>`,
    `<p class="ttitle">${escapeText(block.title)}</p>`,
    `<table width="100%">\n${head}\n${body}\n</table>`,
    block.note ? noteParagraph(block.note, escapeText) : '',
  ].join('\n');
}

function figureHtml(block: FigureBlock & { image: string }, number: number): string {
  return [
    `<p class="tnum">Figure ${number}</p>`,
    `<p class="ttitle">${block.title}</p>`,
    `<p><img src="${block.image}" style="width:6.5in" width="624" alt="${block.title}"></p>`,
    noteParagraph(block.note, (text) => text),
  ].join('\n');
}

/** The whole pack document. */
export function packDocument(summary: ProjectSummary, inputs: PackInputs): string {
  let tables = 0;
  let figures = 0;
  const blocks = packBlocks(summary, inputs.figures).map((block) => {
    if (block.kind === 'table') return tableHtml(block, ++tables);
    if (block.image === null) return '';
    return figureHtml({ ...block, image: block.image }, ++figures);
  });
  const name = escapeText(inputs.projectName);
  return `<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word" xmlns="http://www.w3.org/TR/REC-html40">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>${name}</title>
<style>
${STYLE}
</style>
</head>
<body>
<h1>${name}</h1>
<p style="text-align:center">Descriptive results generated by Vantrel Studio v${inputs.version} on ${inputs.date}</p>
<p class="tnum">Method (draft)</p>
<p>${escapeText(methodParagraph(summary, inputs.version, inputs.titleMatching))}</p>
${blocks.filter((block) => block !== '').join('\n')}
</body>
</html>
`;
}
