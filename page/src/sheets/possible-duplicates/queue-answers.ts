// The answers given on the queue of possible duplicates, kept as a stack so
// that U takes back as many as were given, the latest first.

import type { PossibleDuplicate, QueuedPaper } from '../../types';

export interface GivenAnswer {
  kind: 'confirm' | 'dismiss';
  pair: PossibleDuplicate;
  /** for a confirmation: the record that stayed */
  kept?: QueuedPaper;
}

export const pairKey = (pair: { first: QueuedPaper; second: QueuedPaper }) => `${pair.first.paperId}\u0000${pair.second.paperId}`;

/** The record a confirmation keeps and the one it removes, by the reviewer's choice or else the pair's default. */
export function keptAndRemoved(pair: PossibleDuplicate, keepSecond: boolean | undefined): { kept: QueuedPaper; removed: QueuedPaper } {
  const second = keepSecond ?? pair.keep === 'second';
  return second ? { kept: pair.second, removed: pair.first } : { kept: pair.first, removed: pair.second };
}

/** What the core is asked to take an answer back, and what the card then says. */
export function undoOf(answer: GivenAnswer): { command: string; message: string } {
  if (answer.kind === 'dismiss') return { command: 'restore_possible_duplicate', message: 'The pair is back in the queue.' };
  const removed = answer.kept?.paperId === answer.pair.second.paperId ? answer.pair.first : answer.pair.second;
  return {
    command: 'restore_confirmed_duplicate',
    message: `“${removed.title}” is back in the dataset and the pair in the queue.`,
  };
}

/** The answers left once a dismissal was taken back from the list of dismissed pairs. */
export function withoutDismissal(history: GivenAnswer[], pair: PossibleDuplicate): GivenAnswer[] {
  const key = pairKey(pair);
  return history.filter((answer) => answer.kind !== 'dismiss' || pairKey(answer.pair) !== key);
}
