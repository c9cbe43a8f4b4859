// The Summary sheet's tables as plain data, and the two texts a table is
// copied or saved as: tab-separated for the clipboard, CSV for a file.

import { MISSING } from '../../format';
import type { ProjectSummary } from '../../types';

/** A count is kept as a number so that the screen can group it and the files write plain digits. */
export type Cell = string | number;

export interface Table {
  columns: string[];
  rows: Cell[][];
}

export type TableId = 'main' | 'years' | 'abdc' | 'sources' | 'papers' | 'authors';

/** A value rounded to one decimal, or "—" when it is not a finite number. */
export function oneDecimal(value: number | null | undefined): string {
  return value == null || !Number.isFinite(value) ? MISSING : value.toFixed(1);
}

/** A value rounded to two decimals, or "—" when it is not a finite number. */
export function twoDecimals(value: number | null | undefined): string {
  return value == null || !Number.isFinite(value) ? MISSING : value.toFixed(2);
}

export function timespan(summary: ProjectSummary): string {
  return `${summary.yearMin ?? MISSING}–${summary.yearMax ?? MISSING}`;
}

/** The share of all documents, in percent to one decimal. */
export function shareOfDocuments(count: number, summary: ProjectSummary): string {
  return oneDecimal((count / summary.documents) * 100);
}

/** The years that have documents, in ascending order. */
export function yearRows(summary: ProjectSummary): [string, number][] {
  return Object.entries(summary.documentsPerYear).sort(([a], [b]) => Number(a) - Number(b));
}

export function summaryTable(id: TableId, summary: ProjectSummary): Table {
  switch (id) {
    case 'main': {
      const rows: Cell[][] = [
        ['Timespan', timespan(summary)],
        ['Documents', summary.documents],
        ['Sources (journals)', summary.sources],
        ['Authors', summary.authors],
        ['Total citations', summary.totalCitations],
        ['Average citations per document', twoDecimals(summary.averageCitations)],
        ['Documents with at least one citation', `${oneDecimal(summary.citedShare)}%`],
      ];
      if (summary.annualGrowth != null) rows.push(['Annual growth rate', `${oneDecimal(summary.annualGrowth)}%`]);
      return { columns: ['Measure', 'Value'], rows };
    }
    case 'years':
      return { columns: ['Year', 'Documents'], rows: yearRows(summary) };
    case 'abdc':
      return {
        columns: ['Grade', 'Papers', 'Share %'],
        rows: summary.abdcDistribution.map(([grade, count]) => [grade, count, shareOfDocuments(count, summary)]),
      };
    case 'sources':
      return {
        columns: ['Journal', 'Papers', 'Citations', 'ABDC', 'ABS', 'SJR quartile'],
        rows: summary.topJournals.map((journal) => [
          journal.journal,
          journal.papers,
          journal.citations,
          journal.abdc ?? '',
          journal.abs ?? '',
          journal.quartile ?? '',
        ]),
      };
    case 'papers':
      return {
        columns: ['Title', 'Authors', 'Year', 'Journal', 'Citations'],
        rows: summary.topPapers.map((paper) => [
          paper.title,
          paper.authors,
          paper.year == null ? '' : String(paper.year),
          paper.journal,
          paper.citations,
        ]),
      };
    case 'authors':
      return {
        columns: ['Author', 'Papers', 'Citations'],
        rows: summary.topAuthors.map((author) => [author.author, author.papers, author.citations]),
      };
  }
}

function lines(table: Table): Cell[][] {
  return [table.columns, ...table.rows];
}

/** The clipboard text: cells separated by tabs, rows by line feeds, cells unchanged. */
export function tabSeparatedText(table: Table): string {
  return lines(table)
    .map((row) => row.map(String).join('\t'))
    .join('\n');
}

function csvCell(cell: Cell): string {
  const text = String(cell);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** The CSV file text: cells joined by commas and quoted where needed, rows by line feeds, none after the last. */
export function csvText(table: Table): string {
  return lines(table)
    .map((row) => row.map(csvCell).join(','))
    .join('\n');
}

function htmlEscaped(text: string): string {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;');
}

/** The same table as HTML, so that pasting into a word processor makes a table: a header row, numbers on the right. */
export function htmlTable(table: Table): string {
  const cell = (tag: 'th' | 'td', value: Cell) =>
    `<${tag}${typeof value === 'number' ? ' style="text-align:right"' : ''}>${htmlEscaped(String(value))}</${tag}>`;
  const header = `<tr>${table.columns.map((column) => cell('th', column)).join('')}</tr>`;
  const body = table.rows.map((row) => `<tr>${row.map((value) => cell('td', value)).join('')}</tr>`).join('');
  return `<table border="1" style="border-collapse:collapse"><thead>${header}</thead><tbody>${body}</tbody></table>`;
}
