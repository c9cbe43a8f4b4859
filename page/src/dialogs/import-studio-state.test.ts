import { describe, expect, it } from 'vitest';
import type { FileHeaders, MultiImportPreview } from '../types';
import {
  INITIAL_IMPORT_STUDIO_STATE,
  filesToMatch,
  importStudioReducer,
  type ImportStudioAction,
  type ImportStudioState,
} from './import-studio-state';

const run = (actions: ImportStudioAction[], from: ImportStudioState = INITIAL_IMPORT_STUDIO_STATE) =>
  actions.reduce(importStudioReducer, from);

const detected = { title: 'Paper', authors: '', year: 'Year', journal: '', citations: '', doi: '', issn: '', language: 'Lang' };
const headers = (fileName: string, recognized: boolean, sample: string[] = ['A paper', '2020', 'en']) =>
  ({ fileName, headers: ['Paper', 'Year', 'Lang'], sample, detected, recognized }) as unknown as FileHeaders;
const toMatch = [
  { path: '/a/list.csv', headers: headers('list.csv', false) },
  { path: '/a/more.csv', headers: headers('more.csv', false) },
];
const inspection = {
  combined: { fileName: 'list.csv' },
  files: [{ fileName: 'list.csv' }],
  duplicateRecords: 3,
  duplicateSamples: [],
} as unknown as MultiImportPreview;

describe('importStudioReducer', () => {
  it('offers to match only files that are not recognised and have rows under a header', () => {
    const paths = ['/scopus.csv', '/list.csv', '/empty.csv', '/binary.csv', '/gone.csv'];
    const found = [headers('scopus.csv', true), headers('list.csv', false), headers('empty.csv', false, []), headers('binary.csv', false, [])];
    expect(filesToMatch(paths, found).map((file) => file.path)).toEqual(['/list.csv']);
  });

  it('matches each offered file in turn, each with its own mapping of the keys the column step shows', () => {
    const core = { title: 'Paper', authors: '', year: 'Year', journal: '', citations: '', doi: '', issn: '', abstract: '', keywords: '' };
    const offered = run([{ type: 'filesChosen', paths: ['/a/list.csv', '/a/more.csv'] }, { type: 'columnsOffered', files: toMatch }]);
    expect(offered).toMatchObject({ step: 'columns', matching: 0, mappings: { '/a/list.csv': core, '/a/more.csv': core } });

    const changed = run([{ type: 'mappingChanged', mapping: { ...core, journal: 'Lang' } }, { type: 'nextFileToMatch' }], offered);
    expect(changed.mappings['/a/list.csv'].journal).toBe('Lang');
    expect(changed.mappings['/a/more.csv'].journal).toBe('');
    expect(changed.matching).toBe(1);
    expect(run([{ type: 'nextFileToMatch' }], changed).matching).toBe(1);
    expect(run([{ type: 'wentBack' }], changed)).toMatchObject({ step: 'columns', matching: 0 });
  });

  it('forgets the columns of earlier files when new files are chosen', () => {
    const chosenAgain = run([
      { type: 'columnsOffered', files: toMatch },
      { type: 'failed', sentence: 'No.' },
      { type: 'filesChosen', paths: ['/b.csv'] },
    ]);
    expect(chosenAgain).toMatchObject({ paths: ['/b.csv'], filesToMatch: [], mappings: {}, error: '', busy: true });
  });

  it('lets only a reading be cancelled, once, until the work ends', () => {
    const reading = run([{ type: 'filesChosen', paths: ['/a.csv'] }, { type: 'cancelAsked' }]);
    expect(reading).toMatchObject({ busy: true, inspecting: true, cancelling: true });
    expect(run([{ type: 'workEnded' }], reading)).toMatchObject({ busy: false, inspecting: false, cancelling: false });
    const saving = run([{ type: 'workStarted' }, { type: 'cancelAsked' }]);
    expect(saving).toMatchObject({ busy: true, inspecting: false, cancelling: false });
  });

  it('shows an inspection as recognised', () => {
    expect(run([{ type: 'inspected', inspection }])).toMatchObject({
      step: 'recognised',
      preview: inspection.combined,
      files: inspection.files,
      duplicateCount: 3,
    });
  });

  it.each([
    ['save', 'recognised'],
    ['recognised', 'choose'],
    ['columns', 'choose'],
  ] as const)('going back from %s leads to %s and clears the error', (from, to) => {
    const back = importStudioReducer({ ...INITIAL_IMPORT_STUDIO_STATE, step: from, error: 'No.' }, { type: 'wentBack' });
    expect([back.step, back.error]).toEqual([to, '']);
  });
});
