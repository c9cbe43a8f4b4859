import { describe, expect, it } from 'vitest';
import { INITIAL_APP_STATE, appReducer, type AppAction, type AppState } from './app-state';
import type { ImportPreview, ProjectCommitSummary } from './types';

const run = (actions: AppAction[], from: AppState = INITIAL_APP_STATE) => actions.reduce(appReducer, from);
const dataset = { fileName: 'scopus.csv' } as ImportPreview;
const project = { projectName: 'Review' } as ProjectCommitSummary;

describe('appReducer', () => {
  it('shows a sheet anew only when the view changes', () => {
    const journals = run([{ type: 'sheetShown', view: 'journals' }]);
    expect([journals.view, journals.sheetShowing]).toEqual(['journals', 1]);
    expect(appReducer(journals, { type: 'sheetShown', view: 'journals' })).toBe(journals);
  });

  it('opens a project on a fresh Overview sheet and leaves the dialogs to their owners', () => {
    const opened = run([
      { type: 'sheetShown', view: 'prisma' },
      { type: 'dialogOpened', dialog: 'recent' },
      { type: 'projectOpened', dataset, project },
    ]);
    expect(opened).toMatchObject({ view: 'overview', sheetShowing: 2, dataset, project, dialog: 'recent' });
  });

  it.each([
    ['the open dialog closes', 'import', 'import', null],
    ['another dialog stays open', 'settings', 'import', 'settings'],
  ] as const)('closing a named dialog: %s', (_, open, closed, left) => {
    expect(run([{ type: 'dialogOpened', dialog: open }, { type: 'dialogClosed', dialog: closed }]).dialog).toBe(left);
  });

  it('takes dropped files into the Import studio, not over another dialog, and forgets them when it closes', () => {
    const paths = ['/data/scopus.csv'];
    const dropped = run([{ type: 'filesDropped', paths }]);
    expect(dropped).toMatchObject({ dialog: 'import', droppedFiles: { paths, serial: 1 } });
    expect(appReducer(dropped, { type: 'filesDropped', paths }).droppedFiles?.serial).toBe(2);
    expect(appReducer(dropped, { type: 'dialogClosed', dialog: 'import' })).toMatchObject({ dialog: null, droppedFiles: null });
    const overSettings = run([{ type: 'dialogOpened', dialog: 'settings' }]);
    expect(appReducer(overSettings, { type: 'filesDropped', paths })).toBe(overSettings);
  });

  it('counts what the duplicate queue decided into the open project and its dataset at once', () => {
    const counted = { ...project, recordCount: 10, duplicatesSkipped: 2, reviewerDuplicates: 0, possibleDuplicates: 4 };
    const opened = run([{ type: 'projectOpened', dataset: { ...dataset, totalRecords: 10, readyRecords: 10 }, project: counted }]);
    const confirmed = run([{ type: 'duplicatesDecided', openPairs: 3, removed: 1, byReviewer: 1 }], opened);
    expect(confirmed.project).toMatchObject({ recordCount: 9, duplicatesSkipped: 3, reviewerDuplicates: 1, possibleDuplicates: 3 });
    expect(confirmed.dataset).toMatchObject({ totalRecords: 9, readyRecords: 9 });
    const restored = run([{ type: 'duplicatesDecided', openPairs: 4, removed: -1, byReviewer: -1 }], confirmed);
    expect(restored.project).toMatchObject({ recordCount: 10, duplicatesSkipped: 2, reviewerDuplicates: 0, possibleDuplicates: 4 });
    // A duplicate the import removed comes back: the reviewer's count stays.
    const unread = run([{ type: 'duplicatesDecided', openPairs: null, removed: -1, byReviewer: 0 }], restored);
    expect(unread.project).toMatchObject({ recordCount: 11, duplicatesSkipped: 1, reviewerDuplicates: 0, possibleDuplicates: 4 });
    expect(unread.dataset).toMatchObject({ totalRecords: 11 });
    expect(appReducer(INITIAL_APP_STATE, { type: 'duplicatesDecided', openPairs: 1, removed: 1, byReviewer: 1 })).toBe(INITIAL_APP_STATE);
  });

  it('gives the queue card the keys only when the Papers sheet was shown to review the queue', () => {
    const asked = run([{ type: 'queueReviewAsked' }]);
    expect(asked).toMatchObject({ view: 'dataset', reviewQueue: true, sheetShowing: 1 });
    expect(run([{ type: 'sheetShown', view: 'overview' }], asked).reviewQueue).toBe(false);
  });

  it('keeps a failure until it is dismissed', () => {
    const failure = { headline: 'Project could not be opened', sentence: 'No.' };
    const failed = run([{ type: 'failed', failure }]);
    expect(failed.failure).toEqual(failure);
    expect(appReducer(failed, { type: 'failureDismissed' }).failure).toBeNull();
  });
});
