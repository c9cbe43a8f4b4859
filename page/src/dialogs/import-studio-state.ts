// What the Import studio holds between its steps, and every way it changes.

import type { ColumnMapping, DuplicateSample, FileHeaders, ImportPreview, MultiImportPreview, SourceFileSummary } from '../types';
import { coreMapping } from './import-studio-text';

export type Step = 'choose' | 'columns' | 'recognised' | 'save';

export interface ImportStudioState {
  step: Step;
  /** the chosen source files, in the order the user chose them */
  paths: string[];
  preview: ImportPreview | null;
  files: SourceFileSummary[];
  duplicateCount: number;
  duplicateSamples: DuplicateSample[];
  breakdownShown: boolean;
  /** the columns the user pointed out; null while the core recognises the files by itself */
  mapping: ColumnMapping | null;
  headerInfo: FileHeaders | null;
  error: string;
  /** a command is running: the controls that would start it again wait */
  busy: boolean;
}

export type ImportStudioAction =
  | { type: 'filesChosen'; paths: string[] }
  | { type: 'inspected'; inspection: MultiImportPreview }
  | { type: 'columnsOffered'; headerInfo: FileHeaders }
  | { type: 'mappingChanged'; mapping: ColumnMapping }
  | { type: 'workStarted' }
  | { type: 'workEnded' }
  | { type: 'failed'; sentence: string }
  | { type: 'errorCleared' }
  | { type: 'continued' }
  | { type: 'wentBack' }
  | { type: 'breakdownToggled' };

export const INITIAL_IMPORT_STUDIO_STATE: ImportStudioState = {
  step: 'choose',
  paths: [],
  preview: null,
  files: [],
  duplicateCount: 0,
  duplicateSamples: [],
  breakdownShown: false,
  mapping: null,
  headerInfo: null,
  error: '',
  busy: false,
};

export function importStudioReducer(state: ImportStudioState, action: ImportStudioAction): ImportStudioState {
  switch (action.type) {
    case 'filesChosen':
      // A new choice is recognised afresh: columns pointed out for earlier files no longer apply.
      return { ...state, paths: action.paths, mapping: null, headerInfo: null, error: '', busy: true };
    case 'inspected':
      return {
        ...state,
        step: 'recognised',
        preview: action.inspection.combined,
        files: action.inspection.files,
        duplicateCount: action.inspection.duplicateRecords,
        duplicateSamples: action.inspection.duplicateSamples,
      };
    case 'columnsOffered':
      return { ...state, step: 'columns', headerInfo: action.headerInfo, mapping: coreMapping(action.headerInfo.detected) };
    case 'mappingChanged':
      return { ...state, mapping: action.mapping };
    case 'workStarted':
      return { ...state, busy: true, error: '' };
    case 'workEnded':
      return { ...state, busy: false };
    case 'failed':
      return { ...state, error: action.sentence };
    case 'errorCleared':
      return { ...state, error: '' };
    case 'continued':
      return { ...state, step: 'save' };
    case 'wentBack':
      return { ...state, error: '', step: state.step === 'save' ? 'recognised' : 'choose' };
    case 'breakdownToggled':
      return { ...state, breakdownShown: !state.breakdownShown };
  }
}
