import { describe, expect, it } from 'vitest';
import { emptyReport, type ReportKey } from '../sheets/prisma-report';
import { fitLine, prismaFigure, readFigure, type PrismaInputs } from './prisma';

function inputs(report: Partial<Record<ReportKey, string>> = {}, changes: Partial<PrismaInputs> = {}): PrismaInputs {
  return {
    recordCount: 1180,
    duplicatesSkipped: 37,
    recordsSkipped: 3,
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
    ['2.5', { kind: 'number', value: 2.5 }],
    ['n/a', { kind: 'text', text: 'n/a' }],
    ['12a', { kind: 'text', text: '12a' }],
  ])('%j', (typed, figure) => {
    expect(readFigure(typed)).toEqual(figure);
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

  it('fills the reviewer boxes and derives the studies included', () => {
    const report = {
      sought: '210',
      notRetrieved: '6',
      assessed: '204',
      reason1: 'Not empirical',
      excluded1: '24',
      excluded2: '18',
      excluded3: '9',
      reportsIncluded: '1,153',
    };
    const figure = prismaFigure(inputs(report));
    expect(figure.boxes.every((box) => !box.dim)).toBe(true);
    expect(boxOf(figure, 'reports-excluded').lines.slice(1)).toEqual([
      'Not empirical (n = 24)',
      'Reason 2 (n = 18)',
      'Reason 3 (n = 9)',
    ]);
    expect(boxOf(figure, 'included').lines.slice(1)).toEqual(['n = 153', 'Reports of included studies (n = 1,153)']);
    const overdrawn = prismaFigure(inputs({ ...report, excluded1: '300' }));
    expect(boxOf(overdrawn, 'included').lines[1]).toBe('n = 0');
  });

  it('draws text that is not a number as typed, dashed, and derives nothing from it', () => {
    const figure = prismaFigure(inputs({ sought: 'n/a', assessed: '204', excluded2: 'some', registers: 'unknown' }));
    expect(boxOf(figure, 'sought')).toMatchObject({ dim: true, lines: ['Reports sought for retrieval', 'n = n/a'] });
    expect(boxOf(figure, 'reports-excluded')).toMatchObject({ dim: true });
    expect(boxOf(figure, 'reports-excluded').lines[2]).toBe('Reason 2 (n = some)');
    expect(boxOf(figure, 'included')).toMatchObject({ dim: true });
    expect(boxOf(figure, 'included').lines[1]).toBe('n = —');
    expect(boxOf(figure, 'identification')).toMatchObject({ dim: true });
    expect(boxOf(figure, 'identification').lines[2]).toBe('Registers (n = unknown)');
  });

  it('cuts a long reason so that its line ends in "…"', () => {
    const reason = 'Studies that report no primary empirical data at all';
    const line = boxOf(prismaFigure(inputs({ assessed: '10', reason1: reason, excluded1: '2' })), 'reports-excluded').lines[1];
    expect(Array.from(line)).toHaveLength(44);
    expect(line.endsWith('…')).toBe(true);
    expect(fitLine('x'.repeat(44))).toBe('x'.repeat(44));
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
      dim: false,
      lines: ['Records identified from:', 'Websites (n = 12)', 'Citation searching (n = —)'],
    });
    expect(boxOf(armed, 'other-assessed').dim).toBe(true);
    expect(armed.lines.slice(8)).toEqual([
      { x1: 729, y1: 102, x2: 729, y2: 395, head: true },
      { x1: 729, y1: 458, x2: 729, y2: 666, head: false },
      { x1: 624, y1: 666, x2: 729, y2: 666, head: false },
      { x1: 624, y1: 666, x2: 302, y2: 666, head: true },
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
