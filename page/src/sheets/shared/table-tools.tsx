// The tools above and below every table of records, journals or decisions:
// the search field, the choice lists (order, filter), and the footer that says
// which rows are on screen with the pager beside it when there are more pages.
// A table's container carries the class `paged-list`: a move to another page
// shows it from its top.

import type { ComponentChildren } from 'preact';
import { Icon } from '../../shell/icons';
import { Pager } from './pager';
import { showingText, type RowNoun, type ShownRows } from './showing-text';
import './data-tables.css';

interface SearchFieldProps {
  label: string;
  placeholder: string;
  value: string;
  onSearch: (query: string) => void;
}

export function SearchField({ label, placeholder, value, onSearch }: SearchFieldProps) {
  return (
    <label class="search-field">
      <Icon name="search" size={16} />
      <input
        type="search"
        placeholder={placeholder}
        aria-label={label}
        value={value}
        onInput={(event) => onSearch(event.currentTarget.value)}
      />
    </label>
  );
}

interface ChoiceProps<Value extends string> {
  label: string;
  value: Value;
  options: [Value, string][];
  disabled?: boolean;
  onChoose: (value: Value) => void;
}

/** A list of choices: a table's order or filter, or a setting of a form such as the quality filter's. */
export function Choice<Value extends string>({ label, value, options, disabled, onChoose }: ChoiceProps<Value>) {
  return (
    <select
      aria-label={label}
      value={value}
      disabled={disabled}
      onChange={(event) => onChoose(event.currentTarget.value as Value)}
    >
      {options.map(([option, shown]) => (
        <option key={option} value={option}>
          {shown}
        </option>
      ))}
    </select>
  );
}

interface TableFootProps {
  /** null while the first page is being read */
  rows: ShownRows | null;
  noun: RowNoun;
  /** given for lists read a page at a time: the pager shows when there is more than one page */
  paging?: { pageSize: number; onOffset: (offset: number) => void };
  /** a note about the whole list, after the count of rows shown */
  note?: ComponentChildren;
}

export function TableFoot({ rows, noun, paging, note }: TableFootProps) {
  return (
    <footer class="table-foot">
      <span>
        {rows ? showingText(rows, noun) : `Reading ${noun.many}…`}
        {note && <> · {note}</>}
      </span>
      {paging && rows && rows.total > paging.pageSize && (
        <Pager offset={rows.offset} total={rows.total} pageSize={paging.pageSize} onOffset={paging.onOffset} />
      )}
    </footer>
  );
}

/** The one row of a table with nothing to show, saying why. */
export function NoRows({ columns, children }: { columns: number; children: ComponentChildren }) {
  return (
    <tr class="no-rows">
      <td colSpan={columns}>{children}</td>
    </tr>
  );
}
