import { describe, expect, it } from 'vitest';
import { initialPapersState, papersReducer, type PapersAction, type PapersState } from './papers-state';

const page = (total: number, offset = 0) => ({ rows: [], total, offset });

function after(...actions: PapersAction[]): PapersState {
  return actions.reduce(papersReducer, initialPapersState(false));
}

describe('the Papers sheet', () => {
  it.each<[string, PapersAction, boolean]>([
    ['a restore', { type: 'restored', note: { at: 2, failed: false, text: 'back' } }, true],
    ['a failed restore', { type: 'restored', note: { at: 2, failed: true, text: 'no' } }, false],
    ['an answer that removed a paper', { type: 'queueAnswered', removed: 1 }, true],
    ['an answer that brought one back', { type: 'queueAnswered', removed: -1 }, true],
    ['an answer that kept both papers', { type: 'queueAnswered', removed: 0 }, false],
  ])('after %s the records and counts are read again: %s', (_case, action, reread) => {
    const before = after({ type: 'moved', offset: 100 });
    const next = papersReducer(before, action);
    expect(next.changes - before.changes).toBe(reread ? 1 : 0);
    expect(next.records.serial - before.records.serial).toBe(reread ? 1 : 0);
    // The page shown stays where it was: the reader is in the middle of the list.
    expect(next.records.offset).toBe(100);
  });

  it('keeps the note of a restore where the restored row was, failed or not', () => {
    const note = { at: 3, failed: true, text: 'The record could not be restored.' };
    expect(after({ type: 'restoreStarted' }, { type: 'restored', note }, { type: 'restoreEnded' })).toMatchObject({
      restored: note,
      restoring: false,
    });
  });

  it('a search ignores the page of the query typed before it', () => {
    const typedOne = after({ type: 'searched', query: 'cor' });
    const typedTwo = papersReducer(typedOne, { type: 'searched', query: 'coral' });
    const late = papersReducer(typedTwo, { type: 'pageRead', serial: typedOne.records.serial, page: page(400) });
    expect(late.records.page).toBeNull();
    const current = papersReducer(typedTwo, { type: 'pageRead', serial: typedTwo.records.serial, page: page(12) });
    expect(current.records.page?.total).toBe(12);
  });

  it('hiding the queue hands the card the keys when it is shown again', () => {
    const opened = after({ type: 'queueToggled' }, { type: 'queueToggled' });
    expect(opened).toMatchObject({ showQueue: true, queueAsked: true });
    expect(initialPapersState(true).queueAsked).toBe(true);
  });
});
