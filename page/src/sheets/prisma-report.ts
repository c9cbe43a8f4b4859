// The reviewer's PRISMA figures, saved with the project as one JSON text.

export const REPORT_FIELDS = [
  { key: 'registers', label: 'Records from registers', placeholder: '0' },
  { key: 'sought', label: 'Reports sought for retrieval', placeholder: 'e.g. 210' },
  { key: 'notRetrieved', label: 'Reports not retrieved', placeholder: 'e.g. 6' },
  { key: 'assessed', label: 'Reports assessed for eligibility', placeholder: 'e.g. 204' },
  { key: 'reason1', label: 'Exclusion reason 1', placeholder: 'Not empirical' },
  { key: 'excluded1', label: '  excluded for reason 1', placeholder: 'e.g. 24' },
  { key: 'reason2', label: 'Exclusion reason 2', placeholder: 'Wrong population' },
  { key: 'excluded2', label: '  excluded for reason 2', placeholder: 'e.g. 18' },
  { key: 'reason3', label: 'Exclusion reason 3', placeholder: 'No full text' },
  { key: 'excluded3', label: '  excluded for reason 3', placeholder: 'e.g. 9' },
  { key: 'reportsIncluded', label: 'Reports of included studies', placeholder: 'e.g. 153' },
  { key: 'websites', label: 'Records from websites', placeholder: 'e.g. 12' },
  { key: 'citationSearch', label: 'Records from citation searching', placeholder: 'e.g. 8' },
  { key: 'otherAssessed', label: 'Reports assessed (other methods)', placeholder: 'e.g. 15' },
] as const;

export type ReportKey = (typeof REPORT_FIELDS)[number]['key'];

/** The fourteen texts as typed, plus any other keys a stored report held, which are kept. */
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
