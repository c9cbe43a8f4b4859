// The shapes the core answers with, as the page reads them.

export type View = 'overview' | 'dataset' | 'journals' | 'prisma' | 'summary' | 'export' | 'maps' | 'screening';

export interface ImportIssue {
  kind: string;
  count: number;
  guidance: string;
}

export interface PaperPreview {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  citations: number | null;
  doi: string;
  issn: string;
}

export interface JournalMatchPreview {
  journal: string;
  issn: string;
  papers: number;
  abdc2025: string | null;
  abs: string | null;
  ft50: boolean;
  scopusIssn: string | null;
  citeScore: number | null;
  citeScoreQuartile: string | null;
  highestPercentile: string | null;
  snip: number | null;
  sjr: number | null;
  publisher: string | null;
  matchedBy: string;
}

export interface ImportPreview {
  sourcePath: string;
  fileName: string;
  sourceFormat: string;
  confidence: string;
  totalRecords: number;
  readyRecords: number;
  mappedFields: number;
  uniqueJournals: number;
  matchedJournals: number;
  yearMin: number | null;
  yearMax: number | null;
  /** publication year as text → records of that year */
  years: Record<string, number>;
  issues: ImportIssue[];
  papers: PaperPreview[];
  journals: JournalMatchPreview[];
}

export interface SourceFileSummary {
  fileName: string;
  sourceFormat: string;
  totalRecords: number;
  keptRecords: number;
  duplicateRecords: number;
}

export interface DuplicateSample {
  fileName: string;
  title: string;
  year: number | null;
  journal: string;
  doi: string;
  matchedOn: string;
}

export interface MultiImportPreview {
  combined: ImportPreview;
  files: SourceFileSummary[];
  duplicateRecords: number;
  duplicateSamples: DuplicateSample[];
}

export interface ProjectCommitSummary {
  projectId: string;
  projectPath: string;
  projectName: string;
  recordCount: number;
  schemaVersion: number;
  sourceSha256: string;
  duplicatesSkipped: number;
  recordsSkipped: number;
  /** pairs in the queue of possible duplicates waiting for a decision */
  possibleDuplicates: number;
}

export interface OpenProjectResult {
  dataset: ImportPreview;
  project: ProjectCommitSummary;
}

export interface RecentProject {
  projectId: string;
  projectName: string;
  projectPath: string;
  lastOpenedAt: string;
  available: boolean;
}

/** The seven core fields: the exact header text of a column, or empty when the file lacks the field. */
export interface ColumnMapping {
  title: string;
  authors: string;
  year: string;
  journal: string;
  citations: string;
  doi: string;
  issn: string;
  abstract: string;
  keywords: string;
}

export interface FileHeaders {
  fileName: string;
  sourceFormat: string;
  headers: string[];
  sample: string[];
  detected: ColumnMapping;
  recognized: boolean;
}

export interface PaperRow {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  citations: number | null;
  doi: string;
  issn: string;
}

export interface PaperPage {
  total: number;
  rows: PaperRow[];
}

export interface RecordedDuplicate {
  fileName: string;
  sourceRow: number;
  title: string;
  year: number | null;
  journal: string;
  doi: string;
  matchedOn: string;
  keptTitle: string | null;
  keptFile: string | null;
  /** names the ledger row for a restore */
  id: string;
}

/** One paper of a pair in the queue of possible duplicates. */
export interface QueuedPaper {
  paperId: string;
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  doi: string;
  fileName: string;
  sourceRow: number;
}

/** A pair the automatic rule did not merge but that is likely the same work; `first` is kept on a confirmation. */
export interface PossibleDuplicate {
  first: QueuedPaper;
  second: QueuedPaper;
  score: number;
  likely: boolean;
  reasons: string;
}

export interface ScreeningSummary {
  ruleId: string;
  label: string;
  included: number;
  excluded: number;
  excludedMissingJournal: number;
  createdAt: string;
  /** reason text and count, most frequent first */
  exclusionReasons: [string, number][];
}

export interface SavedRule {
  ruleId: string;
  label: string;
  ruleJson: string;
  dataManifest: string;
  createdAt: string;
  included: number;
  excluded: number;
}

export type DecisionView = 'all' | 'included' | 'excluded';

export interface DecisionRow {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  issn: string;
  doi: string;
  citations: number | null;
  decision: 'included' | 'excluded';
  reason: string;
  qualifyingList: string | null;
  qualifyingGrade: string | null;
  matchMethod: string;
}

export interface DecisionPage {
  total: number;
  rows: DecisionRow[];
}

export interface TopJournal {
  journal: string;
  papers: number;
  citations: number;
  abdc: string | null;
  abs: string | null;
  quartile: string | null;
  verified: boolean;
}

export interface TopPaper {
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  citations: number;
}

export interface TopAuthor {
  author: string;
  papers: number;
  citations: number;
}

export interface ProjectSummary {
  documents: number;
  yearMin?: number | null;
  yearMax?: number | null;
  sources: number;
  authors: number;
  totalCitations: number;
  averageCitations: number;
  citedShare: number;
  annualGrowth: number | null;
  /** publication year as text → documents of that year */
  documentsPerYear: Record<string, number>;
  topJournals: TopJournal[];
  topPapers: TopPaper[];
  topAuthors: TopAuthor[];
  /** [ABDC grade or "Not listed", documents] */
  abdcDistribution: [string, number][];
}

export interface ExportSummary {
  destinationPath: string;
  recordCount: number;
}
