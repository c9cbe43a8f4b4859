// The Journals sheet: every journal of the open dataset with its ratings from
// the bundled lists and how it was identified, the title-matching level, and
// the quality filter that screens the project.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call } from '../../client';
import { MISSING, formatCount } from '../../format';
import { EmptySheetCard } from '../../shell/card-parts';
import { Icon } from '../../shell/icons';
// The shared table styles come first, so that this sheet's own rules win over them.
import '../shared/data-tables.css';
import './journals.css';
import type { ImportPreview, JournalMatchPreview, ProjectCommitSummary } from '../../types';
import { journalKey, journalRows, prepareTitleOrder, type JournalFilter, type JournalSort } from './journal-rows';
import { QualityFilter } from '../quality-filter/quality-filter';
import { SheetHeading } from '../shared/sheet-heading';
import { Choice, NoRows, SearchField, TableFoot } from '../shared/table-tools';

const LEVELS = [
  { level: 0, entry: 'Exact only', hint: 'Titles must match character for character once punctuation is removed.' },
  {
    level: 1,
    entry: 'Standard — “&” = “and”, ignore “The”',
    hint: 'Typographic differences are ignored. Recommended for most datasets.',
  },
  {
    level: 2,
    entry: 'Extended — also ignore text after “:” (e.g. “… : JDBP”)',
    hint: 'Also matches PubMed-style titles carrying an abbreviation after a colon.',
  },
];

const FILTERS: [JournalFilter, string][] = [
  ['all', 'All journals'],
  ['verified', 'Verified only'],
  ['unmatched', 'Not listed only'],
  ['abdc', 'In ABDC'],
  ['abs', 'In ABS/AJG'],
  ['ft50', 'In FT50'],
];

const SORTS: [JournalSort, string][] = [
  ['papers', 'Most papers'],
  ['name', 'Journal A–Z'],
  ['abdc', 'Best ABDC grade'],
  ['sjr', 'Highest SJR 2024'],
];

const JOURNALS = { one: 'journal', many: 'journals' };

// A long list is drawn a slice at a time, the next slice once the end of the
// drawn rows scrolls into view, so that typing and sorting stay quick.
const ROWS_AT_ONCE = 50;

interface JournalsSheetProps {
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  /** opens the project again, so that its journals are matched at the new level */
  onReopen: () => void;
}

export function JournalsSheet({ dataset, project, onReopen }: JournalsSheetProps) {
  if (!dataset || !project) return <NoJournals />;
  return <Journals dataset={dataset} projectPath={project.projectPath} onReopen={onReopen} />;
}

function NoJournals() {
  return (
    <>
      <SheetHeading eyebrow="STEP 2 · JOURNAL QUALITY" title="Where were these papers published?" />
      <EmptySheetCard icon="journals" title="No journals to evaluate yet">
        Import a dataset and every unique journal will be matched here against the bundled ABDC, ABS/AJG, Scopus and
        FT50 reference lists. Only an exact ISSN match is ever marked verified, and no ranking is shown that was not
        found in the bundled data.
      </EmptySheetCard>
    </>
  );
}

interface JournalsProps {
  dataset: ImportPreview;
  projectPath: string;
  onReopen: () => void;
}

function Journals({ dataset, projectPath, onReopen }: JournalsProps) {
  return (
    <>
      <SheetHeading
        eyebrow="STEP 2 · JOURNAL QUALITY"
        title="Where were these papers published?"
        subtitle={`Your ${formatCount(dataset.totalRecords)} papers appeared in ${formatCount(dataset.uniqueJournals)} journals. Vantrel looked each one up in four standard quality lists so you can keep only the papers that meet your criteria.`}
      />
      <TitleMatching onReopen={onReopen} />
      <RatingsExplained />
      <QualityFilter projectPath={projectPath} />
      <JournalTable dataset={dataset} />
    </>
  );
}

function TitleMatching({ onReopen }: { onReopen: () => void }) {
  const [level, setLevel] = useState(1);

  useEffect(() => {
    let shown = true;
    call<number>('get_title_matching').then(
      (answer) => shown && LEVELS.some((entry) => entry.level === answer) && setLevel(answer),
      () => {},
    );
    return () => {
      shown = false;
    };
  }, []);

  async function choose(next: number) {
    setLevel(next);
    try {
      await call<number>('set_title_matching', { level: next });
    } catch {
      // A refused level changes nothing; the list keeps showing the choice.
      return;
    }
    onReopen();
  }

  return (
    <div class="matching-bar">
      <label class="matching-choice">
        <span>Title matching</span>
        <select value={level} onChange={(event) => choose(Number(event.currentTarget.value))}>
          {LEVELS.map((entry) => (
            <option key={entry.level} value={entry.level}>
              {entry.entry}
            </option>
          ))}
        </select>
      </label>
      <p class="matching-hint">{LEVELS.find((entry) => entry.level === level)?.hint}</p>
    </div>
  );
}

function RatingsExplained() {
  return (
    <details class="card ratings-explained">
      <summary>What are these ratings, and where do they come from?</summary>
      <dl>
        <dt>ABDC</dt>
        <dd>
          Australian Business Deans Council Journal Quality List. Grades A*, A, B, C. Editions 2010–2025 are bundled; you
          choose which edition to screen against.
        </dd>
        <dt>ABS / AJG</dt>
        <dd>Chartered ABS Academic Journal Guide 2024. Grades 4*, 4, 3, 2, 1.</dd>
        <dt>FT50</dt>
        <dd>The Financial Times list of 50 journals used in its business school research rank. Membership only — no grade.</dd>
        <dt>SJR 2024, SJR quartile</dt>
        <dd>
          Scopus source metrics, as published by SCImago in its Journal Rank 2024 from Scopus data. The bundled list
          holds each source’s SJR, which weights citations by the prestige of the citing journal, and its best SJR
          quartile (Q1 best, Q4 lowest) across its subject fields; that quartile is the one shown and screened as the
          SJR quartile. The list carries no CiteScore and no SNIP.
        </dd>
        <dt>Ranking check</dt>
        <dd>
          <p>
            <strong>Verified</strong> — the journal was identified by its ISSN, so the rating is certainly the right
            journal.
          </p>
          <p>
            <strong>Check name</strong> — only the journal name matched, so confirm it before citing the rating (two
            journals can share a name).
          </p>
          <p>
            <strong>Not listed</strong> — this journal is not in the bundled lists, which is not a judgement of quality.
          </p>
        </dd>
      </dl>
      <p class="ratings-source">
        All lists are bundled with the app and read locally. Exact file versions and hashes: <code>app/data/MANIFEST.md</code>.
      </p>
    </details>
  );
}

function JournalTable({ dataset }: { dataset: ImportPreview }) {
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<JournalFilter>('all');
  const [sort, setSort] = useState<JournalSort>('papers');
  const [expanded, setExpanded] = useState<string | null>(null);
  const [drawn, setDrawn] = useState(ROWS_AT_ONCE);
  const rows = useMemo(() => journalRows(dataset.journals, search, filter, sort), [dataset, search, filter, sort]);
  const end = useRef<HTMLTableRowElement>(null);

  useEffect(() => setDrawn(ROWS_AT_ONCE), [rows]);

  // Once the sheet is on screen, ordering a large list by title is prepared while the user reads.
  useEffect(() => {
    const later = setTimeout(() => prepareTitleOrder(dataset.journals), 400);
    return () => clearTimeout(later);
  }, [dataset]);

  useEffect(() => {
    const marker = end.current;
    if (!marker) return;
    const watcher = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting)) setDrawn((count) => count + ROWS_AT_ONCE);
    });
    watcher.observe(marker);
    return () => watcher.disconnect();
  }, [rows, drawn]);

  const trimmed = search.trim();
  return (
    <section class="card journal-card">
      <div class="table-tools">
        <SearchField
          label="Search journals"
          placeholder="Search journal, ISSN or publisher…"
          value={search}
          onSearch={setSearch}
        />
        <Choice label="Filter journals" value={filter} options={FILTERS} onChoose={setFilter} />
        <Choice label="Sort journals" value={sort} options={SORTS} onChoose={setSort} />
      </div>
      <div class="table-scroll">
        <table class="data-table journal-table">
          <thead>
            <tr>
              <th>Journal</th>
              <th>Papers</th>
              <th>ABDC 2025</th>
              <th>ABS</th>
              <th>SJR quartile</th>
              <th>Ranking check</th>
            </tr>
          </thead>
          <tbody>
            {rows.slice(0, drawn).map((journal) => {
              const key = journalKey(journal);
              return (
                <JournalRow
                  key={key}
                  journal={journal}
                  expanded={expanded === key}
                  onToggle={() => setExpanded(expanded === key ? null : key)}
                />
              );
            })}
            {rows.length > drawn && (
              <tr ref={end} class="rows-following">
                <td colSpan={6}>Showing more journals…</td>
              </tr>
            )}
            {rows.length === 0 && (
              <NoRows columns={6}>{trimmed === '' ? 'No journals in this view.' : `No journals match “${trimmed}”.`}</NoRows>
            )}
          </tbody>
        </table>
      </div>
      <TableFoot
        rows={{ offset: 0, shown: Math.min(drawn, rows.length), total: rows.length, filtered: trimmed !== '' || filter !== 'all' }}
        noun={JOURNALS}
        note={`${formatCount(dataset.matchedJournals)} of ${formatCount(dataset.uniqueJournals)} matched · No fuzzy matches applied`}
      />
    </section>
  );
}

interface JournalRowProps {
  journal: JournalMatchPreview;
  expanded: boolean;
  onToggle: () => void;
}

function JournalRow({ journal, expanded, onToggle }: JournalRowProps) {
  const unmatched = journal.matchedBy === 'Unmatched';
  const note = unmatched ? 'Review required' : expanded ? 'Click to collapse' : 'Click for SJR 2024, ISSN, publisher…';
  return (
    <>
      <tr
        class={expanded ? 'journal-row expanded' : 'journal-row'}
        tabIndex={0}
        aria-expanded={expanded}
        onClick={onToggle}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            onToggle();
          }
        }}
      >
        <td class="title-cell">
          <strong>{journal.journal}</strong>
          <span>{note}</span>
        </td>
        <td class="number-cell">{formatCount(journal.papers)}</td>
        <td>{journal.abdc2025 ? <span class="grade-badge">{journal.abdc2025}</span> : MISSING}</td>
        <td>{journal.abs || MISSING}</td>
        <td>{journal.citeScoreQuartile || MISSING}</td>
        <td>
          <RankingCheck matchedBy={journal.matchedBy} />
        </td>
      </tr>
      {expanded && (
        <tr class="journal-detail">
          <td colSpan={6}>{journalDetail(journal)}</td>
        </tr>
      )}
    </>
  );
}

function metric(value: number | null): string {
  return value == null ? MISSING : String(value);
}

function journalDetail(journal: JournalMatchPreview): string {
  return [
    `ISSN ${journal.issn || MISSING}`,
    `FT50 ${journal.ft50 ? 'Yes' : 'No'}`,
    `SJR 2024 ${metric(journal.sjr)}`,
    journal.publisher || 'Publisher unknown',
  ].join(' · ');
}

function RankingCheck({ matchedBy }: { matchedBy: string }) {
  if (matchedBy === 'ISSN') {
    return (
      <span class="pill verified" title="Identified by the journal's ISSN — safe to cite.">
        <Icon name="check" size={13} />
        Verified
      </span>
    );
  }
  if (matchedBy === 'Unmatched') {
    return (
      <span class="pill" title="This journal is not in the bundled lists.">
        Not listed
      </span>
    );
  }
  return (
    <span class="pill" title="Matched on journal name only — confirm before citing.">
      Check name
    </span>
  );
}
