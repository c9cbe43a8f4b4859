// What the journal quality filter holds, and every way it changes: the form,
// the run being made and its outcome, the history of runs, and the browser of
// the selected run's decisions with its export.

import type { DecisionRow, DecisionView, SavedRule, ScreeningSummary } from '../../types';
import { fromFirstPage, pagedList, pagedListReducer, type PagedList, type PagedListAction } from '../shared/paged-list';
import { DEFAULT_FORM, type QualityForm } from './quality-rule';

// As many as the records list: the box shows a handful at a time, and laying out
// 200 rows of long titles and reasons froze the page for a few hundred milliseconds.
export const DECISIONS_AT_ONCE = 50;

export type DecisionSort = 'source' | 'title' | 'year' | 'journal' | 'citations';

export interface QualityFilterState {
  form: QualityForm;
  running: boolean;
  error: string;
  /** the outcome of the run just made */
  result: ScreeningSummary | null;
  /** the history and the decisions are shown */
  unfolded: boolean;
  runs: SavedRule[];
  selectedId: string | null;
  view: DecisionView;
  decisions: PagedList<DecisionSort, DecisionRow>;
  exporting: boolean;
  exportMessage: string;
  /** where the last export went, for "Show in folder" */
  savedPath: string;
}

export type QualityFilterAction =
  | { type: 'formChanged'; changes: Partial<QualityForm> }
  | { type: 'runStarted' }
  | { type: 'runMade'; summary: ScreeningSummary }
  | { type: 'runFailed'; sentence: string }
  | { type: 'runEnded' }
  | { type: 'runsRead'; runs: SavedRule[]; selectNewest: boolean }
  | { type: 'runSelected'; ruleId: string }
  | { type: 'resultsToggled' }
  | { type: 'viewChosen'; view: DecisionView }
  | { type: 'decisions'; action: PagedListAction<DecisionSort, DecisionRow> }
  | { type: 'exportStarted' }
  | { type: 'exportSaid'; message: string; savedPath: string }
  | { type: 'exportEnded' };

export const INITIAL_QUALITY_FILTER_STATE: QualityFilterState = {
  form: DEFAULT_FORM,
  running: false,
  error: '',
  result: null,
  unfolded: false,
  runs: [],
  selectedId: null,
  view: 'all',
  decisions: pagedList('source', DECISIONS_AT_ONCE),
  exporting: false,
  exportMessage: '',
  savedPath: '',
};

// Another run starts at its first page, in the view, search and order chosen, without the last run's message.
function select(state: QualityFilterState, ruleId: string | null): QualityFilterState {
  if (ruleId === state.selectedId) return state;
  return { ...state, selectedId: ruleId, decisions: fromFirstPage(state.decisions), exportMessage: '', savedPath: '' };
}

export function qualityFilterReducer(state: QualityFilterState, action: QualityFilterAction): QualityFilterState {
  switch (action.type) {
    case 'formChanged':
      return { ...state, form: { ...state.form, ...action.changes } };
    case 'runStarted':
      return { ...state, running: true, error: '' };
    case 'runMade':
      return { ...state, result: action.summary, unfolded: true };
    case 'runFailed':
      return { ...state, error: action.sentence };
    case 'runEnded':
      return { ...state, running: false };
    case 'runsRead': {
      const { runs, selectNewest } = action;
      const kept = !selectNewest && runs.some((run) => run.ruleId === state.selectedId);
      return select({ ...state, runs }, kept ? state.selectedId : (runs[0]?.ruleId ?? null));
    }
    case 'runSelected':
      return select(state, action.ruleId);
    case 'resultsToggled':
      return { ...state, unfolded: !state.unfolded };
    case 'viewChosen':
      return action.view === state.view ? state : { ...state, view: action.view, decisions: fromFirstPage(state.decisions) };
    case 'decisions': {
      const decisions = pagedListReducer(state.decisions, action.action);
      return decisions === state.decisions ? state : { ...state, decisions };
    }
    case 'exportStarted':
      return { ...state, exporting: true, exportMessage: '', savedPath: '' };
    case 'exportSaid':
      return { ...state, exportMessage: action.message, savedPath: action.savedPath };
    case 'exportEnded':
      return { ...state, exporting: false };
  }
}
