// The queue of possible duplicates on the Papers sheet: one pair at a time,
// the two records side by side with their differences marked, the reasons
// and the score, and the two answers. Keys: arrows move between pairs, C
// confirms, N keeps the records apart, U takes a dismissal back.

import { useEffect, useRef, useState } from 'preact/hooks';
import { call, failureSentence } from '../client';
import { MISSING, formatCount } from '../format';
import type { PossibleDuplicate, QueuedPaper } from '../types';
import { useLatestRequest } from './latest-request';
import { markWords, sameValue, type TextPiece } from './pair-differences';
import './possible-duplicates.css';

const CONFIRM_FAILED = 'The duplicate could not be confirmed.';
const DISMISS_FAILED = 'The pair could not be dismissed.';
const UNDO_FAILED = 'The dismissal could not be taken back.';

const pairKey = (pair: { first: QueuedPaper; second: QueuedPaper }) => `${pair.first.paperId}\u0000${pair.second.paperId}`;

/**
 * The open pairs of the project, best first; a failure reads as none. `reload`
 * reads them again and resolves to their number, or null when they could not be read.
 */
export function usePossibleDuplicates(projectPath: string) {
  const [pairs, setPairs] = useState<PossibleDuplicate[]>([]);
  const startRequest = useLatestRequest();
  const load = async (): Promise<number | null> => {
    const current = startRequest();
    try {
      const answer = await call<PossibleDuplicate[]>('list_possible_duplicates', { projectPath });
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

interface PossibleDuplicatesCardProps {
  projectPath: string;
  pairs: PossibleDuplicate[];
  /** moves focus into the card when it appears, for a user who asked for it */
  takeFocus: boolean;
  /** reads the queue again after an answer */
  reload: () => Promise<unknown>;
  /** a paper left the dataset (removed 1) or the queue changed only (removed 0) */
  onAnswered: (openPairs: number, removed: number) => void;
}

type Answer = 'confirm' | 'dismiss' | 'undo';

export function PossibleDuplicatesCard({ projectPath, pairs, takeFocus, reload, onAnswered }: PossibleDuplicatesCardProps) {
  const [index, setIndex] = useState(0);
  const [message, setMessage] = useState('');
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  // The pair last dismissed, which U (or the Undo button) puts back.
  const [dismissed, setDismissed] = useState<PossibleDuplicate | null>(null);
  // After an undo the reopened pair is the one shown, wherever it now stands.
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

  function move(step: number) {
    if (pairs.length === 0) return;
    setIndex(Math.min(pairs.length - 1, Math.max(0, at + step)));
  }

  async function answer(kind: Answer) {
    if (busy) return;
    const target = kind === 'undo' ? dismissed : pair;
    if (!target) return;
    setBusy(true);
    const args = { projectPath, firstPaperId: target.first.paperId, secondPaperId: target.second.paperId };
    try {
      // Each answer is the number of pairs still open.
      let openPairs: number;
      if (kind === 'confirm') {
        openPairs = await call<number>('confirm_duplicate', args);
        setDismissed(null);
        setMessage(`“${target.second.title}” moved to the removed duplicates. Restore it there if you change your mind.`);
      } else if (kind === 'dismiss') {
        openPairs = await call<number>('dismiss_possible_duplicate', args);
        setDismissed(target);
        setMessage(`Kept apart: the pair will not be suggested again.`);
      } else {
        openPairs = await call<number>('restore_possible_duplicate', args);
        setDismissed(null);
        wanted.current = pairKey(target);
        setMessage('The pair is back in the queue.');
      }
      setFailed(false);
      // The answered pair leaves the list, so the same place now shows the next one.
      onAnswered(openPairs, kind === 'confirm' ? 1 : 0);
      await reload();
    } catch (reason) {
      setFailed(true);
      const fallback = kind === 'confirm' ? CONFIRM_FAILED : kind === 'dismiss' ? DISMISS_FAILED : UNDO_FAILED;
      setMessage(failureSentence(reason, fallback));
    } finally {
      setBusy(false);
      card.current?.focus();
    }
  }

  function onKeyDown(event: KeyboardEvent) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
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
        {dismissed && (
          <button type="button" class="button secondary" aria-keyshortcuts="U" disabled={busy} onClick={() => answer('undo')}>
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
      {pair && <Comparison pair={pair} />}
    </section>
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

// The two records side by side, what differs marked.
function Comparison({ pair }: { pair: PossibleDuplicate }) {
  const { first, second } = pair;
  const place = (paper: QueuedPaper) => `${paper.fileName} · row ${paper.sourceRow}`;
  return (
    <table class="queue-compare">
      <thead>
        <tr>
          <th scope="col" aria-label="Field" />
          <th scope="col">Earlier record — kept</th>
          <th scope="col">Later record — removed if confirmed</th>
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
