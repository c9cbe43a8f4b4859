import { describe, expect, it } from 'vitest';
import type { FileHeaders, MultiImportPreview } from '../types';
import {
  INITIAL_IMPORT_STUDIO_STATE,
  importStudioReducer,
  type ImportStudioAction,
  type ImportStudioState,
} from './import-studio-state';

const run = (actions: ImportStudioAction[], from: ImportStudioState = INITIAL_IMPORT_STUDIO_STATE) =>
  actions.reduce(importStudioReducer, from);

const detected = { title: 'Paper', authors: '', year: 'Year', journal: '', citations: '', doi: '', issn: '', language: 'Lang' };
const headerInfo = { fileName: 'list.csv', headers: ['Paper', 'Year', 'Lang'], detected } as unknown as FileHeaders;
const inspection = {
  combined: { fileName: 'list.csv' },
  files: [{ fileName: 'list.csv' }],
  duplicateRecords: 3,
  duplicateSamples: [],
} as unknown as MultiImportPreview;

describe('importStudioReducer', () => {
  it('offers the columns with only the seven core keys of what the core detected', () => {
    const offered = run([{ type: 'filesChosen', paths: ['/a/list.csv'] }, { type: 'columnsOffered', headerInfo }]);
    expect(offered.step).toBe('columns');
    expect(offered.mapping).toEqual({ title: 'Paper', authors: '', year: 'Year', journal: '', citations: '', doi: '', issn: '' });
  });

  it('forgets the columns of earlier files when new files are chosen', () => {
    const chosenAgain = run([
      { type: 'columnsOffered', headerInfo },
      { type: 'failed', sentence: 'No.' },
      { type: 'filesChosen', paths: ['/b.csv'] },
    ]);
    expect(chosenAgain).toMatchObject({ paths: ['/b.csv'], mapping: null, headerInfo: null, error: '', busy: true });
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
