// Previous and Next around the current page number, for lists the core pages.

import { formatCount } from '../format';

interface PagerProps {
  offset: number;
  total: number;
  pageSize: number;
  onOffset: (offset: number) => void;
}

export function Pager({ offset, total, pageSize, onOffset }: PagerProps) {
  return (
    <nav class="pager" aria-label="Pages">
      <button
        type="button"
        class="button secondary small"
        disabled={offset === 0}
        onClick={() => onOffset(Math.max(0, offset - pageSize))}
      >
        Previous
      </button>
      <span class="pager-number" aria-current="page">
        {formatCount(Math.floor(offset / pageSize) + 1)}
      </span>
      <button
        type="button"
        class="button secondary small"
        disabled={offset + pageSize >= total}
        onClick={() => onOffset(offset + pageSize)}
      >
        Next
      </button>
    </nav>
  );
}
