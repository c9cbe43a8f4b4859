import { describe, expect, it } from 'vitest';
import { emptyReport, identifiedSources, type ImportRow, type ReportKey } from '../sheets/prisma/prisma-report';
import { prismaFigure, readFigure, typedFigureProblem, wrapText, type PrismaInputs } from './prisma';

function inputs(report: Partial<Record<ReportKey, string>> = {}, changes: Partial<PrismaInputs> = {}): PrismaInputs {
  return {
    recordCount: 1180,
    duplicatesSkipped: 37,
    recordsSkipped: 3,
    sources: [],
    autoExcluded: 412,
    runJudgedEligibility: false,
    report: { ...emptyReport(), ...report },
    withArm: false,
    ...changes,
  };
}

function boxOf(figure: ReturnType<typeof prismaFigure>, id: string) {
  const found = figure.boxes.find((box) => box.id === id);
  if (!found) throw new Error(`no box ${id}`);
  return found;
}

describe('typed figures', () => {
  it.each([
    ['', { kind: 'missing' }],
    ['   ', { kind: 'missing' }],
    [' 204 ', { kind: 'number', value: 204 }],
    ['1,234', { kind: 'number', value: 1234 }],
    ['12 500', { kind: 'number', value: 12500 }],
    ['2.5', { kind: 'invalid', text: '2.5' }],
    ['-3', { kind: 'invalid', text: '-3' }],
    ['abc', { kind: 'invalid', text: 'abc' }],
    ['12a', { kind: 'invalid', text: '12a' }],
  ])('%j', (typed, figure) => {
    expect(readFigure(typed)).toEqual(figure);
  });

  it('says what to type beside a field that is not a whole number, and nothing for an empty one', () => {
    expect(typedFigureProblem('abc')).toBe('Type a whole number, such as 1,234, or leave it empty.');
    expect(typedFigureProblem('')).toBe('');
    expect(typedFigureProblem('1,234')).toBe('');
  });
});

describe('wrapping box text', () => {
  it.each([
    ['Not empirical (n = 40)', 40, ['Not empirical (n = 40)']],
    ['Not an empirical study of post-fire woodpecker habitat (n = 40)', 36, ['Not an empirical study of post-fire', 'woodpecker habitat (n = 40)']],
    ['Wrong population of post-fire woodpeckers (n = 1,240)', 45, ['Wrong population of post-fire woodpeckers', '(n = 1,240)']],
    ['x'.repeat(50), 20, ['x'.repeat(20), 'x'.repeat(20), 'x'.repeat(10)]],
    ['', 20, ['']],
  ])('%j in %i characters', (text, limit, lines) => {
    expect(wrapText(text, limit)).toEqual(lines);
  });
});

describe('the PRISMA figure', () => {
  it('computes the project boxes from the project counts', () => {
    const figure = prismaFigure(inputs());
    expect(boxOf(figure, 'identification').lines).toEqual([
      'Records identified from:',
      'Databases (n = 1,220)',
      'Registers (n = —)',
    ]);
    expect(boxOf(figure, 'removed').lines).toEqual([
      'Records removed before screening:',
      'Duplicates (n = 37)',
      'Other reasons (n = 3)',
    ]);
    expect(boxOf(figure, 'screened').lines).toEqual(['Records screened', 'n = 1,180']);
    expect(boxOf(figure, 'excluded').lines).toEqual(['Records excluded', 'Journal quality (n = 412)']);
    expect(figure.boxes.filter((box) => !box.dim).map((box) => box.id)).toEqual([
      'identification',
      'removed',
      'screened',
      'excluded',
    ]);
  });

  it('names eligibility in the excluded box when the run judged it', () => {
    const figure = prismaFigure(inputs({}, { runJudgedEligibility: true, autoExcluded: 0 }));
    expect(boxOf(figure, 'excluded').lines[1]).toBe('Eligibility and journal quality (n = 0)');
  });

  it('draws the reviewer boxes dashed with "—" while nothing is typed', () => {
    const figure = prismaFigure(inputs());
    for (const id of ['sought', 'not-retrieved', 'assessed', 'reports-excluded', 'included']) {
      expect(boxOf(figure, id).dim, id).toBe(true);
    }
    expect(boxOf(figure, 'reports-excluded').lines).toEqual([
      'Reports excluded:',
      'Reason 1 (n = —)',
      'Reason 2 (n = —)',
      'Reason 3 (n = —)',
    ]);
    expect(boxOf(figure, 'included').lines).toEqual([
      'Studies included in review',
      'n = —',
      'Reports of included studies (n = —)',
    ]);
  });

  it('keeps typed boxes dashed when filled, and derives the reports of included studies', () => {
    const report = {
      sought: '210',
      notRetrieved: '6',
      assessed: '204',
      reason1: 'Not empirical',
      excluded1: '24',
      excluded2: '18',
      excluded3: '9',
      studies: '140',
    };
    const figure = prismaFigure(inputs(report));
    for (const id of ['sought', 'not-retrieved', 'assessed', 'reports-excluded', 'included']) {
      expect(boxOf(figure, id).dim, id).toBe(true);
    }
    expect(boxOf(figure, 'reports-excluded').lines.slice(1)).toEqual([
      'Not empirical (n = 24)',
      'Reason 2 (n = 18)',
      'Reason 3 (n = 9)',
    ]);
    expect(boxOf(figure, 'included').lines.slice(1)).toEqual(['n = 140', 'Reports of included studies (n = 153)']);
    const typed = prismaFigure(inputs({ ...report, reportsIncluded: '1,153' }));
    expect(boxOf(typed, 'included').lines.slice(1)).toEqual(['n = 140', 'Reports of included studies (n = 1,153)']);
    const overdrawn = prismaFigure(inputs({ ...report, excluded1: '300' }));
    expect(boxOf(overdrawn, 'included').lines[2]).toBe('Reports of included studies (n = 0)');
  });

  it('draws a figure that is not a whole number as "—" and derives nothing from it', () => {
    const figure = prismaFigure(inputs({ sought: 'abc', assessed: '204', excluded2: 'some', registers: 'unknown' }));
    expect(boxOf(figure, 'sought').lines).toEqual(['Reports sought for retrieval', 'n = —']);
    expect(boxOf(figure, 'reports-excluded').lines[2]).toBe('Reason 2 (n = —)');
    expect(boxOf(figure, 'included').lines[2]).toBe('Reports of included studies (n = —)');
    expect(boxOf(figure, 'identification').lines[2]).toBe('Registers (n = —)');
  });

  it('wraps a long reason and grows its row rather than cutting anything', () => {
    const reason = 'Not an empirical study of post-fire woodpecker habitat selection';
    const figure = prismaFigure(inputs({ assessed: '100', reason1: reason, excluded1: '40' }));
    const excluded = boxOf(figure, 'reports-excluded');
    const text = excluded.lines.join(' ');
    expect(text).toContain(reason);
    expect(text).toContain('(n = 40)');
    expect(excluded.lines.length).toBeGreaterThan(4);
    expect(boxOf(figure, 'assessed').height).toBe(excluded.height);
    const short = prismaFigure(inputs({ assessed: '100', excluded1: '40' }));
    expect(figure.height - short.height).toBe(excluded.height - boxOf(short, 'reports-excluded').height);
    // the arrow into the included box still ends above it
    const included = boxOf(figure, 'included');
    expect(figure.lines.some((line) => line.x1 === 169 && line.y2 === included.y - 5)).toBe(true);
  });

  it('names each database and register with its records, and other sources in the second column', () => {
    const imports: ImportRow[] = [
      { importId: 'a', fileName: 'scopus.csv', sourceFormat: 'Scopus CSV', importedAt: '', recordCount: 180, duplicatesSkipped: 20, recordsSkipped: 0 },
      { importId: 'b', fileName: 'savedrecs.txt', sourceFormat: 'Web of Science plain text', importedAt: '', recordCount: 90, duplicatesSkipped: 10, recordsSkipped: 1 },
      { importId: 'c', fileName: 'hand-made.csv', sourceFormat: 'CSV', importedAt: '', recordCount: 40, duplicatesSkipped: 0, recordsSkipped: 0 },
      { importId: 'd', fileName: 'trials.ris', sourceFormat: 'RIS', importedAt: '', recordCount: 5, duplicatesSkipped: 0, recordsSkipped: 0 },
    ];
    const report = { ...emptyReport(), sources: { d: { kind: 'register', name: 'ClinicalTrials.gov' } } };
    const sources = identifiedSources(report, imports);
    expect(sources).toEqual([
      { kind: 'database', name: 'Scopus', records: 200 },
      { kind: 'database', name: 'Web of Science', records: 101 },
      { kind: 'other', name: 'hand-made.csv', records: 40 },
      { kind: 'register', name: 'ClinicalTrials.gov', records: 5 },
    ]);
    const figure = prismaFigure(inputs({}, { sources }));
    expect(boxOf(figure, 'identification').lines).toEqual([
      'Records identified from:',
      'Databases (n = 301)',
      '– Scopus (n = 200)',
      '– Web of Science (n = 101)',
      'Registers (n = 5)',
      '– ClinicalTrials.gov (n = 5)',
    ]);
    expect(figure.width).toBe(900);
    expect(boxOf(figure, 'other-sources').lines).toEqual([
      'Records identified from:',
      'hand-made.csv (n = 40)',
      'Websites (n = —)',
      'Citation searching (n = —)',
    ]);
  });

  it('adds the arm for searches outside databases only when asked', () => {
    const report = { websites: '12', citationSearch: '', otherAssessed: '' };
    const without = prismaFigure(inputs(report));
    expect(without.width).toBe(700);
    expect(without.boxes.some((box) => box.id.startsWith('other'))).toBe(false);
    expect(without.lines).toHaveLength(8);

    const armed = prismaFigure(inputs(report, { withArm: true }));
    expect(armed.width).toBe(900);
    expect(boxOf(armed, 'other-sources')).toMatchObject({
      dim: true,
      lines: ['Records identified from:', 'Websites (n = 12)', 'Citation searching (n = —)'],
    });
    expect(boxOf(armed, 'other-assessed').dim).toBe(true);
    const sources = boxOf(armed, 'other-sources');
    const assessed = boxOf(armed, 'other-assessed');
    const included = boxOf(armed, 'included');
    const joinY = included.y + included.height / 2;
    expect(armed.lines.slice(8)).toEqual([
      { x1: 729, y1: sources.y + sources.height, x2: 729, y2: assessed.y - 5, head: true },
      { x1: 729, y1: assessed.y + assessed.height, x2: 729, y2: joinY, head: false },
      { x1: 624, y1: joinY, x2: 729, y2: joinY, head: false },
      { x1: 624, y1: joinY, x2: 302, y2: joinY, head: true },
    ]);
  });

  it('leads the computed boxes to the sheets behind them', () => {
    const targets = Object.fromEntries(prismaFigure(inputs()).boxes.map((box) => [box.id, box.target]));
    expect(targets).toMatchObject({
      identification: 'dataset',
      removed: 'dataset',
      screened: 'journals',
      excluded: 'journals',
      sought: null,
      included: 'summary',
    });
  });
});

describe('the title and abstract stage in the PRISMA figure', () => {
  const titleAbstract = {
    screened: 700,
    included: 90,
    excluded: 600,
    maybe: 10,
    exclusionReasons: [
      { reason: 'Wrong population', count: 300 },
      { reason: '', count: 200 },
      { reason: 'Not empirical', count: 100 },
    ],
  };

  it('counts the papers screened and shows both kinds of exclusion with the top reasons', () => {
    const figure = prismaFigure(inputs({}, { titleAbstract }));
    expect(boxOf(figure, 'screened').lines).toEqual(['Records screened', 'n = 700']);
    expect(boxOf(figure, 'excluded').lines).toEqual([
      'Records excluded',
      'Journal quality (n = 412)',
      'Title and abstract (n = 600)',
      'Wrong population 300, Not empirical 100',
    ]);
    expect(boxOf(figure, 'sought').lines).toEqual(['Reports sought for retrieval', 'n = 100', 'includes 10 marked Maybe']);
  });

  it('keeps a figure the reviewer typed, and the project counts before any decision', () => {
    expect(boxOf(prismaFigure(inputs({ sought: '80' }, { titleAbstract })), 'sought').lines).toEqual([
      'Reports sought for retrieval',
      'n = 80',
    ]);
    const untouched = prismaFigure(inputs({}, { titleAbstract: { ...titleAbstract, screened: 0 } }));
    expect(boxOf(untouched, 'screened').lines).toEqual(['Records screened', 'n = 1,180']);
    expect(boxOf(untouched, 'excluded').lines).toEqual(['Records excluded', 'Journal quality (n = 412)']);
  });
});
