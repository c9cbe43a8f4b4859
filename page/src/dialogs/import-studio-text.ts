// Texts of the Import studio that are built from the core's answers.

import { MISSING, firstCharacters, formatCount } from '../format';
import type { ColumnMapping, DuplicateSample, SourceFileSummary } from '../types';

/** The name proposed in the save dialog for a new project made from a preview. */
export function proposedProjectName(fileName: string): string {
  const base = fileName.replace(/\.csv$/i, '').replace(/[/:]/g, '-');
  return `${base === '' ? 'Vantrel Project' : base}.vantrel`;
}

/** One entry of a column list: the header, and an example value when the first row has one. */
export function columnOptionLabel(header: string, sample: string | undefined): string {
  const example = (sample ?? '').trim();
  return example === '' ? header : `${header} · e.g. ${firstCharacters(example, 28)}`;
}

/** Only the fields the column step shows: the page never sends the other keys a mapping may hold. */
export function editableMapping(detected: ColumnMapping): ColumnMapping {
  return {
    title: detected.title ?? '',
    authors: detected.authors ?? '',
    year: detected.year ?? '',
    journal: detected.journal ?? '',
    citations: detected.citations ?? '',
    doi: detected.doi ?? '',
    issn: detected.issn ?? '',
    abstract: detected.abstract ?? '',
    keywords: detected.keywords ?? '',
  };
}

/** "Scopus CSV · 1,204 rows · 1,180 kept", and the skipped duplicates when the file had any. */
export function fileBreakdownLine(file: SourceFileSummary): string {
  const line = `${file.sourceFormat} · ${formatCount(file.totalRecords)} rows · ${formatCount(file.keptRecords)} kept`;
  return file.duplicateRecords > 0 ? `${line} · ${formatCount(file.duplicateRecords)} duplicates skipped` : line;
}

/** What identifies a skipped duplicate under its title. */
export function duplicateDetailLine(sample: DuplicateSample): string {
  return [
    sample.year == null ? MISSING : String(sample.year),
    sample.journal === '' ? MISSING : sample.journal,
    sample.doi === '' ? 'no DOI' : sample.doi,
    sample.matchedOn,
    sample.fileName,
  ].join(' · ');
}

/** The promise about the chosen files, worded for how many there are. */
export function originalsNote(sourceFormat: string): string {
  return sourceFormat === 'Merged import' ? 'Your original files remain unchanged.' : 'Your original file remains unchanged.';
}

/**
 * The local paths in a dropped "text/uri-list": the window's web view lists
 * dropped files as file: addresses; a web browser lists none.
 */
export function droppedPaths(uriList: string): string[] {
  return uriList
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line.startsWith('file://'))
    .map((line) => decodeURIComponent(new URL(line).pathname));
}
