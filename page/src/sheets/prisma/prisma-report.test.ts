import { describe, expect, it } from 'vitest';
import { emptyReport, parseReport } from './prisma-report';

describe('a stored PRISMA report', () => {
  it('is laid over the empty report, keeping keys the page does not know, in order', () => {
    const report = parseReport('{"assessed":"204","note":{"by":"AB"},"sought":12,"reason1":null}');
    expect(report).toMatchObject({ assessed: '204', sought: '12', reason1: '', registers: '' });
    expect(Object.keys(report!)).toEqual([...Object.keys(emptyReport()), 'note']);
    expect(JSON.parse(JSON.stringify(report)).note).toEqual({ by: 'AB' });
  });

  it.each([
    ['', emptyReport()],
    ['  ', emptyReport()],
    ['{"assessed": "20', null],
    ['[1, 2]', null],
    ['"text"', null],
  ])('%j', (text, report) => {
    expect(parseReport(text)).toEqual(report);
  });
});
