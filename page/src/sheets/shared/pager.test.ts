import { describe, expect, it } from 'vitest';
import { offsetOfPage, pageCount } from './pager';

describe('the pager', () => {
  it.each([
    [0, 50, 1],
    [50, 50, 1],
    [51, 50, 2],
    [1014, 50, 21],
  ])('%i records in pages of %i make %i pages', (total, size, pages) => {
    expect(pageCount(total, size)).toBe(pages);
  });

  it.each([
    ['1', 0],
    ['21', 1000],
    [' 3 ', 100],
    ['22', null],
    ['0', null],
    ['2.5', null],
    ['two', null],
    ['', null],
  ])('page %j of 1,014 records jumps to offset %j', (typed, offset) => {
    expect(offsetOfPage(typed, 1014, 50)).toBe(offset);
  });
});
