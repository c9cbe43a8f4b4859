// What the title and abstract screening commands answer.

export type ScreeningOrder = 'relevance' | 'import' | 'random';
export type PaperDecision = 'include' | 'exclude' | 'maybe';

export interface PaperToScreen {
  paperId: string;
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  issn: string;
  abstract: string;
  keywords: string;
  sourceFile: string;
  /** the journal's grades on the bundled lists, when it was matched */
  journalRatings: { list: string; value: string }[];
  /** 0..1 once the model can rank */
  relevance: number | null;
  /** the order that proposed the paper; empty for a paper shown again */
  order: ScreeningOrder | '';
  decision: PaperDecision | null;
  reason: string | null;
  note: string | null;
}

export interface ScreeningProgress {
  total: number;
  screened: number;
  included: number;
  excluded: number;
  maybe: number;
  recent: number;
  recentIncluded: number;
  unreadIncludesBound: number;
  likelyDone: boolean;
  stoppingMethod: string;
  canRank: boolean;
  scopeRuleId: string | null;
  scopeLabel: string;
  exclusionReasons: { reason: string; count: number }[];
  undoSteps: number;
}

export interface ExclusionReason {
  reasonId: number;
  label: string;
}

export interface DecidedPaper {
  paperId: string;
  title: string;
  authors: string;
  year: number | null;
  journal: string;
  decision: PaperDecision;
  reason: string;
  note: string;
  decidedAt: string;
}

export interface HighlightTerms {
  includeTerms: string[];
  excludeTerms: string[];
}
