import { describe, expect, it } from 'vitest';
import { lineChartGeometry, yearSeries } from './line-chart';
import { roundTicks } from './ticks';

describe('yearSeries', () => {
  it('draws every year from the first to the last, with 0 where there are no documents', () => {
    expect(yearSeries({ '2010': 3, '2001': 2, '2003': 1 })).toEqual([
      { year: 2001, count: 2 },
      { year: 2002, count: 0 },
      ...[2003, 2004, 2005, 2006, 2007, 2008, 2009].map((year) => ({ year, count: year === 2003 ? 1 : 0 })),
      { year: 2010, count: 3 },
    ]);
  });
});

describe('roundTicks', () => {
  it.each([
    [21, [0, 10, 20, 30]],
    [1669, [0, 500, 1000, 1500, 2000]],
    [8, [0, 2, 4, 6, 8]],
    [5, [0, 2, 4, 6]],
    [3, [0, 1, 2, 3]],
    [1, [0, 1]],
    [0, [0, 1]],
    [100, [0, 50, 100]],
    [12000, [0, 5000, 10000, 15000]],
  ])('ticks 0..%i at round steps', (max, ticks) => {
    expect(roundTicks(max)).toEqual(ticks);
  });
});

describe('lineChartGeometry', () => {
  it('spans the plot from the left margin to the right one, the largest count at the top', () => {
    const geometry = lineChartGeometry({ '2019': 8, '2020': 0, '2021': 4 });
    expect(geometry.points.map(({ x, y }) => [x, y])).toEqual([
      [64, 16],
      [344, 212],
      [624, 114],
    ]);
    expect(geometry.grid).toEqual([
      { value: 0, y: 212 },
      { value: 2, y: 163 },
      { value: 4, y: 114 },
      { value: 6, y: 65 },
      { value: 8, y: 16 },
    ]);
    expect(geometry.area).toBe('64,212 64,16 344,212 624,114 624,212');
    expect(geometry.curve).toBe('64,16 344,212 624,114');
  });

  it('puts a single year at the left edge with one label', () => {
    const geometry = lineChartGeometry({ '2020': 6 });
    expect(geometry.points).toEqual([{ year: 2020, count: 6, x: 64, y: 16 }]);
    expect(geometry.yearLabels).toEqual([{ year: 2020, x: 64 }]);
  });

  it('draws only the grid when there are no years', () => {
    const geometry = lineChartGeometry({});
    expect(geometry.points).toEqual([]);
    expect(geometry.area).toBe('');
    expect(geometry.grid.map((line) => line.value)).toEqual([0, 1]);
  });

  it('labels every third of thirty years and always the last', () => {
    const years = Object.fromEntries(Array.from({ length: 30 }, (_, i) => [String(1990 + i), 1]));
    expect(lineChartGeometry(years).yearLabels.map((label) => label.year)).toEqual([
      1990, 1993, 1996, 1999, 2002, 2005, 2008, 2011, 2014, 2017, 2019,
    ]);
  });
});
