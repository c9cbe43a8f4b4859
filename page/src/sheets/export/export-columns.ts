// The export formats, and the line under the export button that says what the
// chosen file carries.

import { CORE_FIELDS } from '../../format';

const RANKING_COLUMNS = 7;
const SCREENING_COLUMNS = 4;
const TITLE_ABSTRACT_COLUMNS = 3;

export type ExportFormat = 'csv' | 'xlsx' | 'ris' | 'bibtex';

export interface ExportFormatInfo {
  format: ExportFormat;
  /** The name shown on the choice and the button. */
  label: string;
  /** The file name extension, also the save dialog's filter. */
  extension: string;
  /** The core command that writes it. */
  command: string;
  /** Whether the file has columns (the original source columns fit only there). */
  tabular: boolean;
}

export const EXPORT_FORMATS: readonly ExportFormatInfo[] = [
  { format: 'csv', label: 'CSV', extension: 'csv', command: 'export_dataset_csv', tabular: true },
  { format: 'xlsx', label: 'XLSX', extension: 'xlsx', command: 'export_dataset_xlsx', tabular: true },
  { format: 'ris', label: 'RIS', extension: 'ris', command: 'export_dataset_ris', tabular: false },
  { format: 'bibtex', label: 'BibTeX', extension: 'bib', command: 'export_dataset_bibtex', tabular: false },
];

export function formatInfo(format: ExportFormat): ExportFormatInfo {
  return EXPORT_FORMATS.find((info) => info.format === format) ?? EXPORT_FORMATS[0];
}

export interface ExportChoices {
  includeRankings: boolean;
  includeOriginal: boolean;
  /** The name of the file each record was imported from. */
  includeSourceFile: boolean;
  /** The chosen screening run, or empty when no screening columns are wanted. */
  ruleId: string;
  /** The title and abstract decision, its exclusion reason and note. */
  includeTitleAbstract: boolean;
}

/** The columns of the file apart from the source columns, whose number depends on the files. */
export function exportColumnCount(choices: ExportChoices): number {
  return (
    CORE_FIELDS +
    (choices.includeRankings ? RANKING_COLUMNS : 0) +
    (choices.ruleId !== '' ? SCREENING_COLUMNS : 0) +
    (choices.includeTitleAbstract ? TITLE_ABSTRACT_COLUMNS : 0) +
    (choices.includeSourceFile ? 1 : 0)
  );
}

// "a", "a and b", "a, b and c".
function listed(items: string[]): string {
  return items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

const LINE_END = ' · CSV, XLSX, RIS or BibTeX · your research data never leaves this device.';

export function columnCountLine(choices: ExportChoices, format: ExportFormat = 'csv'): string {
  if (!formatInfo(format).tabular) {
    const notes = [
      choices.includeRankings && 'journal intelligence',
      choices.ruleId !== '' && 'screening decisions',
      choices.includeTitleAbstract && 'title/abstract decisions',
      choices.includeSourceFile && 'source file',
    ].filter((note): note is string => typeof note === 'string');
    const carried = notes.length > 0 ? ` + ${listed(notes)} in notes` : '';
    return `Citation fields with abstracts and keywords${carried}${LINE_END}`;
  }
  return `${exportColumnCount(choices)} columns` + (choices.includeOriginal ? ' + source columns' : '') + LINE_END;
}
