// A project summary for the tests of the Summary sheet's texts: two years with a gap,
// a journal name with a comma, a title with quotes, a paper without year or journal.

import type { ProjectSummary } from '../../types';

export function sampleSummary(changes: Partial<ProjectSummary> = {}): ProjectSummary {
  return {
    documents: 1200,
    yearMin: 2019,
    yearMax: 2021,
    sources: 310,
    authors: 2875,
    totalCitations: 15432,
    averageCitations: 12.86,
    citedShare: 81.25,
    annualGrowth: 50,
    documentsPerYear: { '2021': 900, '2019': 400 },
    topJournals: [
      { journal: 'Journal of Finance', papers: 40, citations: 2300, abdc: 'A*', abs: '4*', quartile: 'Q1', verified: true },
      { journal: 'Banking, Money & Markets', papers: 12, citations: 80, abdc: null, abs: null, quartile: null, verified: false },
    ],
    topPapers: [
      { title: 'Trust "in" markets', authors: 'Smith, J.; Jones, K.', year: 2020, journal: 'Journal of Finance', citations: 1234 },
      { title: 'Untitled\tnote', authors: '', year: null, journal: '', citations: 0 },
    ],
    topAuthors: [{ author: 'Smith, J.', papers: 7, citations: 1400 }],
    abdcDistribution: [
      ['A*', 40],
      ['Not listed', 1160],
    ],
    ...changes,
  };
}
