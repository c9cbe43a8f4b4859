import { describe, expect, it } from 'vitest';
import { firstCharacters, formatCount, formatDate, formatDateTime, formatRange, shortenPathMiddle } from './format';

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
  it('joins a range with an en dash, and shows a single year once', () => {
    expect(formatRange(2015, 2024)).toBe('2015–2024');
    expect(formatRange(2020, 2020)).toBe('2020');
  });

  it('shows a stored timestamp as a calendar date, and a dash when it is not one', () => {
    // Half past midnight in UTC is still the evening before in New York, the time zone the tests run in.
    expect(formatDate('2026-03-01T09:30:00.123+00:00')).toBe('2026-03-01');
    expect(formatDate('2026-03-01T00:30:00+00:00')).toBe('2026-02-28');
    expect(formatDate('not a time')).toBe('—');
    expect(formatDateTime('2026-03-01T09:30:00.123+00:00')).toBe('2026-03-01 04:30');
    expect(formatDateTime('2026-03-01T00:30:00+00:00')).toBe('2026-02-28 19:30');
    expect(formatDateTime('')).toBe('—');
  });

  it.each([
    ['/home/ana/Review.vantrel', 30, '/home/ana/Review.vantrel'],
    ['/home/ana/archive/2025/old/Review.vantrel', 30, '/home/ana/arch…/Review.vantrel'],
    ['/media/usb/a-very-long-project-folder-name.vantrel', 20, '/me…der-name.vantrel'],
  ])('shortens %s to %i characters in the middle', (path, limit, shown) => {
    expect(shortenPathMiddle(path, limit)).toBe(shown);
    expect(Array.from(shortenPathMiddle(path, limit)).length).toBeLessThanOrEqual(limit);
  });

  it('counts characters, not UTF-16 units', () => {
    expect(firstCharacters('𝔸𝔹ℂ', 2)).toBe('𝔸𝔹');
    expect(firstCharacters('ab', 5)).toBe('ab');
  });
});
