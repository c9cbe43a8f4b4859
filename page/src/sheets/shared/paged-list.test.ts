import { describe, expect, it } from 'vitest';
import { pagedList, pagedListReducer, type PagedList, type PagedListAction } from './paged-list';

type List = PagedList<'source' | 'year', string>;
type Action = PagedListAction<'source' | 'year', string>;

const rows = (count: number) => Array.from({ length: count }, (_, index) => `row ${index}`);

/** A list of 120 rows read in pages of 50, shown at its third page. */
function atThirdPage(): List {
  const moved = pagedListReducer(pagedList<'source' | 'year', string>('source', 50), { type: 'moved', offset: 100 });
  return pagedListReducer(moved, { type: 'pageRead', serial: moved.serial, page: { rows: rows(20), total: 120, offset: 100 } });
}

describe('a list read a page at a time', () => {
  it.each<[string, Action]>([
    ['another search', { type: 'searched', query: 'reef' }],
    ['another order', { type: 'sorted', sort: 'year' }],
  ])('%s starts again at the first page and asks for it', (_case, action) => {
    const before = atThirdPage();
    const after = pagedListReducer(before, action);
    expect(after.offset).toBe(0);
    expect(after.serial).toBe(before.serial + 1);
  });

  it('keeps the page on screen until the next one is read, so the footer still counts what is shown', () => {
    const asked = pagedListReducer(atThirdPage(), { type: 'moved', offset: 50 });
    expect(asked.page?.offset).toBe(100);
    const read = pagedListReducer(asked, { type: 'pageRead', serial: asked.serial, page: { rows: rows(50), total: 120, offset: 50 } });
    expect(read.page?.offset).toBe(50);
  });

  it('ignores the answer of a request that a newer one replaced', () => {
    const first = atThirdPage();
    const typed = pagedListReducer(first, { type: 'searched', query: 'coral' });
    const stale = { rows: rows(20), total: 120, offset: 100 };
    expect(pagedListReducer(typed, { type: 'pageRead', serial: first.serial, page: stale })).toBe(typed);
    expect(pagedListReducer(typed, { type: 'pageFailed', serial: first.serial })).toBe(typed);
  });

  it('says when the page asked for could not be read, until a later one is', () => {
    const list = pagedListReducer(atThirdPage(), { type: 'moved', offset: 50 });
    const failed = pagedListReducer(list, { type: 'pageFailed', serial: list.serial });
    expect(failed).toMatchObject({ page: null, failed: true });
    const again = pagedListReducer(failed, { type: 'reread' });
    const read = pagedListReducer(again, { type: 'pageRead', serial: again.serial, page: { rows: rows(50), total: 120, offset: 50 } });
    expect(read.failed).toBe(false);
  });

  it('moves to the last page when rows removed elsewhere leave the page asked for empty', () => {
    const list = atThirdPage();
    const reread = pagedListReducer(list, { type: 'reread' });
    const shrunk = pagedListReducer(reread, { type: 'pageRead', serial: reread.serial, page: { rows: [], total: 90, offset: 100 } });
    expect(shrunk.offset).toBe(50);
    expect(shrunk.serial).toBe(reread.serial + 1);
  });

  it('shows an empty answer as it is when the list itself is empty', () => {
    const list = pagedListReducer(atThirdPage(), { type: 'searched', query: 'nothing' });
    const empty = { rows: [], total: 0, offset: 0 };
    expect(pagedListReducer(list, { type: 'pageRead', serial: list.serial, page: empty }).page).toEqual(empty);
  });
});
