// The queue of possible duplicates on the Papers sheet: one pair at a time,
// the two records side by side with their differences marked, the reasons
// and the score, and the two answers. Keys: arrows move between pairs, C
// confirms (keeping the record chosen above its column, by default the one
// with a DOI, then the fuller one), N keeps the records apart, U takes the
// answers back one by one; the pairs kept apart are listed with a way back.

import { useEffect, useRef, useState } from 'preact/hooks';
import { call, failureSentence } from '../../client';
import { MISSING, formatCount } from '../../format';
import type { PossibleDuplicate, QueuedPaper } from '../../types';
import { useLatestRequest } from '../shared/latest-request';
import { markWords, sameValue, type TextPiece } from './pair-differences';
import { keptAndRemoved, pairKey, undoOf, withoutDismissal, type GivenAnswer } from './queue-answers';
import './possible-duplicates.css';

const CONFIRM_FAILED = 'The duplicate could not be confirmed.';
const DISMISS_FAILED = 'The pair could not be dismissed.';
const UNDO_FAILED = 'The answer could not be taken back.';

/**
 * The pairs of the project that the command lists (open ones best first, or
 * dismissed ones latest first); a failure reads as none. `reload` reads them
 * again and resolves to their number, or null when they could not be read.
 */
function usePairs(projectPath: string, command: string) {
  const [pairs, setPairs] = useState<PossibleDuplicate[]>([]);
  const startRequest = useLatestRequest();
  const load = async (): Promise<number | null> => {
    const current = startRequest();
    try {
      const answer = await call<PossibleDuplicate[]>(command, { projectPath });
      if (current()) setPairs(answer);
      return answer.length;
    } catch {
      if (current()) setPairs([]);
      return null;
    }
  };
  useEffect(() => {
    load();
  }, [projectPath]);
  return { pairs, reload: load };
}

export const usePossibleDuplicates = (projectPath: string) => usePairs(projectPath, 'list_possible_duplicates');

interface PossibleDuplicatesCardProps {
  projectPath: string;
  pairs: PossibleDuplicate[];
  /** moves focus into the card when it appears, for a user who asked for it */
  takeFocus: boolean;
  /** reads the queue again after an answer; resolves to the number of open pairs, or null when they could not be read */
  reload: () => Promise<number | null>;
  /**
   * A paper left the dataset (removed 1), came back (-1), or the queue changed
   * only (0); `byReviewer` counts the same for papers a reviewer confirmed.
   */
  onAnswered: (openPairs: number | null, removed: number, byReviewer: number) => void;
}

type Answer = 'confirm' | 'dismiss' | 'undo';

export function PossibleDuplicatesCard({ projectPath, pairs, takeFocus, reload, onAnswered }: PossibleDuplicatesCardProps) {
  const [index, setIndex] = useState(0);
  const [message, setMessage] = useState('');
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  // Every answer given, the latest last: U takes them back one by one.
  const [history, setHistory] = useState<GivenAnswer[]>([]);
  // The record the reviewer chose to keep, by pair; a pair not here keeps its default.
  const [keepSecond, setKeepSecond] = useState<Record<string, boolean>>({});
  const dismissed = usePairs(projectPath, 'list_dismissed_duplicates');
  // After an undo the pair is the one shown again, wherever it now stands.
  const wanted = useRef<string | null>(null);
  const card = useRef<HTMLElement>(null);

  useEffect(() => {
    if (takeFocus) card.current?.focus();
  }, []);

  useEffect(() => {
    if (wanted.current === null) return;
    const found = pairs.findIndex((pair) => pairKey(pair) === wanted.current);
    wanted.current = null;
    if (found >= 0) setIndex(found);
  }, [pairs]);

  const at = Math.min(index, Math.max(0, pairs.length - 1));
  const pair = pairs[at] ?? null;
  const last = history.at(-1) ?? null;

  function move(step: number) {
    if (pairs.length === 0) return;
    setIndex(Math.min(pairs.length - 1, Math.max(0, at + step)));
  }

  // Gives the answer in the core; resolves to the pairs still open (null: not known), the papers that left and what to say.
  async function give(kind: Answer, target: PossibleDuplicate): Promise<[number | null, number, string]> {
    const args = { projectPath, firstPaperId: target.first.paperId, secondPaperId: target.second.paperId };
    if (kind === 'confirm') {
      const { kept, removed } = keptAndRemoved(target, keepSecond[pairKey(target)]);
      const openPairs = await call<number>('confirm_duplicate', { ...args, keepPaperId: kept.paperId });
      setHistory((given) => [...given, { kind, pair: target, kept }]);
      return [openPairs, 1, `“${removed.title}” moved to the removed duplicates.`];
    }
    if (kind === 'dismiss') {
      const openPairs = await call<number>('dismiss_possible_duplicate', args);
      setHistory((given) => [...given, { kind, pair: target }]);
      return [openPairs, 0, 'Kept apart: the pair will not be suggested again.'];
    }
    const answer = history[history.length - 1];
    // Taking a confirmation back restores the paper from the ledger; its pairs come back with it.
    const { command, message: said } = undoOf(answer);
    await call<number>(command, args);
    setHistory((given) => given.slice(0, -1));
    wanted.current = pairKey(target);
    return [null, answer.kind === 'confirm' ? -1 : 0, said];
  }

  async function answer(kind: Answer) {
    if (busy) return;
    const target = kind === 'undo' ? last?.pair : pair;
    if (!target) return;
    setBusy(true);
    try {
      const [openPairs, removed, said] = await give(kind, target);
      setFailed(false);
      // The answered pair leaves the list, so the same place now shows the next one.
      const listed = await reload();
      dismissed.reload();
      onAnswered(openPairs ?? listed, removed, removed);
      // Said once the card takes the next key: a key pressed while it is busy would be lost.
      setMessage(said);
    } catch (reason) {
      setFailed(true);
      const fallback = kind === 'confirm' ? CONFIRM_FAILED : kind === 'dismiss' ? DISMISS_FAILED : UNDO_FAILED;
      setMessage(failureSentence(reason, fallback));
    } finally {
      setBusy(false);
      card.current?.focus();
    }
  }

  async function takeBack(target: PossibleDuplicate) {
    if (busy) return;
    setBusy(true);
    try {
      await call<number>('restore_possible_duplicate', {
        projectPath,
        firstPaperId: target.first.paperId,
        secondPaperId: target.second.paperId,
      });
      setHistory((given) => withoutDismissal(given, target));
      wanted.current = pairKey(target);
      setFailed(false);
      setMessage('The pair is back in the queue.');
      const listed = await reload();
      dismissed.reload();
      onAnswered(listed, 0, 0);
    } catch (reason) {
      setFailed(true);
      setMessage(failureSentence(reason, UNDO_FAILED));
    } finally {
      setBusy(false);
    }
  }

  function onKeyDown(event: KeyboardEvent) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    // The arrows of the keep choice move between its two records, not between pairs.
    if (event.target instanceof HTMLInputElement) return;
    const keys: Record<string, () => void> = {
      ArrowLeft: () => move(-1),
      ArrowUp: () => move(-1),
      ArrowRight: () => move(1),
      ArrowDown: () => move(1),
      c: () => answer('confirm'),
      n: () => answer('dismiss'),
      u: () => answer('undo'),
    };
    const action = keys[event.key.length === 1 ? event.key.toLowerCase() : event.key];
    if (!action) return;
    event.preventDefault();
    action();
  }

  const chosenSecond = pair ? keptAndRemoved(pair, keepSecond[pairKey(pair)]).kept === pair.second : false;
  return (
    <section
      ref={card}
      class="card queue-card"
      aria-label="Possible duplicates"
      aria-keyshortcuts="ArrowLeft ArrowRight C N U"
      tabIndex={0}
      onKeyDown={onKeyDown}
    >
      <header class="queue-head">
        <div>
          <h3>Possible duplicates</h3>
          <p class="card-note">Records the automatic rule did not merge but that look like the same work.</p>
        </div>
        <div class="queue-moves">
          <span class="queue-position" aria-live="polite">
            {pair ? `Pair ${formatCount(at + 1)} of ${formatCount(pairs.length)}` : 'Queue empty'}
          </span>
          <button
            type="button"
            class="button secondary small"
            aria-keyshortcuts="ArrowLeft"
            disabled={at === 0 || !pair}
            onClick={() => move(-1)}
          >
            Previous <kbd>←</kbd>
          </button>
          <button
            type="button"
            class="button secondary small"
            aria-keyshortcuts="ArrowRight"
            disabled={at + 1 >= pairs.length}
            onClick={() => move(1)}
          >
            Next <kbd>→</kbd>
          </button>
        </div>
      </header>
      <div class="queue-answer">
        {pair ? <Reasons pair={pair} /> : <p class="queue-empty">No possible duplicates left to review.</p>}
        {last && (
          <button
            type="button"
            class="button secondary"
            aria-keyshortcuts="U"
            title={history.length > 1 ? `${history.length} answers can be taken back, the latest first` : undefined}
            disabled={busy}
            onClick={() => answer('undo')}
          >
            Undo <kbd>U</kbd>
          </button>
        )}
        <button
          type="button"
          class="button secondary"
          aria-keyshortcuts="N"
          disabled={busy || !pair}
          onClick={() => answer('dismiss')}
        >
          Not a duplicate <kbd>N</kbd>
        </button>
        <button
          type="button"
          class="button primary"
          aria-keyshortcuts="C"
          disabled={busy || !pair}
          onClick={() => answer('confirm')}
        >
          Confirm duplicate <kbd>C</kbd>
        </button>
      </div>
      <p class={failed ? 'queue-message failed' : 'queue-message'} role="status">
        {message}
      </p>
      {pair && (
        <Comparison
          pair={pair}
          keepSecond={chosenSecond}
          onKeep={(second) => setKeepSecond((chosen) => ({ ...chosen, [pairKey(pair)]: second }))}
        />
      )}
      {dismissed.pairs.length > 0 && <DismissedPairs pairs={dismissed.pairs} busy={busy} onTakeBack={takeBack} />}
    </section>
  );
}

// Every pair kept apart, with a way to put it back in the queue.
function DismissedPairs({ pairs, busy, onTakeBack }: { pairs: PossibleDuplicate[]; busy: boolean; onTakeBack: (pair: PossibleDuplicate) => void }) {
  return (
    <details class="queue-dismissed">
      <summary>Dismissed pairs ({formatCount(pairs.length)})</summary>
      <ul>
        {pairs.map((pair) => (
          <li key={pairKey(pair)}>
            <span class="queue-dismissed-titles">
              <strong>{pair.first.title}</strong>
              <span>{pair.second.title}</span>
            </span>
            <button type="button" class="button secondary small" disabled={busy} onClick={() => onTakeBack(pair)}>
              Take back
            </button>
          </li>
        ))}
      </ul>
    </details>
  );
}

function Reasons({ pair }: { pair: PossibleDuplicate }) {
  return (
    <p class="queue-reasons">
      <span class={pair.likely ? 'pill verified' : 'pill'}>{pair.likely ? 'Likely duplicate' : 'Possible duplicate'}</span>
      <span>{pair.reasons}</span>
      <span class="queue-score">Score {pair.score}</span>
    </p>
  );
}

interface ComparisonProps {
  pair: PossibleDuplicate;
  /** whether a confirmation keeps the later record */
  keepSecond: boolean;
  onKeep: (second: boolean) => void;
}

// The two records side by side, what differs marked, and which one a confirmation keeps.
function Comparison({ pair, keepSecond, onKeep }: ComparisonProps) {
  const { first, second } = pair;
  const place = (paper: QueuedPaper) => `${paper.fileName} · row ${paper.sourceRow}`;
  const heading = (second: boolean) => (
    <th scope="col">
      <label class="queue-keep">
        <input type="radio" name="queue-keep" checked={keepSecond === second} onChange={() => onKeep(second)} />
        {second ? 'Later record' : 'Earlier record'} — {keepSecond === second ? 'kept' : 'removed if confirmed'}
      </label>
    </th>
  );
  return (
    <table class="queue-compare">
      <thead>
        <tr>
          <th scope="col" aria-label="Field" />
          {heading(false)}
          {heading(true)}
        </tr>
      </thead>
      <tbody>
        <WordsRow label="Title" a={first.title} b={second.title} strong />
        <WordsRow label="Authors" a={first.authors} b={second.authors} initials />
        <ValueRow label="Year" a={first.year == null ? '' : String(first.year)} b={second.year == null ? '' : String(second.year)} />
        <ValueRow label="Journal" a={first.journal} b={second.journal} same={sameValue(first.journal, second.journal)} />
        <ValueRow label="DOI" a={first.doi} b={second.doi} />
        <tr class="queue-place">
          <th scope="row">Source</th>
          <td>{place(first)}</td>
          <td>{place(second)}</td>
        </tr>
      </tbody>
    </table>
  );
}

function Pieces({ pieces }: { pieces: TextPiece[] }) {
  return (
    <>
      {pieces.map((piece, at) => (piece.differs ? <mark key={at}>{piece.text}</mark> : piece.text))}
    </>
  );
}

interface WordsRowProps {
  label: string;
  a: string;
  b: string;
  strong?: boolean;
  /** an author list, whose initials and given names are not differences */
  initials?: boolean;
}

function WordsRow({ label, a, b, strong = false, initials = false }: WordsRowProps) {
  const cell = (text: string, other: string) => {
    if (text === '') return <span class="queue-missing">{MISSING}</span>;
    const pieces = <Pieces pieces={markWords(text, other, initials)} />;
    return strong ? <strong>{pieces}</strong> : pieces;
  };
  return (
    <tr>
      <th scope="row">{label}</th>
      <td>{cell(a, b)}</td>
      <td>{cell(b, a)}</td>
    </tr>
  );
}

// A value compared whole: both marked when they differ, and a value the other record lacks marked alone.
function ValueRow({ label, a, b, same }: { label: string; a: string; b: string; same?: boolean }) {
  const differs = !(same ?? a.toLowerCase() === b.toLowerCase());
  const cell = (text: string) =>
    text === '' ? <span class="queue-missing">{MISSING}</span> : differs ? <mark>{text}</mark> : text;
  return (
    <tr>
      <th scope="row">{label}</th>
      <td>{cell(a)}</td>
      <td>{cell(b)}</td>
    </tr>
  );
}
