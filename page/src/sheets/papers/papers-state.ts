// What the Papers sheet holds, and every way it changes: the records list,
// the removed duplicates and their restores, and the queue of possible
// duplicates shown above them.

import type { PaperPreview, RecordedDuplicate } from '../../types';
import { pagedList, pagedListReducer, type PagedList, type PagedListAction } from '../shared/paged-list';

export const PAGE_SIZE = 50;

export type PaperSort = 'source' | 'year' | 'citations' | 'title';

/** What a restore said, and the place in the list of the row it restored. */
export interface RestoreNote {
  at: number;
  failed: boolean;
  text: string;
}

export interface PapersState {
  records: PagedList<PaperSort, PaperPreview>;
  /** every record of the project, whatever the search: it grows with a restore */
  datasetTotal: number | null;
  duplicates: RecordedDuplicate[];
  showDuplicates: boolean;
  /** what the last restore said, shown where the restored row was */
  restored: RestoreNote | null;
  restoring: boolean;
  /** bumped when records come back or leave, so that the counts and removed duplicates are read again */
  changes: number;
  /** the queue is pending work, so it is shown from the start; the button hides it */
  showQueue: boolean;
  /** the queue card takes the keys: the sheet was opened to review it, or its button was pressed */
  queueAsked: boolean;
  /** once a pair is answered the card stays, even with the queue empty, so the last answer can be undone */
  queueAnswered: boolean;
}

export type PapersAction =
  | PagedListAction<PaperSort, PaperPreview>
  | { type: 'totalRead'; total: number | null }
  | { type: 'duplicatesRead'; duplicates: RecordedDuplicate[] }
  | { type: 'duplicatesToggled' }
  | { type: 'restoreStarted' }
  | { type: 'restored'; note: RestoreNote }
  | { type: 'restoreEnded' }
  | { type: 'queueToggled' }
  | { type: 'queueAnswered'; removed: number };

export function initialPapersState(reviewQueue: boolean): PapersState {
  return {
    records: pagedList('source', PAGE_SIZE),
    datasetTotal: null,
    duplicates: [],
    showDuplicates: false,
    restored: null,
    restoring: false,
    changes: 0,
    showQueue: true,
    queueAsked: reviewQueue,
    queueAnswered: false,
  };
}

// Records came back or left: the page on screen, the counts and the removed duplicates are read again.
function recordsChanged(state: PapersState): PapersState {
  return { ...state, changes: state.changes + 1, records: pagedListReducer(state.records, { type: 'reread' }) };
}

export function papersReducer(state: PapersState, action: PapersAction): PapersState {
  switch (action.type) {
    case 'searched':
    case 'sorted':
    case 'moved':
    case 'reread':
    case 'pageRead':
    case 'pageFailed': {
      const records = pagedListReducer(state.records, action);
      return records === state.records ? state : { ...state, records };
    }
    case 'totalRead':
      return { ...state, datasetTotal: action.total };
    case 'duplicatesRead':
      return { ...state, duplicates: action.duplicates };
    case 'duplicatesToggled':
      return { ...state, showDuplicates: !state.showDuplicates };
    case 'restoreStarted':
      return { ...state, restoring: true };
    case 'restored':
      return action.note.failed
        ? { ...state, restored: action.note }
        : recordsChanged({ ...state, restored: action.note });
    case 'restoreEnded':
      return { ...state, restoring: false };
    case 'queueToggled':
      return { ...state, showQueue: !state.showQueue, queueAsked: true };
    case 'queueAnswered': {
      const answered = { ...state, queueAnswered: true };
      return action.removed === 0 ? answered : recordsChanged(answered);
    }
  }
}
