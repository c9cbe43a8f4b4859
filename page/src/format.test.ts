import { describe, expect, it } from 'vitest';
import { firstCharacters, formatCount, formatDate, formatRange } from './format';

describe('formatCount', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1234, '1,234'],
    [1234567, '1,234,567'],
    [null, '—'],
    [undefined, '—'],
    [Number.NaN, '—'],
  ])('%s → %s', (value, text) => {
    expect(formatCount(value)).toBe(text);
  });
});

describe('other formats', () => {
  it('joins a range with an en dash', () => {
    expect(formatRange(2015, 2024)).toBe('2015–2024');
  });

  it('shows a stored timestamp as a calendar date, and a dash when it is not one', () => {
    // Half past midnight in UTC is still the evening before in New York, the time zone the tests run in.
    expect(formatDate('2026-03-01T09:30:00.123+00:00')).toBe('3/1/2026');
    expect(formatDate('2026-03-01T00:30:00+00:00')).toBe('2/28/2026');
    expect(formatDate('not a time')).toBe('—');
  });

  it('counts characters, not UTF-16 units', () => {
    expect(firstCharacters('𝔸𝔹ℂ', 2)).toBe('𝔸𝔹');
    expect(firstCharacters('ab', 5)).toBe('ab');
  });
});
