import { describe, expect, it } from 'vitest';
import {
  DEFAULT_FORM,
  anySwitchOn,
  buildLabel,
  buildRule,
  formProblem,
  ruleHasEligibility,
  type QualityForm,
} from './quality-rule';

const form = (changes: Partial<QualityForm>): QualityForm => ({ ...DEFAULT_FORM, ...changes });
const ALL_OFF = form({ abdc: false });

describe('the rule built from the form', () => {
  it('is, from the defaults, exactly the text the core stores for them', () => {
    expect(JSON.stringify(buildRule(DEFAULT_FORM))).toBe(
      '{"abdc":{"edition":"2025","minGrade":"A"},"abs":null,"scopus":null,"ft50":false,' +
        '"yearFrom":null,"yearTo":null,"documentTypes":[],"languages":[]}',
    );
  });

  it('carries every switched-on list and criterion', () => {
    const rule = buildRule(
      form({
        abdcEdition: '2019',
        abdcGrade: 'A*',
        abs: true,
        absGrade: '4',
        scopus: true,
        scopusQuartile: 'Q1',
        ft50: true,
        years: true,
        yearFrom: ' 2015 ',
        yearTo: '2024',
        types: true,
        documentTypes: 'Article, , Review,',
        languages: true,
        languageList: 'English,German',
      }),
    );
    expect(rule).toEqual({
      abdc: { edition: '2019', minGrade: 'A*' },
      abs: { minGrade: '4' },
      scopus: { minQuartile: 'Q1' },
      ft50: true,
      yearFrom: 2015,
      yearTo: 2024,
      documentTypes: ['Article', 'Review'],
      languages: ['English', 'German'],
    });
  });

  it('sends no bound for a blank year box and no lists for switches that are off', () => {
    const rule = buildRule(form({ abdc: false, years: true, yearFrom: '  ', yearTo: '2020', types: false }));
    expect(rule).toMatchObject({ abdc: null, abs: null, scopus: null, ft50: false, yearFrom: null, yearTo: 2020 });
    expect(rule.documentTypes).toEqual([]);
    expect(buildRule(form({ years: false, yearFrom: '2015' })).yearFrom).toBeNull();
  });

  it('refuses a year box holding text that is not a year, but only while years are on', () => {
    expect(formProblem(form({ years: true, yearFrom: '20l5', yearTo: '2024' }))).toBe(
      '“20l5” is not a year. Type publication years in digits, such as 2015.',
    );
    expect(formProblem(form({ years: true, yearTo: '99999999999' }))).not.toBeNull();
    expect(formProblem(form({ years: true, yearFrom: '2015', yearTo: '' }))).toBeNull();
    expect(formProblem(form({ years: false, yearFrom: 'soon' }))).toBeNull();
  });

  it('can run with eligibility criteria alone, but not with every switch off', () => {
    expect(anySwitchOn(ALL_OFF)).toBe(false);
    expect(anySwitchOn(form({ abdc: false, languages: true }))).toBe(true);
  });
});

describe('the run label', () => {
  it.each<[string, Partial<QualityForm>, string]>([
    ['the defaults', {}, 'ABDC 2025 ≥ A'],
    ['a year window and ABS', { abdc: false, abs: true, years: true, yearFrom: '2015', yearTo: '2024' }, '2015–2024 and ABS ≥ 3'],
    ['an open start', { years: true, yearTo: '2020' }, '…–2020 and ABDC 2025 ≥ A'],
    ['an open end', { abdc: false, years: true, yearFrom: '2015' }, '2015–…'],
    ['years on but blank', { years: true }, 'ABDC 2025 ≥ A'],
    [
      'two lists beside eligibility',
      { abs: true, types: true, documentTypes: 'Article, Review' },
      'Article/Review and (ABDC 2025 ≥ A or ABS ≥ 3)',
    ],
    ['lists alone', { abs: true, scopus: true, ft50: true }, 'ABDC 2025 ≥ A or ABS ≥ 3 or SJR quartile ≥ Q2 or FT50'],
    ['languages only', { abdc: false, languages: true, languageList: 'English, French' }, 'English/French'],
  ])('%s', (_, changes, label) => {
    expect(buildLabel(form(changes))).toBe(label);
  });
});

describe('whether a stored rule judged eligibility', () => {
  it.each([
    ['{"abdc":{"edition":"2025","minGrade":"A"},"yearFrom":null,"yearTo":null,"documentTypes":[],"languages":[]}', false],
    ['{"abdc":null,"yearFrom":2015,"yearTo":null,"documentTypes":[],"languages":[]}', true],
    ['{"abdc":null,"documentTypes":["Article"]}', true],
    ['not a rule', false],
  ])('%s', (ruleJson, judged) => {
    expect(ruleHasEligibility(ruleJson)).toBe(judged);
  });
});
