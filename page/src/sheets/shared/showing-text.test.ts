import { describe, expect, it } from 'vitest';
import { showingText } from './showing-text';

const RECORDS = { one: 'record', many: 'records' };

describe('the line under a table', () => {
  it.each([
    ['an empty list', 0, 0, 0, false, 'No records'],
    ['a search that finds nothing', 0, 0, 0, true, 'No records match'],
    ['one row', 0, 1, 1, false, 'Showing 1 record'],
    ['one row found', 0, 1, 1, true, 'Showing 1 matching record'],
    ['one page', 0, 12, 12, false, 'Showing all 12 records'],
    ['one page found', 0, 12, 12, true, 'Showing all 12 matching records'],
    ['the first of several pages', 0, 50, 1014, false, 'Showing 1–50 of 1,014 records'],
    ['a middle page', 50, 50, 1014, false, 'Showing 51–100 of 1,014 records'],
    ['the last page, short', 1000, 14, 1014, false, 'Showing 1,001–1,014 of 1,014 records'],
    ['a later page of a search', 50, 12, 62, true, 'Showing 51–62 of 62 matching records'],
    ['a page past the end', 1050, 0, 1014, false, '1,014 records — none on this page'],
  ])('%s', (_case, offset, shown, total, filtered, text) => {
    expect(showingText({ offset, shown, total, filtered }, RECORDS)).toBe(text);
  });
});
