import { describe, expect, it } from 'vitest';
import { yearBars } from './year-bars';

describe('yearBars', () => {
  it.each([
    ['no years', {}, []],
    ['a single year is a full bar', { '2020': 7 }, [{ year: '2020', count: 7, percent: 100 }]],
    [
      'years in numeric, not text, order',
      { '2010': 2, '999': 1, '2009': 4 },
      [
        { year: '999', count: 1, percent: 25 },
        { year: '2009', count: 4, percent: 100 },
        { year: '2010', count: 2, percent: 50 },
      ],
    ],
    [
      'a tiny share is still 2 % long',
      { '2001': 1, '2002': 1000 },
      [
        { year: '2001', count: 1, percent: 2 },
        { year: '2002', count: 1000, percent: 100 },
      ],
    ],
    ['a year of zero records against a largest count of at least 1', { '2003': 0 }, [{ year: '2003', count: 0, percent: 2 }]],
  ])('%s', (_, years, bars) => {
    expect(yearBars(years)).toEqual(bars);
  });
});
