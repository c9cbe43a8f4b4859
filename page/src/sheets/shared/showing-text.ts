// The line under every paged or growing table: which rows are on screen, out
// of how many. One wording for every table, so an empty list, a list that fits
// on one page and a search that finds nothing read the same everywhere.

import { formatCount } from '../../format';

/** What a table calls its rows, as in "1 record" and "12 records". */
export interface RowNoun {
  one: string;
  many: string;
}

export interface ShownRows {
  /** the place in the list of the first row on screen, from 0 */
  offset: number;
  /** how many rows are on screen */
  shown: number;
  /** how many rows the list holds, after its search and filter */
  total: number;
  /** a search or filter narrows the list */
  filtered: boolean;
}

export function showingText({ offset, shown, total, filtered }: ShownRows, noun: RowNoun): string {
  const matching = filtered ? 'matching ' : '';
  if (total === 0) return filtered ? `No ${noun.many} match` : `No ${noun.many}`;
  if (shown === 0) return `${formatCount(total)} ${matching}${noun.many} — none on this page`;
  if (total === 1) return `Showing 1 ${matching}${noun.one}`;
  if (offset === 0 && shown === total) return `Showing all ${formatCount(total)} ${matching}${noun.many}`;
  return `Showing ${formatCount(offset + 1)}–${formatCount(offset + shown)} of ${formatCount(total)} ${matching}${noun.many}`;
}
