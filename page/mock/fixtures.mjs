// Answers for the preview server: a small, realistic review dataset.

const YEARS = {
  2008: 3, 2009: 5, 2010: 4, 2011: 9, 2012: 12, 2013: 15, 2014: 21, 2015: 26, 2016: 31,
  2017: 44, 2018: 58, 2019: 71, 2020: 96, 2021: 128, 2022: 141, 2023: 163, 2024: 87,
};

const ISSUES = [
  {
    kind: 'Duplicate records',
    count: 37,
    guidance:
      'Rows sharing a DOI — or, without a DOI, the same title and year — with an earlier row. The first occurrence is kept; every duplicate is listed for review and recorded in the project.',
  },
  { kind: 'Missing title', count: 3, guidance: 'These rows have no title and will not be saved into the project.' },
  {
    kind: 'Incomplete rows',
    count: 2,
    guidance: 'These rows have fewer columns than the header. The missing fields will be saved as empty; re-export to recover them.',
  },
  { kind: 'Missing source title', count: 5, guidance: 'The paper can be imported, but journal matching will wait.' },
];

function preview(overrides) {
  return {
    sourcePath: '/home/researcher/exports/scopus-2024.csv',
    fileName: 'scopus-2024.csv',
    sourceFormat: 'Scopus CSV',
    confidence: 'High',
    totalRecords: 1254,
    readyRecords: 1014,
    mappedFields: 7,
    uniqueJournals: 412,
    matchedJournals: 318,
    yearMin: 2008,
    yearMax: 2024,
    years: YEARS,
    issues: ISSUES,
    papers: [],
    journals: [],
    ...overrides,
  };
}

export const mergedPreview = {
  combined: preview({ fileName: '2 source files', sourceFormat: 'Merged import', totalRecords: 1291 }),
  files: [
    { fileName: 'scopus-2024.csv', sourceFormat: 'Scopus CSV', totalRecords: 1204, keptRecords: 1180, duplicateRecords: 12 },
    { fileName: 'savedrecs.txt', sourceFormat: 'Web of Science plain text', totalRecords: 87, keptRecords: 62, duplicateRecords: 25 },
  ],
  duplicateRecords: 37,
  duplicateSamples: Array.from({ length: 37 }, (_, index) => ({
    fileName: index % 3 === 0 ? 'scopus-2024.csv' : 'savedrecs.txt',
    title: `Dynamic capabilities and digital transformation: a review of ${index + 1} decades <b>not bold</b>`,
    year: index % 4 === 0 ? null : 2015 + (index % 9),
    journal: index % 5 === 0 ? '' : 'Journal of Management Studies',
    doi: index % 2 === 0 ? '' : `10.1111/joms.${12000 + index}`,
    matchedOn: index % 2 === 0 ? 'Same title and year' : 'Same DOI',
  })),
};

export const singlePreview = {
  combined: preview({ issues: [], totalRecords: 1014, yearMin: 2011, yearMax: 2011, years: { 2011: 1014 } }),
  files: [{ fileName: 'scopus-2024.csv', sourceFormat: 'Scopus CSV', totalRecords: 1014, keptRecords: 1014, duplicateRecords: 0 }],
  duplicateRecords: 0,
  duplicateSamples: [],
};

export const editedHeaders = [
  {
    fileName: 'my-edited-sheet.xlsx',
    sourceFormat: 'Excel workbook',
    headers: ['Paper', 'Who wrote it', 'When', 'Outlet', 'Cites', 'Identifier', 'Notes'],
    sample: [
      'Absorptive capacity: a new perspective on learning and innovation',
      'Cohen, W. M.; Levinthal, D. A.',
      '1990',
      'Administrative Science Quarterly',
      '48211',
      '10.2307/2393553',
      '',
    ],
    detected: { title: '', authors: '', year: 'When', journal: '', citations: '', doi: '', issn: '' },
    recognized: false,
  },
];

export function openedProject(projectPath) {
  const projectName = projectPath.split('/').pop().replace(/\.vantrel$/, '');
  return {
    dataset: preview({ fileName: '2 merged source files', sourceFormat: 'Merged import', journals, papers: papers.slice(0, 100) }),
    project: commitSummary(projectPath, projectName),
  };
}

export function commitSummary(projectPath, projectName) {
  return {
    projectId: '5b0e2c1a-8f7d-4a43-9d51-2f0b6f3c8e11',
    projectPath,
    projectName,
    recordCount: 1014,
    schemaVersion: 4,
    sourceSha256: 'c0ffee'.padEnd(64, '0'),
    duplicatesSkipped: 37,
    recordsSkipped: 3,
  };
}

export const recentProjects = [
  {
    projectId: '5b0e2c1a-8f7d-4a43-9d51-2f0b6f3c8e11',
    projectName: 'Digital transformation review',
    projectPath: '/home/researcher/Reviews/Digital transformation review.vantrel',
    lastOpenedAt: '2026-03-01T09:30:00.123+00:00',
    available: true,
  },
  {
    projectId: '9a4d7e30-1c55-4b8e-8b0a-3e6f1d2c7a90',
    projectName: 'supply chain resilience — systematic literature review with a very long name that overflows',
    projectPath: '/home/researcher/Reviews/archive/2025/supply chain resilience — systematic literature review with a very long name.vantrel',
    lastOpenedAt: '2026-01-12T16:02:11+00:00',
    available: true,
  },
  {
    projectId: '0f3b6a42-77c1-4e0d-a2b9-5d8e1f4c3b21',
    projectName: 'ESG pilot',
    projectPath: '/media/usb/ESG pilot.vantrel',
    lastOpenedAt: '2025-11-30T08:00:00+00:00',
    available: false,
  },
];

// The journals, records, duplicates and screening runs of the opened project.

const PUBLISHERS = ['Elsevier', 'Wiley-Blackwell', 'Taylor & Francis', 'SAGE Publications', null];
const GRADES = ['A*', 'A', 'B', 'C', null, null];

export const journals = Array.from({ length: 412 }, (_, index) => ({
  journal:
    index === 3
      ? 'Journal of <script>alert(1)</script> Studies'
      : `${['Journal of', 'International Journal of', 'Review of', 'Annals of'][index % 4]} ${['Management', 'Finance', 'Operations Research', 'Information Systems', 'Marketing Science and Consumer Behaviour'][index % 5]} ${index + 1}`,
  issn: index % 3 === 0 ? '' : `${String(1000 + index).padStart(4, '0')}-${String(4000 + index).slice(-4)}`,
  papers: Math.max(1, 60 - Math.floor(index / 3)),
  abdc2025: GRADES[index % GRADES.length],
  abs: index % 4 === 0 ? String(1 + (index % 4)) : null,
  ft50: index % 17 === 0,
  scopusIssn: null,
  citeScore: null,
  citeScoreQuartile: index % 5 === 4 ? null : `Q${1 + (index % 4)}`,
  highestPercentile: null,
  snip: null,
  sjr: index % 5 === 4 ? null : Number((3.2 - index / 200).toFixed(3)),
  publisher: PUBLISHERS[index % PUBLISHERS.length],
  matchedBy: index % 5 === 4 ? 'Unmatched' : index % 3 === 0 ? 'Normalized title' : 'ISSN',
}));

export const papers = Array.from({ length: 1014 }, (_, index) => ({
  title:
    index === 2
      ? ''
      : index === 5
        ? '<img src=x onerror=alert(1)> Markup in a title'
        : `Digital transformation and dynamic capabilities in family firms: evidence from study ${index + 1}`,
  authors: index === 2 ? '' : `Smith, J.; Müller, K.; Okafor, C. (${index % 7} more)`,
  year: index % 11 === 0 ? null : 2024 - (index % 16),
  journal: journals[index % journals.length].journal,
  citations: index % 9 === 0 ? null : (index * 37) % 480,
  doi: index % 4 === 0 ? '' : `10.1000/study.${index}`,
  issn: '',
}));

export const duplicates = Array.from({ length: 6 }, (_, index) => ({
  fileName: index % 2 ? 'savedrecs.txt' : 'scopus-2024.csv',
  sourceRow: 12 + index * 7,
  title: `Dynamic capabilities and digital transformation: a review of ${index + 1} decades`,
  year: index === 1 ? null : 2018 + index,
  journal: 'Journal of Management Studies',
  doi: index % 2 ? `10.1111/joms.${12000 + index}` : '',
  matchedOn: index % 2 ? 'Same DOI' : 'Same title and year',
  keptTitle: index === 4 ? null : `Dynamic capabilities and digital transformation: a review of ${index + 1} decades`,
  keptFile: index === 4 ? null : 'scopus-2024.csv',
}));

export function decisionRow(paper, index) {
  const included = index % 3 !== 0;
  return {
    ...paper,
    decision: included ? 'included' : 'excluded',
    reason: included ? 'ABDC 2025 grade A meets the minimum A' : 'No enabled ranking list met its threshold for this journal',
    qualifyingList: included ? 'ABDC' : null,
    qualifyingGrade: included ? 'A' : null,
    matchMethod: included ? 'ISSN' : 'None',
  };
}
export const projectSummary = {
  documents: 1014,
  yearMin: 2008,
  yearMax: 2024,
  sources: 318,
  authors: 2874,
  totalCitations: 28411,
  averageCitations: 28.0187,
  citedShare: 86.39,
  annualGrowth: 25.31,
  documentsPerYear: Object.fromEntries(Object.entries(YEARS).filter(([year]) => year !== '2010' && year !== '2011')),
  topJournals: [
    ['Journal of Business Research', 48, 2210, 'A', '3', 'Q1', true],
    ['Technological Forecasting and Social Change', 41, 3188, 'A', '3', 'Q1', true],
    ['International Journal of Information Management: The Journal for Information Professionals', 27, 2961, 'A*', '3', 'Q1', false],
    ['Sustainability (Switzerland)', 25, 412, null, null, 'Q2', true],
    ['Journal of Cleaner Production', 19, 1630, 'A', '2', 'Q1', true],
    ['Business Strategy and the Environment', 14, 1184, 'A', '3', 'Q1', true],
    ['Industrial Marketing Management', 12, 980, 'A*', '3', 'Q1', true],
    ['Journal of Manufacturing Technology Management', 9, 344, 'A', '2', 'Q1', false],
    ['Information Systems Frontiers', 8, 512, 'A', '2', 'Q1', true],
    ['Digital Transformation & Society', 7, 18, null, null, null, false],
  ].map(([journal, papers, citations, abdc, abs, quartile, verified]) => ({
    journal, papers, citations, abdc, abs, quartile, verified,
  })),
  topPapers: [
    ['Digital transformation: A multidisciplinary reflection and research agenda', 'Verhoef, P.C.; Broekhuizen, T.; Bart, Y.', 2021, 'Journal of Business Research', 1864],
    ['Understanding digital transformation: A review and a research agenda', 'Vial, G.', 2019, 'Journal of Strategic Information Systems', 1502],
    ['Digital business strategy: Toward a next generation of insights', 'Bharadwaj, A.; El Sawy, O.A.; Pavlou, P.A.; Venkatraman, N.', 2013, 'MIS Quarterly', 1311],
    ['Options for formulating a digital transformation strategy', 'Hess, T.; Matt, C.; Benlian, A.; Wiesböck, F.', 2016, 'MIS Quarterly Executive', 640],
    ['Untitled editorial note', '', null, '', 0],
  ].map(([title, authors, year, journal, citations]) => ({ title, authors, year, journal, citations })),
  topAuthors: [
    ['Dwivedi, Y.K.', 14, 2310],
    ['Kraus, S.', 11, 1264],
    ['Verhoef, P.C.', 6, 2101],
    ['Matt, C.', 5, 880],
  ].map(([author, papers, citations]) => ({ author, papers, citations })),
  abdcDistribution: [
    ['A*', 112],
    ['A', 301],
    ['B', 188],
    ['C', 64],
    ['Not listed', 349],
  ],
};

export const screeningRuns = [
  ['ABDC A and above', '2026-03-02T10:14:00+00:00', 512, 502],
  ['ABS 3 and above, 2015 onwards', '2026-02-27T16:40:12+00:00', 431, 583],
].map(([label, createdAt, included, excluded], i) => ({
  ruleId: `7f1c2b9e-0d4a-4c1e-9a57-52f0d1c3a00${i}`,
  label,
  ruleJson: '{}',
  dataManifest: 'ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus via SCImago SJR 2024; FT50',
  createdAt,
  included,
  excluded,
}));

export const imports = [
  {
    importId: 'import-1',
    fileName: 'scopus-2024.csv',
    sourceFormat: 'Scopus CSV',
    importedAt: '2026-03-01T09:30:00+00:00',
    recordCount: 702,
    duplicatesSkipped: 41,
    recordsSkipped: 2,
  },
  {
    importId: 'import-2',
    fileName: 'savedrecs.txt',
    sourceFormat: 'Web of Science plain text',
    importedAt: '2026-03-01T09:30:00+00:00',
    recordCount: 312,
    duplicatesSkipped: 28,
    recordsSkipped: 0,
  },
];
