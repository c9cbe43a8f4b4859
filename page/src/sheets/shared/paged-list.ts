// Where a list the core reads a page at a time stands: its search, its order,
// the page asked for and the page on screen. Every change that needs another
// page read bumps `serial`; an answer carries the serial it was asked under, so
// the answer of an older request is never shown over a newer one.

import { pageCount } from './pager';

/** A page the core answered, and the offset it was read at: the footer counts the rows on screen. */
export type ShownPage<Row> = { rows: Row[]; total: number; offset: number };

export interface PagedList<Sort extends string, Row> {
  query: string;
  sort: Sort;
  offset: number;
  pageSize: number;
  /** the request the page on screen should answer */
  serial: number;
  page: ShownPage<Row> | null;
  /** the last read failed: there is no page to show */
  failed: boolean;
}

export type PagedListAction<Sort extends string, Row> =
  | { type: 'searched'; query: string }
  | { type: 'sorted'; sort: Sort }
  | { type: 'moved'; offset: number }
  | { type: 'reread' }
  | { type: 'pageRead'; serial: number; page: ShownPage<Row> }
  | { type: 'pageFailed'; serial: number };

export function pagedList<Sort extends string, Row>(sort: Sort, pageSize: number): PagedList<Sort, Row> {
  return { query: '', sort, offset: 0, pageSize, serial: 0, page: null, failed: false };
}

/** The list read again from its first page, as after another view or another run is chosen. */
export function fromFirstPage<Sort extends string, Row>(list: PagedList<Sort, Row>): PagedList<Sort, Row> {
  return { ...list, offset: 0, serial: list.serial + 1 };
}

export function pagedListReducer<Sort extends string, Row>(
  list: PagedList<Sort, Row>,
  action: PagedListAction<Sort, Row>,
): PagedList<Sort, Row> {
  switch (action.type) {
    case 'searched':
      // Another search starts at its first page: the old page number may not exist in it.
      return fromFirstPage({ ...list, query: action.query });
    case 'sorted':
      return fromFirstPage({ ...list, sort: action.sort });
    case 'moved':
      return action.offset === list.offset ? list : { ...list, offset: action.offset, serial: list.serial + 1 };
    case 'reread':
      return { ...list, serial: list.serial + 1 };
    case 'pageRead': {
      if (action.serial !== list.serial) return list;
      const { page } = action;
      // Rows removed elsewhere can leave the page asked for past the end: the last page is read instead.
      if (page.rows.length === 0 && page.total > 0 && list.offset > 0) {
        const last = (pageCount(page.total, list.pageSize) - 1) * list.pageSize;
        if (last < list.offset) return { ...list, offset: last, serial: list.serial + 1 };
      }
      return { ...list, page, failed: false };
    }
    case 'pageFailed':
      return action.serial === list.serial ? { ...list, page: null, failed: true } : list;
  }
}
