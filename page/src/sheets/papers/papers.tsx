// The Papers sheet: every record of the open project, 50 at a time, searched
// and sorted by the core; the queue of possible duplicates to confirm or keep
// apart; and the duplicates that imports removed, each beside the record kept
// in its place, with a way to put one back.

import { Fragment } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { call, failureSentence } from '../../client';
import { MISSING, formatCount } from '../../format';
import { EmptySheetCard } from '../../shell/card-parts';
import { Icon } from '../../shell/icons';
import '../shared/data-tables.css';
import './papers.css';
import type { ImportPreview, PaperPage, PaperPreview, ProjectCommitSummary, RecordedDuplicate } from '../../types';
import { useLatestRequest } from '../shared/latest-request';
import { Pager } from '../shared/pager';
import { PossibleDuplicatesCard, usePossibleDuplicates } from '../possible-duplicates/possible-duplicates';
import { SheetHeading } from '../shared/sheet-heading';

export const PAGE_SIZE = 50;

type PaperSort = 'source' | 'year' | 'citations' | 'title';

const SORTS: [PaperSort, string][] = [
  ['source', 'Source order'],
  ['year', 'Newest first'],
  ['citations', 'Most cited'],
  ['title', 'Title A–Z'],
];

const RESTORE_FAILED = 'The record could not be restored.';
const CONFIRMED_BY_REVIEWER = 'Confirmed by reviewer';

/** What a restore said, and the place in the list of the row it restored. */
interface RestoreNote {
  at: number;
  failed: boolean;
  text: string;
}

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
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<PaperSort>('source');
  const [offset, setOffset] = useState(0);
  // The page shown and the offset it was read at: the footer counts from the
  // rows on screen, not from a page still being read.
  const [page, setPage] = useState<(PaperPage & { offset: number }) | null>(null);
  // Every record of the project, whatever the search: it grows with a restore.
  const [datasetTotal, setDatasetTotal] = useState<number | null>(null);
  const [duplicates, setDuplicates] = useState<RecordedDuplicate[]>([]);
  const [showDuplicates, setShowDuplicates] = useState(false);
  // What the last restore said, shown where the restored row was.
  const [restored, setRestored] = useState<RestoreNote | null>(null);
  const [restoring, setRestoring] = useState(false);
  // Bumped after a restore or a confirmed duplicate so that the shown page and the counts are read again.
  const [changes, setChanges] = useState(0);
  // The queue is pending work, so it is shown from the start; the button hides it.
  const [showQueue, setShowQueue] = useState(true);
  const [queueAsked, setQueueAsked] = useState(reviewQueue);
  // Once a pair is answered the card stays, even with the queue empty, so the last answer can be undone.
  const [queueAnswered, setQueueAnswered] = useState(false);
  const queue = usePossibleDuplicates(projectPath);
  const queueShown = queue.pairs.length > 0 || queueAnswered;
  const startPageRequest = useLatestRequest();
  const startTotalRequest = useLatestRequest();
  const startDuplicatesRequest = useLatestRequest();

  useEffect(() => {
    const current = startPageRequest();
    call<PaperPage>('list_papers', {
      projectPath,
      query: search,
      sort: sort === 'source' ? null : sort,
      limit: PAGE_SIZE,
      offset,
    }).then(
      (answer) => current() && setPage({ ...answer, offset }),
      () => current() && setPage(null),
    );
  }, [projectPath, search, sort, offset, changes]);

  useEffect(() => {
    const current = startTotalRequest();
    call<PaperPage>('list_papers', { projectPath, query: '', sort: null, limit: 0, offset: 0 }).then(
      (answer) => current() && setDatasetTotal(answer.total),
      () => current() && setDatasetTotal(null),
    );
    loadDuplicates();
  }, [projectPath, changes]);

  function loadDuplicates() {
    const current = startDuplicatesRequest();
    call<RecordedDuplicate[]>('list_import_duplicates', { projectPath }).then(
      (answer) => current() && setDuplicates(answer),
      () => current() && setDuplicates([]),
    );
  }

  async function restore(duplicate: RecordedDuplicate, at: number) {
    setRestoring(true);
    try {
      // Two imported files may share a name (every Web of Science export is savedrecs.txt): the id names the row.
      await call<number>('restore_duplicate', { projectPath, duplicateId: duplicate.id });
      setRestored({ at, failed: false, text: `“${duplicate.title}” is back in the dataset.` });
      setChanges((count) => count + 1);
      // A restored duplicate that a reviewer confirmed brings its pairs back to the queue.
      const byReviewer = duplicate.matchedOn === CONFIRMED_BY_REVIEWER ? -1 : 0;
      onDuplicatesDecided(await queue.reload(), -1, byReviewer);
    } catch (reason) {
      setRestored({ at, failed: true, text: failureSentence(reason, RESTORE_FAILED) });
    } finally {
      setRestoring(false);
    }
  }

  const samples = page ? [] : sampleRows(dataset.papers, search);
  const subtitle = page
    ? `${formatCount(datasetTotal ?? page.total)} records from ${dataset.fileName} — all searchable.`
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
              <button
                type="button"
                class="button secondary"
                onClick={() => {
                  setShowQueue(!showQueue);
                  setQueueAsked(true);
                }}
              >
                {showQueue ? 'Hide possible duplicates' : `Possible duplicates (${formatCount(queue.pairs.length)})`}
              </button>
            )}
            {duplicates.length > 0 && (
              <button type="button" class="button secondary" onClick={() => setShowDuplicates(!showDuplicates)}>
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
          takeFocus={queueAsked}
          reload={queue.reload}
          onAnswered={(openPairs, removed, byReviewer) => {
            setQueueAnswered(true);
            if (removed !== 0) setChanges((count) => count + 1);
            onDuplicatesDecided(openPairs, removed, byReviewer);
          }}
        />
      )}
      {showDuplicates && duplicates.length > 0 && (
        <DuplicatesCard duplicates={duplicates} restored={restored} restoring={restoring} onRestore={restore} />
      )}
      <section class="card records-card">
        <div class="table-tools">
          <label class="search-field">
            <Icon name="search" size={16} />
            <input
              type="search"
              placeholder="Search title, author, journal, DOI…"
              aria-label="Search records"
              value={search}
              onInput={(event) => {
                setSearch(event.currentTarget.value);
                setOffset(0);
              }}
            />
          </label>
          <select aria-label="Sort records" value={sort} onChange={(event) => setSort(event.currentTarget.value as PaperSort)}>
            {SORTS.map(([value, name]) => (
              <option key={value} value={value}>
                {name}
              </option>
            ))}
          </select>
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
              {(page ? page.rows : samples).map((paper, index) => (
                <RecordRow key={index} paper={paper} />
              ))}
            </tbody>
          </table>
        </div>
        <footer class="table-foot">
          <span>
            {page
              ? `Showing ${formatCount(page.rows.length === 0 ? 0 : page.offset + 1)}–${formatCount(page.offset + page.rows.length)} of ${formatCount(page.total)} records`
              : `Showing ${formatCount(samples.length)} records`}
          </span>
          {page && page.total > PAGE_SIZE && (
            <Pager
              offset={offset}
              total={page.total}
              pageSize={PAGE_SIZE}
              onOffset={setOffset}
            />
          )}
        </footer>
      </section>
    </>
  );
}

// Without a page from the core the table shows the dataset's own sample.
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
