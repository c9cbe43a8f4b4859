// The reviewer's PRISMA figures, saved with the project as one JSON text.

import type { IdentifiedSource, SourceKind } from '../../figures/prisma';

export const REPORT_FIELDS = [
  { key: 'registers', label: 'Records from registers not imported', placeholder: '0' },
  { key: 'sought', label: 'Reports sought for retrieval', placeholder: 'e.g. 210' },
  { key: 'notRetrieved', label: 'Reports not retrieved', placeholder: 'e.g. 6' },
  { key: 'assessed', label: 'Reports assessed for eligibility', placeholder: 'e.g. 204' },
  { key: 'reason1', label: 'Exclusion reason 1', placeholder: 'Not empirical' },
  { key: 'excluded1', label: '  excluded for reason 1', placeholder: 'e.g. 24' },
  { key: 'reason2', label: 'Exclusion reason 2', placeholder: 'Wrong population' },
  { key: 'excluded2', label: '  excluded for reason 2', placeholder: 'e.g. 18' },
  { key: 'reason3', label: 'Exclusion reason 3', placeholder: 'No full text' },
  { key: 'excluded3', label: '  excluded for reason 3', placeholder: 'e.g. 9' },
  { key: 'studies', label: 'Studies included in review', placeholder: 'e.g. 140' },
  { key: 'reportsIncluded', label: 'Reports of included studies', placeholder: 'e.g. 153' },
  { key: 'websites', label: 'Records from websites', placeholder: 'e.g. 12' },
  { key: 'citationSearch', label: 'Records from citation searching', placeholder: 'e.g. 8' },
  { key: 'otherAssessed', label: 'Reports assessed (other methods)', placeholder: 'e.g. 15' },
] as const;

export type ReportKey = (typeof REPORT_FIELDS)[number]['key'];

/** The fifteen texts as typed, plus any other keys a stored report held, which are kept. */
export type PrismaReport = Record<ReportKey, string> & Record<string, unknown>;

/** The fields of the outside-databases arm, shown only while the arm is. */
export const ARM_KEYS: readonly ReportKey[] = ['websites', 'citationSearch', 'otherAssessed'];

export function emptyReport(): PrismaReport {
  return Object.fromEntries(REPORT_FIELDS.map(({ key }) => [key, ''])) as PrismaReport;
}

/**
 * A stored report laid over the empty one. No text (a project that never
 * saved one) gives the empty report; a text that is not a JSON object gives
 * null, so that the page never saves over figures it could not read.
 */
export function parseReport(text: string): PrismaReport | null {
  if (text.trim() === '') return emptyReport();
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return null;
  const report: Record<string, unknown> = { ...emptyReport(), ...stored };
  for (const { key } of REPORT_FIELDS) {
    const value = report[key];
    if (typeof value !== 'string') report[key] = typeof value === 'number' ? String(value) : '';
  }
  return report as PrismaReport;
}

/** One import as `list_imports` answers. */
export interface ImportRow {
  importId: string;
  fileName: string;
  sourceFormat: string;
  importedAt: string;
  recordCount: number;
  duplicatesSkipped: number;
  recordsSkipped: number;
}

/** How the reviewer names an import in the identification boxes, kept in the report under "sources". */
export interface SourceChoice {
  kind: SourceKind;
  name: string;
}

const DATABASE_NAMES: Record<string, string> = {
  'Scopus CSV': 'Scopus',
  'Web of Science plain text': 'Web of Science',
  'Web of Science TXT': 'Web of Science',
  'Web of Science CSV': 'Web of Science',
  'PubMed MEDLINE text': 'PubMed',
};
// Exports of citation databases and reference managers count as database
// searches; a plain table or workbook is another source until the reviewer says.
const DATABASE_FORMATS = new Set([...Object.keys(DATABASE_NAMES), 'RIS', 'BibTeX']);

export function defaultChoice(row: ImportRow): SourceChoice {
  return {
    kind: DATABASE_FORMATS.has(row.sourceFormat) ? 'database' : 'other',
    name: DATABASE_NAMES[row.sourceFormat] ?? row.fileName,
  };
}

/** The reviewer's choice for an import, or its default when none (or a damaged one) is stored. */
export function sourceChoice(report: PrismaReport, row: ImportRow): SourceChoice {
  const stored = (report.sources as Record<string, unknown> | undefined)?.[row.importId] as Partial<SourceChoice> | undefined;
  const fallback = defaultChoice(row);
  const kind = stored?.kind === 'database' || stored?.kind === 'register' || stored?.kind === 'other' ? stored.kind : fallback.kind;
  const name = typeof stored?.name === 'string' && stored.name.trim() !== '' ? stored.name.trim() : fallback.name;
  return { kind, name };
}

/** The report with one import's choice changed. */
export function withSourceChoice(report: PrismaReport, importId: string, choice: SourceChoice): PrismaReport {
  const sources = { ...((report.sources as Record<string, unknown> | undefined) ?? {}), [importId]: choice };
  return { ...report, sources };
}

/** Records identified per named source: imports of one kind and name are added together, in import order. */
export function identifiedSources(report: PrismaReport, imports: ImportRow[]): IdentifiedSource[] {
  const sources: IdentifiedSource[] = [];
  for (const row of imports) {
    const { kind, name } = sourceChoice(report, row);
    const records = row.recordCount + row.duplicatesSkipped + row.recordsSkipped;
    const same = sources.find((source) => source.kind === kind && source.name === name);
    if (same) same.records += records;
    else sources.push({ kind, name, records });
  }
  return sources;
}
