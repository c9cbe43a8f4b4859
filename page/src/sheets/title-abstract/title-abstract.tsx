// The Screening sheet: the reviewer reads one paper at a time and answers
// Include (I), Exclude (E, then 1-9 for a reason, Enter for none) or Maybe
// (M); U takes the last answer back; the left and right arrows go back
// through the papers already decided and forward again. The keys work as
// soon as the sheet shows. Beside the card: progress, the stopping estimate
// and the list of decisions.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { call, failureSentence, saveDialog } from '../../client';
import { MISSING, formatCount } from '../../format';
import { EmptySheetCard, ErrorBox } from '../../shell/card-parts';
import type { ImportPreview, ProjectCommitSummary } from '../../types';
import { markTerms } from './highlight';
import { SheetHeading } from '../shared/sheet-heading';
import { SetupPanel } from './title-abstract-setup';
import type {
  DecidedPaper,
  ExclusionReason,
  HighlightTerms,
  PaperDecision,
  PaperToScreen,
  ScreeningOrder,
  ScreeningProgress,
} from './title-abstract-types';
import './title-abstract.css';

const ORDER_WORDS: Record<string, string> = {
  relevance: 'Most likely included first: a model learns from every answer and ranks the unread papers again.',
  import: 'Import order: papers in the order they were imported.',
  random: 'Random order: a fixed shuffle of the papers.',
};
const DECISION_WORDS: Record<PaperDecision, string> = { include: 'Included', exclude: 'Excluded', maybe: 'Maybe' };

// Below the sheet: its bottom padding and the workspace's room for the sheet tabs.
const ROOM_BELOW_SHEET = 78;
const SMALLEST_BODY = 360;

/**
 * Makes the element reach down to the window's bottom edge, so that the card
 * and its buttons are on screen without scrolling the page and a long
 * abstract scrolls inside the card.
 */
function useHeightToWindowBottom(ref: { current: HTMLElement | null }) {
  useEffect(() => {
    const fit = () => {
      const element = ref.current;
      if (!element) return;
      const top = element.getBoundingClientRect().top + window.scrollY;
      element.style.height = `${Math.max(SMALLEST_BODY, window.innerHeight - top - ROOM_BELOW_SHEET)}px`;
    };
    fit();
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  });
}

interface ScreeningSheetProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
}

export function ScreeningSheet({ dataset, project }: ScreeningSheetProps) {
  if (!dataset || !project) {
    return (
      <>
        <SheetHeading eyebrow="STEP 3 · TITLE AND ABSTRACT" title="Screening" />
        <EmptySheetCard icon="overview" title="No project open">
          Import and save a project, then read and decide each paper here.
        </EmptySheetCard>
      </>
    );
  }
  return <Screening projectPath={project.projectPath} />;
}

function Screening({ projectPath }: { projectPath: string }) {
  const [order, setOrder] = useState<ScreeningOrder>('relevance');
  const [paper, setPaper] = useState<PaperToScreen | null>(null);
  // The order the next card was proposed in: relevance reads in import order until the model can rank.
  const [orderInEffect, setOrderInEffect] = useState<ScreeningOrder>('relevance');
  const [progress, setProgress] = useState<ScreeningProgress | null>(null);
  const [reasons, setReasons] = useState<ExclusionReason[]>([]);
  const [terms, setTerms] = useState<HighlightTerms>({ includeTerms: [], excludeTerms: [] });
  const [decided, setDecided] = useState<DecidedPaper[]>([]);
  // Where the card is: -1 the next paper to read, 0.. a paper already decided (0 the latest).
  const [back, setBack] = useState(-1);
  const [choosingReason, setChoosingReason] = useState(false);
  const [note, setNote] = useState('');
  const [failure, setFailure] = useState('');
  const [busy, setBusy] = useState(false);
  // An answer is in flight: see answer().
  const answering = useRef(false);
  const [filter, setFilter] = useState<'all' | PaperDecision>('all');
  const [query, setQuery] = useState('');
  const [settingUp, setSettingUp] = useState(false);
  const [saved, setSaved] = useState('');

  async function loadDecided() {
    const page = await call<{ total: number; rows: DecidedPaper[] }>('list_paper_decisions', {
      projectPath,
      decision: filter,
      query,
      limit: 200,
      offset: 0,
    });
    setDecided(page.rows);
  }

  async function showNext(nextOrder: ScreeningOrder = order) {
    const next = await call<PaperToScreen | null>('next_paper_to_screen', { projectPath, order: nextOrder });
    setPaper(next);
    setOrderInEffect(next?.order || nextOrder);
    setBack(-1);
    setNote(next?.note ?? '');
  }

  async function refresh(nextOrder: ScreeningOrder = order) {
    try {
      const [nextProgress] = await Promise.all([
        call<ScreeningProgress>('screening_progress', { projectPath }),
        showNext(nextOrder),
      ]);
      setProgress(nextProgress);
      setFailure('');
    } catch (reason) {
      setFailure(failureSentence(reason, 'The papers to screen could not be read.'));
    }
  }

  useEffect(() => {
    (async () => {
      try {
        const [listed, highlight] = await Promise.all([
          call<ExclusionReason[]>('list_exclusion_reasons', { projectPath }),
          call<HighlightTerms>('get_highlight_terms', { projectPath }),
        ]);
        setReasons(listed);
        setTerms(highlight);
        // Relevance order reads in import order until the model can rank, then ranks by itself.
        await refresh();
      } catch (reason) {
        setFailure(failureSentence(reason, 'The screening stage could not be read.'));
      }
    })();
  }, [projectPath]);

  useEffect(() => {
    loadDecided().catch(() => setDecided([]));
  }, [projectPath, filter, query, progress]);

  // One answer at a time: the mark is set before the first await, so a key
  // repeated before the next render cannot answer the same card twice. `start`
  // runs once the answer is taken on.
  async function answer(start: () => Promise<ScreeningProgress>, failed: string) {
    if (answering.current) return;
    answering.current = true;
    setBusy(true);
    try {
      const answered = await start();
      // The figures change with the next card, when the keys answer again.
      await showNext();
      setProgress(answered);
      setFailure('');
    } catch (reason) {
      setFailure(failureSentence(reason, failed));
    } finally {
      answering.current = false;
      setBusy(false);
    }
  }

  async function decide(decision: PaperDecision, reason: string | null = null) {
    if (!paper) return;
    await answer(() => {
      setChoosingReason(false);
      return call<ScreeningProgress>('decide_paper', {
        projectPath,
        paperId: paper.paperId,
        decision,
        reason,
        note: note.trim() === '' ? null : note,
      });
    }, 'The decision could not be saved.');
  }

  async function undo() {
    await answer(() => call<ScreeningProgress>('undo_paper_decision', { projectPath }), 'The decision could not be taken back.');
  }

  async function showPaper(paperId: string, position: number) {
    try {
      const shown = await call<PaperToScreen>('show_paper_to_screen', { projectPath, paperId });
      setPaper(shown);
      setBack(position);
      setNote(shown.note ?? '');
    } catch (reason) {
      setFailure(failureSentence(reason, 'The paper could not be read.'));
    }
  }

  // Back and Next walk every decision of the scope, latest first, whatever the list shows.
  async function showDecided(index: number) {
    if (index < 0) {
      await showNext();
      return;
    }
    try {
      const page = await call<{ total: number; rows: DecidedPaper[] }>('list_paper_decisions', {
        projectPath,
        decision: 'all',
        query: '',
        limit: 1,
        offset: index,
      });
      if (page.rows[0]) await showPaper(page.rows[0].paperId, index);
    } catch (reason) {
      setFailure(failureSentence(reason, 'The decisions could not be read.'));
    }
  }

  // A row of the list: its place among all decisions is known only while the list shows them all.
  function showListed(index: number) {
    const row = decided[index];
    if (row) showPaper(row.paperId, filter === 'all' && query.trim() === '' ? index : -1);
  }

  async function exportLog() {
    const destinationPath = await saveDialog({
      defaultPath: 'screening-log.csv',
      filters: [{ name: 'CSV', extensions: ['csv'] }],
    });
    if (!destinationPath) return;
    try {
      const changes = await call<number>('export_screening_log', { projectPath, destinationPath });
      setSaved(`${formatCount(changes)} decision changes saved to the screening log.`);
      setFailure('');
    } catch (reason) {
      setSaved('');
      setFailure(failureSentence(reason, 'The screening log could not be saved.'));
    }
  }

  async function changeOrder(next: ScreeningOrder) {
    setOrder(next);
    await refresh(next);
  }

  // A click on the sheet's tab leaves the focus on the tab, whose list takes
  // the arrow keys; the card takes it instead, so that every key of the sheet
  // works at once. A tab reached with the keyboard keeps it.
  const cardRef = useRef<HTMLElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  useHeightToWindowBottom(bodyRef);
  useEffect(() => {
    const focused = document.activeElement;
    const clickedTab = focused?.getAttribute('role') === 'tab' && !focused.matches(':focus-visible');
    if (clickedTab || focused === document.body) cardRef.current?.focus({ preventScroll: true });
  }, []);

  // The keys of the sheet, wherever the focus is but in a field being typed in.
  // The listener is swapped as each render is committed, before anything is
  // painted: a key pressed the moment a new card shows answers that card.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const target = event.target as HTMLElement | null;
      if (target && ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if (key.startsWith('Arrow') && target?.getAttribute('role') === 'tab') return;
      if (choosingReason) {
        if (/^[1-9]$/.test(key)) {
          const reason = reasons[Number(key) - 1];
          if (reason) {
            event.preventDefault();
            decide('exclude', reason.label);
          }
        } else if (key === 'Enter') {
          event.preventDefault();
          decide('exclude');
        } else if (key === 'Escape') {
          event.preventDefault();
          setChoosingReason(false);
        }
        return;
      }
      const actions: Record<string, () => void> = {
        i: () => decide('include'),
        e: () => paper && setChoosingReason(true),
        m: () => decide('maybe'),
        u: () => undo(),
        ArrowLeft: () => showDecided(back + 1),
        ArrowRight: () => showDecided(back - 1),
      };
      const action = actions[key];
      if (!action) return;
      event.preventDefault();
      action();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  });

  return (
    <div class="tiab">
      <SheetHeading
        eyebrow="STEP 3 · TITLE AND ABSTRACT"
        title="Screening"
        subtitle={progress?.scopeRuleId ? `Papers included by “${progress.scopeLabel}”` : 'Every paper of the dataset'}
        aside={
          <div class="tiab-heading-actions">
            <button type="button" class="button secondary small" aria-pressed={settingUp} onClick={() => setSettingUp(!settingUp)}>
              Setup
            </button>
            <button type="button" class="button secondary small" onClick={exportLog}>
              Export screening log
            </button>
          </div>
        }
      />
      {failure && <ErrorBox sentence={failure} />}
      {saved && (
        <p class="tiab-saved" role="status">
          {saved}
        </p>
      )}
      <div class="tiab-body" ref={bodyRef}>
        <section class="card tiab-card" aria-label="Paper to screen" tabIndex={-1} ref={cardRef}>
          {paper ? (
            <PaperCard paper={paper} terms={terms} />
          ) : (
            <p class="tiab-empty">Every paper in scope has a decision. Go back with ← to revisit one.</p>
          )}
          <div class="tiab-answers">
            <button type="button" class="button secondary small" aria-keyshortcuts="ArrowLeft" onClick={() => showDecided(back + 1)} disabled={back + 1 >= (progress?.screened ?? 0)}>
              Back <kbd>←</kbd>
            </button>
            <button type="button" class="button secondary small" aria-keyshortcuts="ArrowRight" onClick={() => showDecided(back - 1)} disabled={back < 0 && !paper?.decision}>
              Next <kbd>→</kbd>
            </button>
            <input
              class="tiab-note"
              type="text"
              placeholder="Note (optional)"
              aria-label="Note"
              value={note}
              onInput={(event) => setNote((event.target as HTMLInputElement).value)}
            />
            <div class="tiab-decide">
            <button type="button" class="button secondary" aria-keyshortcuts="U" disabled={busy || (progress?.undoSteps ?? 0) === 0} onClick={undo}>
              Undo <kbd>U</kbd>
            </button>
            <button type="button" class="button secondary" aria-keyshortcuts="M" disabled={busy || !paper} onClick={() => decide('maybe')}>
              Maybe <kbd>M</kbd>
            </button>
            <button type="button" class="button danger" aria-keyshortcuts="E" disabled={busy || !paper} onClick={() => setChoosingReason(true)}>
              Exclude <kbd>E</kbd>
            </button>
            <button type="button" class="button primary" aria-keyshortcuts="I" disabled={busy || !paper} onClick={() => decide('include')}>
              Include <kbd>I</kbd>
            </button>
            </div>
          </div>
          {choosingReason && (
            <div class="tiab-reasons" role="group" aria-label="Exclusion reason">
              <span>Reason:</span>
              {reasons.slice(0, 9).map((reason, at) => (
                <button key={reason.reasonId} type="button" class="button secondary small" onClick={() => decide('exclude', reason.label)}>
                  <kbd>{at + 1}</kbd> {reason.label}
                </button>
              ))}
              <button type="button" class="button secondary small" onClick={() => decide('exclude')}>
                <kbd>Enter</kbd> No reason
              </button>
            </div>
          )}
        </section>
        <aside class="tiab-side">
          <ProgressPanel progress={progress} order={order} inEffect={orderInEffect} onOrder={changeOrder} />
          {settingUp ? (
            <SetupPanel
              projectPath={projectPath}
              progress={progress}
              reasons={reasons}
              terms={terms}
              onReasons={setReasons}
              onTerms={setTerms}
              onScope={() => refresh()}
              onClose={() => setSettingUp(false)}
            />
          ) : (
            <DecisionList
              decided={decided}
              filter={filter}
              query={query}
              onFilter={setFilter}
              onQuery={setQuery}
              onShow={showListed}
            />
          )}
        </aside>
      </div>
    </div>
  );
}

function Marked({ text, terms }: { text: string; terms: HighlightTerms }) {
  return (
    <>
      {markTerms(text, terms.includeTerms, terms.excludeTerms).map((piece, at) =>
        piece.mark ? (
          <mark key={at} class={`tiab-mark ${piece.mark}`}>
            {piece.text}
          </mark>
        ) : (
          piece.text
        ),
      )}
    </>
  );
}

function PaperCard({ paper, terms }: { paper: PaperToScreen; terms: HighlightTerms }) {
  const facts = [paper.authors || MISSING, paper.year == null ? MISSING : String(paper.year), paper.journal || MISSING];
  return (
    <article class="tiab-paper">
      <div class="tiab-meta-line">
        {paper.decision && (
          <span class={`pill tiab-pill ${paper.decision}`}>
            {DECISION_WORDS[paper.decision]}
            {paper.reason ? ` · ${paper.reason}` : ''}
          </span>
        )}
        {paper.relevance != null && (
          <span class="tiab-relevance" title="Relevance the model gives this paper">
            Relevance
            <span class="tiab-bar" aria-hidden="true">
              <span style={{ width: `${Math.round(paper.relevance * 100)}%` }} />
            </span>
            {Math.round(paper.relevance * 100)} %
          </span>
        )}
      </div>
      <h2 class="tiab-title">
        <Marked text={paper.title} terms={terms} />
      </h2>
      <p class="tiab-facts">
        {facts.join(' · ')}
        {paper.journalRatings.map((rating) => (
          <span key={rating.list} class="tiab-rating">
            {rating.list === 'FT50' ? 'FT50' : `${rating.list} ${rating.value}`}
          </span>
        ))}
      </p>
      <div class="tiab-abstract" tabIndex={0} aria-label="Abstract">
        {paper.abstract ? <Marked text={paper.abstract} terms={terms} /> : <span class="tiab-missing">No abstract in the source record.</span>}
      </div>
      <p class="tiab-keywords">
        <strong>Keywords</strong> {paper.keywords || MISSING}
      </p>
      <p class="tiab-source">Source file: {paper.sourceFile}</p>
    </article>
  );
}

interface ProgressPanelProps {
  progress: ScreeningProgress | null;
  order: ScreeningOrder;
  inEffect: ScreeningOrder;
  onOrder: (order: ScreeningOrder) => void;
}

function ProgressPanel({ progress, order, inEffect, onOrder }: ProgressPanelProps) {
  return (
    <section class="card tiab-progress" aria-label="Screening progress">
      <label class="tiab-order">
        Order{' '}
        <select value={order} onChange={(event) => onOrder((event.target as HTMLSelectElement).value as ScreeningOrder)}>
          <option value="relevance">Most likely included first</option>
          <option value="import">Import order</option>
          <option value="random">Random</option>
        </select>
      </label>
      <p class="card-note">
        {ORDER_WORDS[inEffect]}
        {order === 'relevance' && inEffect !== 'relevance' && ' The model ranks once one include and one exclude exist.'}
      </p>
      {progress && (
        <dl class="tiab-figures">
          <div>
            <dt>Screened</dt>
            <dd>
              {formatCount(progress.screened)} of {formatCount(progress.total)}
            </dd>
          </div>
          <div>
            <dt>Included</dt>
            <dd>{formatCount(progress.included)}</dd>
          </div>
          <div>
            <dt>Excluded · Maybe</dt>
            <dd>
              {formatCount(progress.excluded)} · {formatCount(progress.maybe)}
            </dd>
          </div>
          <div>
            <dt>Included of the last {formatCount(progress.recent)}</dt>
            <dd>{formatCount(progress.recentIncluded)}</dd>
          </div>
          <div>
            <dt>Includes likely still unread</dt>
            <dd>at most {formatCount(progress.unreadIncludesBound)}</dd>
          </div>
        </dl>
      )}
      {progress && (
        <p class={progress.likelyDone ? 'tiab-stop likely-done' : 'tiab-stop'}>
          {progress.likelyDone
            ? 'Likely done: the includes found are probably 95 % or more of all — not certain.'
            : 'Keep reading: more includes may remain.'}{' '}
          <span class="card-note">{progress.stoppingMethod}</span>
        </p>
      )}
    </section>
  );
}

interface DecisionListProps {
  decided: DecidedPaper[];
  filter: 'all' | PaperDecision;
  query: string;
  onFilter: (filter: 'all' | PaperDecision) => void;
  onQuery: (query: string) => void;
  onShow: (index: number) => void;
}

function DecisionList({ decided, filter, query, onFilter, onQuery, onShow }: DecisionListProps) {
  return (
    <section class="card tiab-list" aria-label="Decisions">
      <div class="tiab-list-head">
        <select aria-label="Show decisions" value={filter} onChange={(event) => onFilter((event.target as HTMLSelectElement).value as 'all' | PaperDecision)}>
          <option value="all">All decisions</option>
          <option value="include">Included</option>
          <option value="exclude">Excluded</option>
          <option value="maybe">Maybe</option>
        </select>
        <input type="search" placeholder="Search decisions" aria-label="Search decisions" value={query} onInput={(event) => onQuery((event.target as HTMLInputElement).value)} />
      </div>
      <ol class="tiab-decided">
        {decided.map((row, at) => (
          <li key={row.paperId}>
            <button type="button" onClick={() => onShow(at)}>
              <span class={`tiab-dot ${row.decision}`} aria-label={DECISION_WORDS[row.decision]} />
              <span class="tiab-decided-title">{row.title}</span>
              {row.reason && <span class="tiab-decided-reason">{row.reason}</span>}
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}
