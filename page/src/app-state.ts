// What the top of the page holds, and every way it changes. A new sheet or
// dialog adds an action here rather than another piece of component state.

import type { PathRequest } from './client';
import type { ImportPreview, ProjectCommitSummary, RecentProject, View } from './types';

/** The dialogs the top of the page opens; the path prompt is separate because it opens over them. */
export type AppDialog = 'import' | 'recent' | 'settings';

export interface PendingPathPrompt {
  request: PathRequest;
  answer: (paths: string[] | null) => void;
}

/** A failure shown in the banner under the top bar: what could not be done, and why. */
export interface AppFailure {
  headline: string;
  sentence: string;
}

/** Files dropped on the window, waiting for the Import studio; the serial tells one drop from the next. */
export interface DroppedFiles {
  paths: string[];
  serial: number;
}

export interface AppState {
  view: View;
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  dialog: AppDialog | null;
  recentProjects: RecentProject[];
  failure: AppFailure | null;
  /** counts every time a sheet is shown anew, so that it starts afresh */
  sheetShowing: number;
  pathPrompt: PendingPathPrompt | null;
  droppedFiles: DroppedFiles | null;
  /** the Papers sheet was shown to review the queue of possible duplicates: its card takes the keys at once */
  reviewQueue: boolean;
}

export type AppAction =
  | { type: 'sheetShown'; view: View }
  | { type: 'queueReviewAsked' }
  | { type: 'projectOpened'; dataset: ImportPreview; project: ProjectCommitSummary }
  | { type: 'dialogOpened'; dialog: AppDialog }
  | { type: 'dialogClosed'; dialog: AppDialog }
  | { type: 'recentProjectsListed'; projects: RecentProject[] }
  | { type: 'failed'; failure: AppFailure }
  | { type: 'failureDismissed' }
  | { type: 'pathPromptAsked'; prompt: PendingPathPrompt }
  | { type: 'pathPromptAnswered' }
  | { type: 'filesDropped'; paths: string[] }
  /**
   * The queue of possible duplicates or the ledger changed on the Papers sheet:
   * `openPairs` pairs wait for a decision (null: not known, the count stays),
   * `removed` papers left the dataset as duplicates (negative when restored),
   * `byReviewer` of them by a reviewer's confirmation, so that every sheet
   * counts the project as it now is.
   */
  | { type: 'duplicatesDecided'; openPairs: number | null; removed: number; byReviewer: number };

export const INITIAL_APP_STATE: AppState = {
  view: 'overview',
  dataset: null,
  project: null,
  dialog: null,
  recentProjects: [],
  failure: null,
  sheetShowing: 0,
  pathPrompt: null,
  droppedFiles: null,
  reviewQueue: false,
};

export function appReducer(state: AppState, action: AppAction): AppState {
  switch (action.type) {
    case 'sheetShown':
      if (action.view === state.view) return state;
      return { ...state, view: action.view, sheetShowing: state.sheetShowing + 1, reviewQueue: false };
    case 'queueReviewAsked':
      return { ...state, view: 'dataset', sheetShowing: state.sheetShowing + 1, reviewQueue: true };
    case 'projectOpened':
      // A newly opened project always starts on a fresh Overview sheet.
      return {
        ...state,
        dataset: action.dataset,
        project: action.project,
        view: 'overview',
        sheetShowing: state.sheetShowing + 1,
        reviewQueue: false,
      };
    case 'dialogOpened':
      return { ...state, dialog: action.dialog, droppedFiles: null };
    case 'dialogClosed':
      // Closing names its dialog: work that ends after the user moved on to
      // another dialog must not close that one.
      return state.dialog === action.dialog ? { ...state, dialog: null, droppedFiles: null } : state;
    case 'filesDropped':
      // Dropped files are imported, as if chosen in the Import studio; over
      // another dialog, or while a path is asked for, the drop is not taken.
      if ((state.dialog !== null && state.dialog !== 'import') || state.pathPrompt) return state;
      return {
        ...state,
        dialog: 'import',
        droppedFiles: { paths: action.paths, serial: (state.droppedFiles?.serial ?? 0) + 1 },
      };
    case 'recentProjectsListed':
      return { ...state, recentProjects: action.projects };
    case 'failed':
      return { ...state, failure: action.failure };
    case 'failureDismissed':
      return { ...state, failure: null };
    case 'pathPromptAsked':
      return { ...state, pathPrompt: action.prompt };
    case 'pathPromptAnswered':
      return { ...state, pathPrompt: null };
    case 'duplicatesDecided': {
      if (!state.project) return state;
      const { recordCount, duplicatesSkipped, reviewerDuplicates } = state.project;
      const kept = Math.max(0, recordCount - action.removed);
      return {
        ...state,
        project: {
          ...state.project,
          possibleDuplicates: action.openPairs ?? state.project.possibleDuplicates,
          recordCount: kept,
          duplicatesSkipped: Math.max(0, duplicatesSkipped + action.removed),
          reviewerDuplicates: Math.max(0, (reviewerDuplicates ?? 0) + action.byReviewer),
        },
        // The heading, tabs, sidebar and Journals count the dataset's records, which are the project's.
        dataset: state.dataset && { ...state.dataset, totalRecords: kept, readyRecords: kept },
      };
    }
  }
}
