import { describe, expect, it } from 'vitest';
import type { PossibleDuplicate, QueuedPaper } from '../../types';
import { keptAndRemoved, undoOf, withoutDismissal, type GivenAnswer } from './queue-answers';

const paper = (paperId: string, title: string) => ({ paperId, title }) as QueuedPaper;
const pair = (first: string, second: string, keep: 'first' | 'second' = 'first') =>
  ({ first: paper(first, `Title ${first}`), second: paper(second, `Title ${second}`), keep }) as PossibleDuplicate;

describe('queue answers', () => {
  it.each([
    ['the default: first', pair('a', 'b'), undefined, 'a'],
    ['the default: second (it has the DOI)', pair('a', 'b', 'second'), undefined, 'b'],
    ['the reviewer keeps the second', pair('a', 'b'), true, 'b'],
    ['the reviewer keeps the first', pair('a', 'b', 'second'), false, 'a'],
  ] as const)('keeps the chosen record: %s', (_, given, keepSecond, kept) => {
    const chosen = keptAndRemoved(given, keepSecond);
    expect(chosen.kept.paperId).toBe(kept);
    expect(chosen.removed.paperId).toBe(kept === 'a' ? 'b' : 'a');
  });

  it('takes a confirmation back by naming the record that left, whichever it was', () => {
    const given = pair('a', 'b');
    expect(undoOf({ kind: 'confirm', pair: given, kept: given.second }).message).toBe(
      '“Title a” is back in the dataset and the pair in the queue.',
    );
    expect(undoOf({ kind: 'confirm', pair: given, kept: given.first }).command).toBe('restore_confirmed_duplicate');
    expect(undoOf({ kind: 'dismiss', pair: given })).toEqual({ command: 'restore_possible_duplicate', message: 'The pair is back in the queue.' });
  });

  it('forgets a dismissal taken back from the list, and nothing else', () => {
    const [ab, cd] = [pair('a', 'b'), pair('c', 'd')];
    const history: GivenAnswer[] = [
      { kind: 'dismiss', pair: ab },
      { kind: 'confirm', pair: cd, kept: cd.first },
      { kind: 'dismiss', pair: cd },
    ];
    expect(withoutDismissal(history, cd)).toEqual(history.slice(0, 2));
  });
});
