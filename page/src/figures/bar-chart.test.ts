import { describe, expect, it } from 'vitest';
import { barChartGeometry } from './bar-chart';

const bar = (label: string, value: number) => ({ label, value, highlighted: false });

describe('barChartGeometry', () => {
  it.each([
    [110, 572, 692],
    [320, 362, 692],
  ])('with labels %i wide the track is %i wide and values start at %i', (labelWidth, trackWidth, valueX) => {
    const geometry = barChartGeometry([bar('A', 1)], labelWidth);
    expect([geometry.trackX, geometry.trackWidth, geometry.valueX]).toEqual([labelWidth, trackWidth, valueX]);
  });

  it('scales bars to the largest value, never thinner than 2, one row every 26', () => {
    const geometry = barChartGeometry([bar('A*', 40), bar('A', 10), bar('Not listed', 0)], 110);
    expect(geometry.rows.map((row) => [row.y, row.barWidth])).toEqual([
      [12, 572],
      [38, 143],
      [64, 2],
    ]);
    expect(geometry.height).toBe(102);
    expect(barChartGeometry([bar('A', 1)], 110).height).toBe(60);
    expect(barChartGeometry(Array.from({ length: 10 }, () => bar('J', 1)), 320).height).toBe(284);
  });

  it('cuts labels that do not fit the label column and keeps the full label', () => {
    const sixty = 'Journal of Interdisciplinary Studies in Management Practices';
    expect(sixty).toHaveLength(60);
    const [long, exact] = barChartGeometry([bar(sixty, 1), bar(sixty.slice(0, 49), 1)], 320).rows;
    expect(long.shownLabel).toBe(`${sixty.slice(0, 48)}…`);
    expect(long.label).toBe(sixty);
    expect(exact.shownLabel).toBe(sixty.slice(0, 49));
    expect(barChartGeometry([bar('Not listed in the list', 1)], 110).rows[0].shownLabel).toBe('Not listed in …');
  });
});
