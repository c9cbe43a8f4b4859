// The quality filter's form, and the screening rule and run label built from it.

export const ABDC_EDITIONS = ['2025', '2022', '2019', '2016', '2013', '2010'] as const;
export const ABDC_GRADES = ['A*', 'A', 'B', 'C'] as const;
export const ABS_GRADES = ['4*', '4', '3', '2', '1'] as const;
export const SCOPUS_QUARTILES = ['Q1', 'Q2', 'Q3', 'Q4'] as const;

export interface QualityForm {
  years: boolean;
  yearFrom: string;
  yearTo: string;
  types: boolean;
  documentTypes: string;
  languages: boolean;
  languageList: string;
  abdc: boolean;
  abdcEdition: string;
  abdcGrade: string;
  abs: boolean;
  absGrade: string;
  scopus: boolean;
  scopusQuartile: string;
  ft50: boolean;
}

export const DEFAULT_FORM: QualityForm = {
  years: false,
  yearFrom: '',
  yearTo: '',
  types: false,
  documentTypes: 'Article, Review',
  languages: false,
  languageList: 'English',
  abdc: true,
  abdcEdition: '2025',
  abdcGrade: 'A',
  abs: false,
  absGrade: '3',
  scopus: false,
  scopusQuartile: 'Q2',
  ft50: false,
};

/** The rule the core screens with; keys in the order the core stores them. */
export interface QualityRule {
  abdc: { edition: string; minGrade: string } | null;
  abs: { minGrade: string } | null;
  scopus: { minQuartile: string } | null;
  ft50: boolean;
  yearFrom: number | null;
  yearTo: number | null;
  documentTypes: string[];
  languages: string[];
}

/** A typed list: split at commas, each piece trimmed, empty pieces dropped. */
export function splitList(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

export function anySwitchOn(form: QualityForm): boolean {
  return form.years || form.types || form.languages || form.abdc || form.abs || form.scopus || form.ft50;
}

const INT32_MAX = 2147483647;

// A year box reads as a year when it holds whole decimal digits (with an
// optional sign) that fit the core's 32-bit years.
function readYear(text: string): number | null | 'invalid' {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (!/^[+-]?\d+$/.test(trimmed)) return 'invalid';
  const year = Number(trimmed);
  return Math.abs(year) <= INT32_MAX ? year : 'invalid';
}

/** Why the form cannot run as typed, or null when it can. */
export function formProblem(form: QualityForm): string | null {
  if (!form.years) return null;
  const mistyped = [form.yearFrom, form.yearTo].find((text) => readYear(text) === 'invalid');
  return mistyped === undefined ? null : `“${mistyped.trim()}” is not a year. Type publication years in digits, such as 2015.`;
}

function yearBound(form: QualityForm, text: string): number | null {
  if (!form.years) return null;
  const year = readYear(text);
  return year === 'invalid' ? null : year;
}

export function buildRule(form: QualityForm): QualityRule {
  return {
    abdc: form.abdc ? { edition: form.abdcEdition, minGrade: form.abdcGrade } : null,
    abs: form.abs ? { minGrade: form.absGrade } : null,
    scopus: form.scopus ? { minQuartile: form.scopusQuartile } : null,
    ft50: form.ft50,
    yearFrom: yearBound(form, form.yearFrom),
    yearTo: yearBound(form, form.yearTo),
    documentTypes: form.types ? splitList(form.documentTypes) : [],
    languages: form.languages ? splitList(form.languageList) : [],
  };
}

/**
 * The label a run is saved under. A paper is included when it passes every
 * eligibility part and its journal meets any one quality list, so the parts
 * join with "and" and the lists among themselves with "or".
 */
export function buildLabel(form: QualityForm): string {
  const lists = [
    form.abdc && `ABDC ${form.abdcEdition} ≥ ${form.abdcGrade}`,
    form.abs && `ABS ≥ ${form.absGrade}`,
    form.scopus && `SJR quartile ≥ ${form.scopusQuartile}`,
    form.ft50 && 'FT50',
  ].filter((part): part is string => typeof part === 'string');
  const from = form.yearFrom.trim();
  const to = form.yearTo.trim();
  const eligibility = [
    form.years && (from !== '' || to !== '') ? `${from || '…'}–${to || '…'}` : '',
    form.types ? splitList(form.documentTypes).join('/') : '',
    form.languages ? splitList(form.languageList).join('/') : '',
  ].filter((part) => part !== '');
  if (lists.length === 0) return eligibility.join(' and ');
  const quality = lists.length > 1 && eligibility.length > 0 ? `(${lists.join(' or ')})` : lists.join(' or ');
  return [...eligibility, quality].join(' and ');
}

/** Whether a stored rule text judged eligibility as well as journal quality. */
export function ruleHasEligibility(ruleJson: string): boolean {
  let rule: unknown;
  try {
    rule = JSON.parse(ruleJson);
  } catch {
    return false;
  }
  if (typeof rule !== 'object' || rule === null) return false;
  const { yearFrom, yearTo, documentTypes, languages } = rule as Partial<Record<keyof QualityRule, unknown>>;
  const listed = (value: unknown) => Array.isArray(value) && value.length > 0;
  return yearFrom != null || yearTo != null || listed(documentTypes) || listed(languages);
}
