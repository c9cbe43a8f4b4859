// The Papers sheet: every record of the open project, 50 at a time, searched
// and sorted by the core; the queue of possible duplicates to confirm or keep
// apart; and the duplicates that imports removed, each beside the record kept
// in its place, with a way to put one back.

import { Fragment } from 'preact';
import { useEffect, useReducer } from 'preact/hooks';
import { call, failureSentence } from '../../client';
import { MISSING, formatCount } from '../../format';
import { EmptySheetCard } from '../../shell/card-parts';
// The shared table styles come first, so that this sheet's own rules win over them.
import '../shared/data-tables.css';
import './papers.css';
import type { ImportPreview, PaperPage, PaperPreview, ProjectCommitSummary, RecordedDuplicate } from '../../types';
import { useLatestRequest } from '../shared/latest-request';
import { PossibleDuplicatesCard, usePossibleDuplicates } from '../possible-duplicates/possible-duplicates';
import { SheetHeading } from '../shared/sheet-heading';
import { Choice, NoRows, SearchField, TableFoot } from '../shared/table-tools';
import { PAGE_SIZE, initialPapersState, papersReducer, type PaperSort, type RestoreNote } from './papers-state';

const SORTS: [PaperSort, string][] = [
  ['source', 'Source order'],
  ['year', 'Newest first'],
  ['citations', 'Most cited'],
  ['title', 'Title A–Z'],
];

const RECORDS = { one: 'record', many: 'records' };

const RESTORE_FAILED = 'The record could not be restored.';
const CONFIRMED_BY_REVIEWER = 'Confirmed by reviewer';

interface PapersSheetProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  /**
   * The queue now holds `openPairs` pairs (null: unknown), `removed` papers
   * left the dataset as duplicates (negative: came back), `byReviewer` of them
   * confirmed by a reviewer.
   */
  onDuplicatesDecided: (openPairs: number | null, removed: number, byReviewer: number) => void;
  /** the sheet was shown to review the queue: its card takes the keys at once */
  reviewQueue: boolean;
}

export function PapersSheet({ dataset, project, onDuplicatesDecided, reviewQueue }: PapersSheetProps) {
  if (!dataset || !project) return <NoDataset />;
  return (
    <Papers
      dataset={dataset}
      projectPath={project.projectPath}
      onDuplicatesDecided={onDuplicatesDecided}
      reviewQueue={reviewQueue}
    />
  );
}

function NoDataset() {
  return (
    <>
      <SheetHeading eyebrow="INSPECTED SOURCE RECORDS" title="Dataset" />
      <EmptySheetCard icon="upload" title="No dataset loaded">
        Import Scopus, Web of Science or BibTeX files — or reopen a saved project — and every record will appear here
        for inspection. Nothing is shown that was not read from your own data.
      </EmptySheetCard>
    </>
  );
}

interface PapersProps {
  dataset: ImportPreview;
  projectPath: string;
  onDuplicatesDecided: (openPairs: number | null, removed: number, byReviewer: number) => void;
  reviewQueue: boolean;
}

function Papers({ dataset, projectPath, onDuplicatesDecided, reviewQueue }: PapersProps) {
  const [state, dispatch] = useReducer(papersReducer, reviewQueue, initialPapersState);
  const { records, datasetTotal, duplicates, showDuplicates, restored, restoring, changes, showQueue } = state;
  const queue = usePossibleDuplicates(projectPath);
  const queueShown = queue.pairs.length > 0 || state.queueAnswered;
  const startTotalRequest = useLatestRequest();
  const startDuplicatesRequest = useLatestRequest();

  useEffect(() => {
    const { serial, query, sort, offset } = records;
    call<PaperPage>('list_papers', { projectPath, query, sort: sort === 'source' ? null : sort, limit: PAGE_SIZE, offset }).then(
      (answer) => dispatch({ type: 'pageRead', serial, page: { ...answer, offset } }),
      () => dispatch({ type: 'pageFailed', serial }),
    );
  }, [projectPath, records.serial]);

  useEffect(() => {
    const currentTotal = startTotalRequest();
    call<PaperPage>('list_papers', { projectPath, query: '', sort: null, limit: 0, offset: 0 }).then(
      (answer) => currentTotal() && dispatch({ type: 'totalRead', total: answer.total }),
      () => currentTotal() && dispatch({ type: 'totalRead', total: null }),
    );
    const currentDuplicates = startDuplicatesRequest();
    call<RecordedDuplicate[]>('list_import_duplicates', { projectPath }).then(
      (answer) => currentDuplicates() && dispatch({ type: 'duplicatesRead', duplicates: answer }),
      () => currentDuplicates() && dispatch({ type: 'duplicatesRead', duplicates: [] }),
    );
  }, [projectPath, changes]);

  async function restore(duplicate: RecordedDuplicate, at: number) {
    dispatch({ type: 'restoreStarted' });
    try {
      // Two imported files may share a name (every Web of Science export is savedrecs.txt): the id names the row.
      await call<number>('restore_duplicate', { projectPath, duplicateId: duplicate.id });
      dispatch({ type: 'restored', note: { at, failed: false, text: `“${duplicate.title}” is back in the dataset.` } });
      // A restored duplicate that a reviewer confirmed brings its pairs back to the queue.
      const byReviewer = duplicate.matchedOn === CONFIRMED_BY_REVIEWER ? -1 : 0;
      onDuplicatesDecided(await queue.reload(), -1, byReviewer);
    } catch (reason) {
      dispatch({ type: 'restored', note: { at, failed: true, text: failureSentence(reason, RESTORE_FAILED) } });
    } finally {
      dispatch({ type: 'restoreEnded' });
    }
  }

  const { page, query } = records;
  // Until the core answers, nothing is drawn: the sample would be laid out only to be replaced.
  const samples = records.failed ? sampleRows(dataset.papers, query) : [];
  const rows = page ? page.rows : samples;
  const filtered = query.trim() !== '';
  const subtitle = !records.failed
    ? `${formatCount(datasetTotal ?? page?.total ?? dataset.totalRecords)} records from ${dataset.fileName} — all searchable.`
    : `${formatCount(dataset.totalRecords)} records read from ${dataset.fileName}; save as a project to browse them all.`;

  return (
    <>
      <SheetHeading
        eyebrow="INSPECTED SOURCE RECORDS"
        title="Dataset"
        subtitle={subtitle}
        aside={
          <div class="papers-heading-buttons">
            {queueShown && (
              <button type="button" class="button secondary" onClick={() => dispatch({ type: 'queueToggled' })}>
                {showQueue ? 'Hide possible duplicates' : `Possible duplicates (${formatCount(queue.pairs.length)})`}
              </button>
            )}
            {duplicates.length > 0 && (
              <button type="button" class="button secondary" onClick={() => dispatch({ type: 'duplicatesToggled' })}>
                {showDuplicates ? 'Hide removed duplicates' : `Removed duplicates (${formatCount(duplicates.length)})`}
              </button>
            )}
          </div>
        }
      />
      {showQueue && queueShown && (
        <PossibleDuplicatesCard
          projectPath={projectPath}
          pairs={queue.pairs}
          takeFocus={state.queueAsked}
          reload={queue.reload}
          onAnswered={(openPairs, removed, byReviewer) => {
            dispatch({ type: 'queueAnswered', removed });
            onDuplicatesDecided(openPairs, removed, byReviewer);
          }}
        />
      )}
      {showDuplicates && duplicates.length > 0 && (
        <DuplicatesCard duplicates={duplicates} restored={restored} restoring={restoring} onRestore={restore} />
      )}
      <section class="card records-card paged-list">
        <div class="table-tools">
          <SearchField
            label="Search records"
            placeholder="Search title, author, journal, DOI…"
            value={query}
            onSearch={(next) => dispatch({ type: 'searched', query: next })}
          />
          <Choice
            label="Sort records"
            value={records.sort}
            options={SORTS}
            onChoose={(sort) => dispatch({ type: 'sorted', sort })}
          />
        </div>
        <div class="table-scroll">
          <table class="data-table records-table">
            <thead>
              <tr>
                <th>Title &amp; authors</th>
                <th>Year</th>
                <th>Journal</th>
                <th>Citations</th>
                <th>DOI</th>
                <th>Source file</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((paper, index) => (
                <RecordRow key={index} paper={paper} />
              ))}
              {page?.total === 0 && (
                <NoRows columns={6}>{filtered ? `No records match “${query.trim()}”.` : 'This project holds no records.'}</NoRows>
              )}
            </tbody>
          </table>
        </div>
        <TableFoot
          rows={
            page
              ? { offset: page.offset, shown: page.rows.length, total: page.total, filtered }
              : records.failed
                ? { offset: 0, shown: samples.length, total: samples.length, filtered }
                : null
          }
          noun={RECORDS}
          paging={page ? { pageSize: PAGE_SIZE, onOffset: (offset) => dispatch({ type: 'moved', offset }) } : undefined}
        />
      </section>
    </>
  );
}

// When the core cannot read a page, the table shows the dataset's own sample.
function sampleRows(papers: PaperPreview[], search: string): PaperPreview[] {
  const needle = search.toLowerCase();
  return papers.filter((paper) => [paper.title, paper.authors, paper.journal].join(' ').toLowerCase().includes(needle));
}

function RecordRow({ paper }: { paper: PaperPreview }) {
  return (
    <tr>
      <td class="title-cell">
        <strong>{paper.title || 'Title needs review'}</strong>
        <span>{paper.authors || 'No authors recognized'}</span>
      </td>
      <td class="number-cell">{paper.year ?? MISSING}</td>
      <td>{paper.journal || MISSING}</td>
      <td class="number-cell">{formatCount(paper.citations)}</td>
      <td>{paper.doi ? <span class="pill verified">DOI present</span> : <span class="pill">No DOI</span>}</td>
      <td class="source-file-cell">{paper.sourceFile || MISSING}</td>
    </tr>
  );
}

interface DuplicatesCardProps {
  duplicates: RecordedDuplicate[];
  restored: RestoreNote | null;
  restoring: boolean;
  onRestore: (duplicate: RecordedDuplicate, at: number) => void;
}

// The note of a restore takes the place of the row it restored (or stands beside the row it could not restore).
function RestoreLine({ note }: { note: RestoreNote }) {
  return (
    <li class={note.failed ? 'duplicates-message failed' : 'duplicates-message'} role="status">
      {note.text}
    </li>
  );
}

function DuplicatesCard({ duplicates, restored, restoring, onRestore }: DuplicatesCardProps) {
  return (
    <section class="card duplicates-card" aria-label="Removed duplicates">
      <h3>
        Duplicates removed during import — each shown with the record kept in its place. Disagree with one? Restore it.
      </h3>
      <ul class="duplicate-pairs">
        {duplicates.map((duplicate, at) => (
          <Fragment key={duplicate.id}>
          {restored?.at === at && <RestoreLine note={restored} />}
          <li class="duplicate-pair">
            <div class="duplicate-side">
              <span class="pill verified">Kept</span>
              <div class="duplicate-lines">
                <strong>{duplicate.keptTitle ?? duplicate.title}</strong>
                <span>{duplicate.keptFile ?? MISSING}</span>
              </div>
            </div>
            <div class="duplicate-side">
              <span class="pill">Removed</span>
              <div class="duplicate-lines">
                <strong>{duplicate.title}</strong>
                <span>
                  {duplicate.fileName} · row {duplicate.sourceRow} · {duplicate.year ?? MISSING} ·{' '}
                  {duplicate.doi || 'no DOI'} · {duplicate.matchedOn}
                </span>
              </div>
            </div>
            <button
              type="button"
              class="button secondary small"
              title="Not a duplicate? Add this record back into the dataset."
              disabled={restoring}
              onClick={() => onRestore(duplicate, at)}
            >
              Not a duplicate — restore
            </button>
          </li>
          </Fragment>
        ))}
        {restored !== null && restored.at >= duplicates.length && <RestoreLine note={restored} />}
      </ul>
    </section>
  );
}
