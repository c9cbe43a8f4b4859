// The strip of sheet tabs along the bottom of the workspace.

import { formatCount } from '../format';
import type { ImportPreview, View } from '../types';

const TABS: { view: View; label: string }[] = [
  { view: 'overview', label: 'Overview' },
  { view: 'dataset', label: 'Papers' },
  { view: 'journals', label: 'Journals' },
  { view: 'screening', label: 'Screening' },
  { view: 'prisma', label: 'PRISMA' },
  { view: 'summary', label: 'Summary' },
  { view: 'maps', label: 'Maps' },
];

function badgeOf(view: View, dataset: ImportPreview | null): string | null {
  if (!dataset) return null;
  if (view === 'dataset') return formatCount(dataset.totalRecords);
  if (view === 'journals') return formatCount(dataset.uniqueJournals);
  return null;
}

interface SheetTabsProps {
  view: View;
  dataset: ImportPreview | null;
  onShowSheet: (view: View) => void;
}

export function SheetTabs({ view, dataset, onShowSheet }: SheetTabsProps) {
  // Arrow keys, Home and End move between tabs as in any tab list; only the
  // selected tab is in the Tab order.
  const moveWithKeys = (event: KeyboardEvent) => {
    const index = TABS.findIndex((tab) => tab.view === view);
    const next = nextTabIndex(event.key, index, TABS.length);
    if (next === null) return;
    event.preventDefault();
    onShowSheet(TABS[next].view);
    const list = event.currentTarget as HTMLElement;
    list.querySelectorAll<HTMLElement>('[role="tab"]')[next]?.focus();
  };
  return (
    <div class="sheet-tabs" role="tablist" aria-label="Project sheets" onKeyDown={moveWithKeys}>
      {TABS.map((tab) => {
        const badge = badgeOf(tab.view, dataset);
        const selected = tab.view === view;
        return (
          <button
            key={tab.view}
            type="button"
            role="tab"
            class={selected ? 'sheet-tab selected' : 'sheet-tab'}
            aria-selected={selected}
            tabIndex={selected ? 0 : -1}
            onClick={() => onShowSheet(tab.view)}
          >
            {tab.label}
            {badge !== null && <span class="tab-badge">{badge}</span>}
          </button>
        );
      })}
    </div>
  );
}

/** The tab an arrow, Home or End key leads to from `index`, wrapping at both ends; null for other keys. */
export function nextTabIndex(key: string, index: number, count: number): number | null {
  if (key === 'ArrowRight') return (index + 1) % count;
  if (key === 'ArrowLeft') return (index - 1 + count) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}
