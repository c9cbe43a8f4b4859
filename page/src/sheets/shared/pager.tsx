// Previous and Next around "Page n of N" for lists the core pages; the page
// number can be typed to jump there. After a move the list is shown from its top.

import { useEffect, useRef, useState } from 'preact/hooks';
import { formatCount } from '../../format';

interface PagerProps {
  offset: number;
  total: number;
  pageSize: number;
  onOffset: (offset: number) => void;
}

/** How many pages the list has: at least one. */
export function pageCount(total: number, pageSize: number): number {
  return Math.max(1, Math.ceil(total / pageSize));
}

/** The offset of a typed page number, or null when it is not a page of this list. */
export function offsetOfPage(typed: string, total: number, pageSize: number): number | null {
  const text = typed.trim().replace(/[,\s]/g, '');
  if (!/^\d+$/.test(text)) return null;
  const page = Number(text);
  return page >= 1 && page <= pageCount(total, pageSize) ? (page - 1) * pageSize : null;
}

export function Pager({ offset, total, pageSize, onOffset }: PagerProps) {
  const nav = useRef<HTMLElement>(null);
  const current = Math.floor(offset / pageSize) + 1;
  const [typed, setTyped] = useState(String(current));
  useEffect(() => setTyped(String(current)), [current]);

  function move(next: number) {
    onOffset(next);
    // The rows just read start at the top of the list, not where the pager was.
    const list = nav.current?.closest('.paged-list');
    list?.querySelectorAll<HTMLElement>('.table-scroll').forEach((part) => (part.scrollTop = 0));
    list?.scrollIntoView({ block: 'start' });
  }

  function jump() {
    const next = offsetOfPage(typed, total, pageSize);
    if (next === null) setTyped(String(current));
    else if (next !== offset) move(next);
  }

  return (
    <nav class="pager" aria-label="Pages" ref={nav}>
      <button type="button" class="button secondary small" disabled={offset === 0} onClick={() => move(Math.max(0, offset - pageSize))}>
        Previous
      </button>
      <label class="pager-jump">
        <span>Page</span>
        <input
          class="pager-number"
          aria-label="Page number"
          inputMode="numeric"
          value={typed}
          onInput={(event) => setTyped(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') jump();
          }}
          onBlur={jump}
        />
        <span>of {formatCount(pageCount(total, pageSize))}</span>
      </label>
      <button
        type="button"
        class="button secondary small"
        disabled={offset + pageSize >= total}
        onClick={() => move(offset + pageSize)}
      >
        Next
      </button>
    </nav>
  );
}
