// What the Import studio holds between its steps, and every way it changes.

import type { ProgressReport } from '../client';
import type { ColumnMapping, DuplicateSample, FileHeaders, ImportPreview, MultiImportPreview, SourceFileSummary } from '../types';
import { editableMapping } from './import-studio-text';

/**
 * The chosen files the user can match columns for: those the core did not
 * recognise that have a header row and at least one row under it. A file
 * without rows, or one that is not a table at all, is not offered: no choice
 * of columns would import it, so its own failure is shown instead.
 */
export function filesToMatch(paths: string[], headers: FileHeaders[]): FileToMatch[] {
  return paths
    .map((path, index) => ({ path, headers: headers[index] }))
    .filter(({ headers: file }) => file !== undefined && !file.recognized && file.headers.length > 0 && file.sample.length > 0);
}

export type Step = 'choose' | 'columns' | 'recognised' | 'save';

/** A chosen file whose columns the user points out: its path and what the core found in its header row. */
export interface FileToMatch {
  path: string;
  headers: FileHeaders;
}

export interface ImportStudioState {
  step: Step;
  /** the chosen source files, in the order the user chose them */
  paths: string[];
  preview: ImportPreview | null;
  files: SourceFileSummary[];
  duplicateCount: number;
  duplicateSamples: DuplicateSample[];
  breakdownShown: boolean;
  /** the files the core could not recognise, matched one after another in the columns step */
  filesToMatch: FileToMatch[];
  /** which of them the columns step shows */
  matching: number;
  /** the columns the user pointed out, by file path; empty while the core recognises every file by itself */
  mappings: Record<string, ColumnMapping>;
  error: string;
  /** a command is running: the controls that would start it again wait */
  busy: boolean;
  /** the running command reads the chosen files, which the user can cancel */
  inspecting: boolean;
  /** the user asked the reading to stop and it has not stopped yet */
  cancelling: boolean;
  /** how far the running command has got, once it has said */
  progress: ProgressReport | null;
}

export type ImportStudioAction =
  | { type: 'filesChosen'; paths: string[] }
  | { type: 'inspected'; inspection: MultiImportPreview }
  | { type: 'columnsOffered'; files: FileToMatch[] }
  | { type: 'mappingChanged'; mapping: ColumnMapping }
  | { type: 'nextFileToMatch' }
  | { type: 'workStarted' }
  | { type: 'inspectionStarted' }
  | { type: 'cancelAsked' }
  | { type: 'workEnded' }
  | { type: 'progressed'; report: ProgressReport | null }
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
  filesToMatch: [],
  matching: 0,
  mappings: {},
  error: '',
  busy: false,
  inspecting: false,
  cancelling: false,
  progress: null,
};

export function importStudioReducer(state: ImportStudioState, action: ImportStudioAction): ImportStudioState {
  switch (action.type) {
    case 'filesChosen':
      // A new choice is recognised afresh: columns pointed out for earlier files no longer apply.
      return {
        ...state,
        paths: action.paths,
        filesToMatch: [],
        matching: 0,
        mappings: {},
        error: '',
        busy: true,
        inspecting: true,
      };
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
      return {
        ...state,
        step: 'columns',
        filesToMatch: action.files,
        matching: 0,
        mappings: Object.fromEntries(action.files.map((file) => [file.path, editableMapping(file.headers.detected)])),
      };
    case 'mappingChanged': {
      const path = state.filesToMatch[state.matching]?.path;
      return path === undefined ? state : { ...state, mappings: { ...state.mappings, [path]: action.mapping } };
    }
    case 'nextFileToMatch':
      return { ...state, error: '', matching: Math.min(state.matching + 1, state.filesToMatch.length - 1) };
    case 'workStarted':
      return { ...state, busy: true, error: '' };
    case 'inspectionStarted':
      return { ...state, busy: true, inspecting: true, error: '' };
    case 'cancelAsked':
      return state.inspecting ? { ...state, cancelling: true } : state;
    case 'workEnded':
      return { ...state, busy: false, inspecting: false, cancelling: false, progress: null };
    case 'progressed':
      return state.busy ? { ...state, progress: action.report } : state;
    case 'failed':
      return { ...state, error: action.sentence };
    case 'errorCleared':
      return { ...state, error: '' };
    case 'continued':
      return { ...state, step: 'save' };
    case 'wentBack':
      if (state.step === 'columns' && state.matching > 0) return { ...state, error: '', matching: state.matching - 1 };
      return { ...state, error: '', step: state.step === 'save' ? 'recognised' : 'choose' };
    case 'breakdownToggled':
      return { ...state, breakdownShown: !state.breakdownShown };
  }
}
