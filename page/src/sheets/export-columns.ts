// The line under the export button that says how wide the exported file is.

import { CORE_FIELDS } from '../format';

const RANKING_COLUMNS = 9;
const SCREENING_COLUMNS = 4;

export interface ExportChoices {
  includeRankings: boolean;
  includeOriginal: boolean;
  /** The chosen screening run, or empty when no screening columns are wanted. */
  ruleId: string;
}

/** The columns of the file apart from the source columns, whose number depends on the files. */
export function exportColumnCount(choices: ExportChoices): number {
  return CORE_FIELDS + (choices.includeRankings ? RANKING_COLUMNS : 0) + (choices.ruleId !== '' ? SCREENING_COLUMNS : 0);
}

export function columnCountLine(choices: ExportChoices): string {
  return (
    `${exportColumnCount(choices)} columns` +
    (choices.includeOriginal ? ' + source columns' : '') +
    ' · XLSX, BibTeX and RIS arrive after round-trip tests · ' +
    'your research data never leaves this device.'
  );
}
