// The journal quality filter on the Journals sheet: the form that screens the
// whole project, the outcome of the run just made, the history of every run,
// and a browser of one run's decisions with its CSV export.

import type { ComponentChildren } from 'preact';
import { useEffect, useReducer } from 'preact/hooks';
import { call, failureSentence, saveDialog } from '../../client';
import { savedFileMessage } from '../../saved-file';
import { ShowInFolder } from '../../shell/show-in-folder';
import { MISSING, formatCount, formatDateTime } from '../../format';
// The shared table styles come first, so that this sheet's own rules win over them.
import '../shared/data-tables.css';
import './quality-filter.css';
import type { DecisionPage, DecisionRow, DecisionView, SavedRule, ScreeningSummary } from '../../types';
import { useLatestRequest } from '../shared/latest-request';
import type { PagedListAction } from '../shared/paged-list';
import { Choice, NoRows, SearchField, TableFoot } from '../shared/table-tools';
import {
  DECISIONS_AT_ONCE,
  INITIAL_QUALITY_FILTER_STATE,
  qualityFilterReducer,
  type DecisionSort,
  type QualityFilterAction,
  type QualityFilterState,
} from './quality-filter-state';
import {
  ABDC_EDITIONS,
  ABDC_GRADES,
  ABS_GRADES,
  SCOPUS_QUARTILES,
  anySwitchOn,
  buildLabel,
  buildRule,
  formProblem,
  type QualityForm,
} from './quality-rule';

const VIEWS: [DecisionView, string][] = [
  ['all', 'All'],
  ['included', 'Included'],
  ['excluded', 'Excluded'],
];

const SORTS: [DecisionSort, string][] = [
  ['source', 'Source order'],
  ['title', 'Title A–Z'],
  ['year', 'Newest first'],
  ['journal', 'Journal A–Z'],
  ['citations', 'Most cited'],
];

const DECISIONS = { one: 'decision', many: 'decisions' };

const RUN_FAILED = 'The screening could not be completed.';
const EXPORT_FAILED = 'The decisions could not be exported.';

export function QualityFilter({ projectPath }: { projectPath: string }) {
  const [state, dispatch] = useReducer(qualityFilterReducer, INITIAL_QUALITY_FILTER_STATE);
  const { form, running, error, result, unfolded, runs, selectedId } = state;
  const startRunsRequest = useLatestRequest();

  useEffect(() => {
    loadRuns(false);
  }, [projectPath]);

  async function loadRuns(selectNewest: boolean) {
    const current = startRunsRequest();
    let answer: SavedRule[];
    try {
      answer = await call<SavedRule[]>('list_screening_rules', { projectPath });
    } catch {
      answer = [];
    }
    if (current()) dispatch({ type: 'runsRead', runs: answer, selectNewest });
  }

  const change = (changes: Partial<QualityForm>) => dispatch({ type: 'formChanged', changes });
  const problem = formProblem(form);

  async function run() {
    if (problem) return;
    dispatch({ type: 'runStarted' });
    try {
      const summary = await call<ScreeningSummary>('apply_quality_screening', {
        projectPath,
        label: buildLabel(form),
        rule: buildRule(form),
      });
      dispatch({ type: 'runMade', summary });
      await loadRuns(true);
    } catch (reason) {
      dispatch({ type: 'runFailed', sentence: failureSentence(reason, RUN_FAILED) });
    } finally {
      dispatch({ type: 'runEnded' });
    }
  }

  const switchedOn = anySwitchOn(form);
  const selected = runs.find((saved) => saved.ruleId === selectedId) ?? null;
  return (
    <section class="card quality-filter" aria-label="Journal quality filter">
      <header class="quality-head">
        <h3>Journal quality filter</h3>
        <p class="card-note">Included if the journal meets any checked threshold. Every run is saved for reporting.</p>
      </header>

      <p class="filter-label">Eligibility criteria</p>
      <FilterRow name="Publication years" on={form.years} onSwitch={(years) => change({ years })}>
        <input
          class="year-input"
          inputMode="numeric"
          placeholder="from"
          aria-label="Publication years from"
          value={form.yearFrom}
          disabled={!form.years}
          onInput={(event) => change({ yearFrom: event.currentTarget.value })}
        />
        <input
          class="year-input"
          inputMode="numeric"
          placeholder="to"
          aria-label="Publication years to"
          value={form.yearTo}
          disabled={!form.years}
          onInput={(event) => change({ yearTo: event.currentTarget.value })}
        />
      </FilterRow>
      <FilterRow name="Document types" on={form.types} onSwitch={(types) => change({ types })}>
        <input
          class="wide-input"
          placeholder="Article, Review"
          aria-label="Document types"
          value={form.documentTypes}
          disabled={!form.types}
          onInput={(event) => change({ documentTypes: event.currentTarget.value })}
        />
      </FilterRow>
      <FilterRow name="Languages" on={form.languages} onSwitch={(languages) => change({ languages })}>
        <input
          class="wide-input"
          placeholder="English"
          aria-label="Languages"
          value={form.languageList}
          disabled={!form.languages}
          onInput={(event) => change({ languageList: event.currentTarget.value })}
        />
      </FilterRow>

      <p class="filter-label">Journal quality (any one qualifies)</p>
      <FilterRow name="ABDC" on={form.abdc} onSwitch={(abdc) => change({ abdc })}>
        <Choice
          label="ABDC edition"
          value={form.abdcEdition}
          disabled={!form.abdc}
          options={ABDC_EDITIONS.map((edition) => [edition, `${edition} edition`])}
          onChoose={(abdcEdition) => change({ abdcEdition })}
        />
        <Choice
          label="Lowest ABDC grade"
          value={form.abdcGrade}
          disabled={!form.abdc}
          options={ABDC_GRADES.map((grade) => [grade, `${grade} and above`])}
          onChoose={(abdcGrade) => change({ abdcGrade })}
        />
      </FilterRow>
      <FilterRow name="ABS / AJG 2024" on={form.abs} onSwitch={(abs) => change({ abs })}>
        <Choice
          label="Lowest ABS grade"
          value={form.absGrade}
          disabled={!form.abs}
          options={ABS_GRADES.map((grade) => [grade, `${grade} and above`])}
          onChoose={(absGrade) => change({ absGrade })}
        />
      </FilterRow>
      <FilterRow name="Scopus (SJR quartile)" on={form.scopus} onSwitch={(scopus) => change({ scopus })}>
        <Choice
          label="Lowest SJR quartile"
          value={form.scopusQuartile}
          disabled={!form.scopus}
          options={SCOPUS_QUARTILES.map((quartile) => [quartile, `${quartile} or better`])}
          onChoose={(scopusQuartile) => change({ scopusQuartile })}
        />
      </FilterRow>
      <FilterRow name="FT50" on={form.ft50} onSwitch={(ft50) => change({ ft50 })}>
        <span class="filter-hint">membership</span>
      </FilterRow>

      <div class="run-line">
        <button
          type="button"
          class="button primary"
          disabled={running || !switchedOn || problem !== null}
          title={switchedOn ? undefined : 'Enable at least one ranking list.'}
          onClick={run}
        >
          {running ? 'Screening…' : 'Apply filter to this project'}
        </button>
        {running && (
          <span class="working" role="status">
            <span class="working-mark" aria-hidden="true" />
            Screening every paper of the project…
          </span>
        )}
        {(problem ?? error) && (
          <span class="run-error" role="alert">
            {problem ?? error}
          </span>
        )}
      </div>

      {result && <RunOutcome result={result} />}

      {runs.length > 0 && (
        <button
          type="button"
          class="text-button results-toggle"
          aria-expanded={unfolded}
          onClick={() => dispatch({ type: 'resultsToggled' })}
        >
          {unfolded ? 'Hide results ▴' : `Review results (${runs.length} run${runs.length > 1 ? 's' : ''}) ▾`}
        </button>
      )}
      {unfolded && runs.length > 0 && (
        <>
          <History runs={runs} selectedId={selectedId} onSelect={(ruleId) => dispatch({ type: 'runSelected', ruleId })} />
          {selected && <Decisions projectPath={projectPath} run={selected} state={state} dispatch={dispatch} />}
        </>
      )}
    </section>
  );
}

interface FilterRowProps {
  name: string;
  on: boolean;
  onSwitch: (on: boolean) => void;
  children: ComponentChildren;
}

function FilterRow({ name, on, onSwitch, children }: FilterRowProps) {
  return (
    <div class={on ? 'filter-row on' : 'filter-row'}>
      <label class="filter-switch">
        <input type="checkbox" checked={on} onChange={(event) => onSwitch(event.currentTarget.checked)} />
        <span>{name}</span>
      </label>
      <div class="filter-inputs">{children}</div>
    </div>
  );
}

function RunOutcome({ result }: { result: ScreeningSummary }) {
  return (
    <div class="run-outcome" role="status">
      <p class="outcome-counts">
        <strong>{formatCount(result.included)}</strong> papers included · <strong>{formatCount(result.excluded)}</strong>{' '}
        excluded
        {result.excludedMissingJournal > 0 &&
          ` (${formatCount(result.excludedMissingJournal)} of them have no journal title and could not be assessed)`}
      </p>
      <p class="outcome-saved">
        Rule saved as “{result.label}”. Excluded papers remain in the project with their decision recorded.
      </p>
      {result.exclusionReasons.length > 0 && (
        <div class="outcome-reasons">
          <p class="filter-label">Why records were excluded</p>
          <ul>
            {result.exclusionReasons.map(([reason, count]) => (
              <li key={reason}>
                <span>{reason}</span>
                <span class="reason-count">n = {formatCount(count)}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}

interface HistoryProps {
  runs: SavedRule[];
  selectedId: string | null;
  onSelect: (ruleId: string) => void;
}

function History({ runs, selectedId, onSelect }: HistoryProps) {
  return (
    <div class="run-history">
      <p class="filter-label">Screening history — click a run to review it</p>
      <ul>
        {runs.map((saved) => (
          <li key={saved.ruleId}>
            <button
              type="button"
              class={saved.ruleId === selectedId ? 'history-run selected' : 'history-run'}
              aria-pressed={saved.ruleId === selectedId}
              onClick={() => onSelect(saved.ruleId)}
            >
              <span class="history-label">{saved.label}</span>
              <span class="history-counts">
                {formatCount(saved.included)} in / {formatCount(saved.excluded)} out
              </span>
              <span class="history-date">{formatDateTime(saved.createdAt)}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

interface DecisionsProps {
  projectPath: string;
  run: SavedRule;
  state: QualityFilterState;
  dispatch: (action: QualityFilterAction) => void;
}

function Decisions({ projectPath, run, state, dispatch }: DecisionsProps) {
  const { view, decisions, exporting, exportMessage, savedPath } = state;
  const { page, query } = decisions;
  const move = (action: PagedListAction<DecisionSort, DecisionRow>) => dispatch({ type: 'decisions', action });

  useEffect(() => {
    const { serial, sort, offset } = decisions;
    call<DecisionPage>('list_screening_decisions', {
      projectPath,
      ruleId: run.ruleId,
      decision: view,
      query,
      sort: sort === 'source' ? null : sort,
      limit: DECISIONS_AT_ONCE,
      offset,
    }).then(
      (answer) => move({ type: 'pageRead', serial, page: { ...answer, offset } }),
      () => move({ type: 'pageFailed', serial }),
    );
  }, [projectPath, run.ruleId, decisions.serial]);

  async function exportDecisions() {
    dispatch({ type: 'exportStarted' });
    try {
      const destinationPath = await saveDialog({
        defaultPath: view === 'all' ? 'screening-decisions.csv' : `screening-${view}.csv`,
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      if (destinationPath === null) return;
      const written = await call<number>('export_screening_csv', {
        projectPath,
        ruleId: run.ruleId,
        decision: view,
        destinationPath,
      });
      dispatch({
        type: 'exportSaid',
        message: savedFileMessage(`${formatCount(written)} decisions exported`, destinationPath),
        savedPath: destinationPath,
      });
    } catch (reason) {
      dispatch({ type: 'exportSaid', message: failureSentence(reason, EXPORT_FAILED), savedPath: '' });
    } finally {
      dispatch({ type: 'exportEnded' });
    }
  }

  const filtered = view !== 'all' || query.trim() !== '';
  return (
    <div class="decisions paged-list">
      <p class="decisions-title">Decisions — {run.label}</p>
      <div class="table-tools">
        <div class="view-tabs" role="tablist" aria-label="Decisions shown">
          {VIEWS.map(([value, name]) => (
            <button
              key={value}
              type="button"
              role="tab"
              aria-selected={view === value}
              class={view === value ? 'view-tab selected' : 'view-tab'}
              onClick={() => dispatch({ type: 'viewChosen', view: value })}
            >
              {name}
            </button>
          ))}
        </div>
        <SearchField
          label="Search decisions"
          placeholder="Search title, journal or author…"
          value={query}
          onSearch={(next) => move({ type: 'searched', query: next })}
        />
        <Choice
          label="Sort decisions"
          value={decisions.sort}
          options={SORTS}
          onChoose={(sort) => move({ type: 'sorted', sort })}
        />
        <button type="button" class="button secondary small" disabled={exporting} onClick={exportDecisions}>
          {exporting ? 'Exporting…' : `Export ${view} CSV`}
        </button>
      </div>
      {exportMessage && (
        <p class="export-message" role="status">
          {exportMessage}
          {savedPath && <ShowInFolder path={savedPath} />}
        </p>
      )}
      {page && (
        <>
          <div class="table-scroll decision-scroll">
            <table class="data-table decision-table">
              <thead>
                <tr>
                  <th>Decision</th>
                  <th>Title</th>
                  <th>Year</th>
                  <th>Journal</th>
                  <th>Qualified by</th>
                  <th>Reason</th>
                </tr>
              </thead>
              <tbody>
                {page.rows.map((row, index) => (
                  <DecisionLine key={index} row={row} />
                ))}
                {page.total === 0 && <NoRows columns={6}>No decisions match this view.</NoRows>}
              </tbody>
            </table>
          </div>
          <TableFoot
            rows={{ offset: page.offset, shown: page.rows.length, total: page.total, filtered }}
            noun={DECISIONS}
            paging={{ pageSize: DECISIONS_AT_ONCE, onOffset: (offset) => move({ type: 'moved', offset }) }}
          />
        </>
      )}
    </div>
  );
}

function DecisionLine({ row }: { row: DecisionRow }) {
  return (
    <tr>
      <td>
        {row.decision === 'included' ? <span class="pill verified">Included</span> : <span class="pill">Excluded</span>}
      </td>
      <td class="title-cell">
        <strong>{row.title}</strong>
        <span>{row.authors || MISSING}</span>
      </td>
      <td class="number-cell">{row.year ?? MISSING}</td>
      <td>{row.journal || MISSING}</td>
      <td>{row.qualifyingList ? `${row.qualifyingList} ${row.qualifyingGrade ?? ''}`.trim() : MISSING}</td>
      <td class="reason-cell">{row.reason}</td>
    </tr>
  );
}
