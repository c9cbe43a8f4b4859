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

export interface AppState {
  view: View;
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  dialog: AppDialog | null;
  recentProjects: RecentProject[];
  /** the failure shown in the banner under the top bar; empty when there is none */
  projectError: string;
  /** counts every time a sheet is shown anew, so that it starts afresh */
  sheetShowing: number;
  pathPrompt: PendingPathPrompt | null;
}

export type AppAction =
  | { type: 'sheetShown'; view: View }
  | { type: 'projectOpened'; dataset: ImportPreview; project: ProjectCommitSummary }
  | { type: 'dialogOpened'; dialog: AppDialog }
  | { type: 'dialogClosed'; dialog: AppDialog }
  | { type: 'recentProjectsListed'; projects: RecentProject[] }
  | { type: 'projectFailed'; sentence: string }
  | { type: 'projectErrorDismissed' }
  | { type: 'pathPromptAsked'; prompt: PendingPathPrompt }
  | { type: 'pathPromptAnswered' };

export const INITIAL_APP_STATE: AppState = {
  view: 'overview',
  dataset: null,
  project: null,
  dialog: null,
  recentProjects: [],
  projectError: '',
  sheetShowing: 0,
  pathPrompt: null,
};

export function appReducer(state: AppState, action: AppAction): AppState {
  switch (action.type) {
    case 'sheetShown':
      if (action.view === state.view) return state;
      return { ...state, view: action.view, sheetShowing: state.sheetShowing + 1 };
    case 'projectOpened':
      // A newly opened project always starts on a fresh Overview sheet.
      return { ...state, dataset: action.dataset, project: action.project, view: 'overview', sheetShowing: state.sheetShowing + 1 };
    case 'dialogOpened':
      return { ...state, dialog: action.dialog };
    case 'dialogClosed':
      // Closing names its dialog: work that ends after the user moved on to
      // another dialog must not close that one.
      return state.dialog === action.dialog ? { ...state, dialog: null } : state;
    case 'recentProjectsListed':
      return { ...state, recentProjects: action.projects };
    case 'projectFailed':
      return { ...state, projectError: action.sentence };
    case 'projectErrorDismissed':
      return { ...state, projectError: '' };
    case 'pathPromptAsked':
      return { ...state, pathPrompt: action.prompt };
    case 'pathPromptAnswered':
      return { ...state, pathPrompt: null };
  }
}
