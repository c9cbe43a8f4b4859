import { describe, expect, it } from 'vitest';
import type { SavedRule } from '../../types';
import {
  INITIAL_QUALITY_FILTER_STATE,
  qualityFilterReducer,
  type QualityFilterAction,
  type QualityFilterState,
} from './quality-filter-state';

const run = (ruleId: string) => ({ ruleId, label: ruleId, included: 1, excluded: 2, createdAt: '' }) as SavedRule;

function after(...actions: QualityFilterAction[]): QualityFilterState {
  return actions.reduce(qualityFilterReducer, INITIAL_QUALITY_FILTER_STATE);
}

/** Two runs, the older one selected, its decisions at the third page after an export. */
function readingOlderRun(): QualityFilterState {
  return after(
    { type: 'runsRead', runs: [run('new'), run('old')], selectNewest: false },
    { type: 'runSelected', ruleId: 'old' },
    { type: 'decisions', action: { type: 'moved', offset: 400 } },
    { type: 'exportSaid', message: 'Saved', savedPath: '/tmp/decisions.csv' },
  );
}

describe('the quality filter', () => {
  it.each<[string, QualityFilterAction, string]>([
    ['another run chosen', { type: 'runSelected', ruleId: 'new' }, 'new'],
    ['the history read after a new run', { type: 'runsRead', runs: [run('newest'), run('new'), run('old')], selectNewest: true }, 'newest'],
    ['the selected run gone from the history', { type: 'runsRead', runs: [run('new')], selectNewest: false }, 'new'],
  ])('%s: its decisions start at their first page, without the last export message', (_case, action, selected) => {
    const before = readingOlderRun();
    const next = qualityFilterReducer(before, action);
    expect(next.selectedId).toBe(selected);
    expect(next.decisions.offset).toBe(0);
    expect(next.decisions.serial).toBeGreaterThan(before.decisions.serial);
    expect(next).toMatchObject({ exportMessage: '', savedPath: '' });
  });

  it('keeps the place in the decisions when the history is read again with the run still in it', () => {
    const before = readingOlderRun();
    const next = qualityFilterReducer(before, { type: 'runsRead', runs: [run('new'), run('old')], selectNewest: false });
    expect(next.decisions).toBe(before.decisions);
    expect(next.exportMessage).toBe('Saved');
  });

  it('another view starts at its first page; the same view again changes nothing', () => {
    const before = readingOlderRun();
    expect(qualityFilterReducer(before, { type: 'viewChosen', view: 'excluded' }).decisions.offset).toBe(0);
    expect(qualityFilterReducer(before, { type: 'viewChosen', view: 'all' })).toBe(before);
  });

  it("ignores the decisions of a run that is no longer selected", () => {
    const before = readingOlderRun();
    const asked = before.decisions.serial;
    const next = qualityFilterReducer(before, { type: 'runSelected', ruleId: 'new' });
    const late = { rows: [], total: 9, offset: 400 };
    expect(qualityFilterReducer(next, { type: 'decisions', action: { type: 'pageRead', serial: asked, page: late } })).toBe(next);
  });

  it('a new run clears the last failure and unfolds its results', () => {
    const failed = after({ type: 'runStarted' }, { type: 'runFailed', sentence: 'No.' }, { type: 'runEnded' });
    expect(failed).toMatchObject({ error: 'No.', running: false });
    const summary = { included: 3, excluded: 4 } as never;
    expect(qualityFilterReducer(qualityFilterReducer(failed, { type: 'runStarted' }), { type: 'runMade', summary })).toMatchObject({
      error: '',
      running: true,
      unfolded: true,
      result: summary,
    });
  });
});
