// The strip of sheet tabs along the bottom of the workspace.

import { formatCount } from '../format';
import type { ImportPreview, View } from '../types';

const TABS: { view: View; label: string }[] = [
  { view: 'overview', label: 'Overview' },
  { view: 'dataset', label: 'Papers' },
  { view: 'journals', label: 'Journals' },
  { view: 'prisma', label: 'PRISMA' },
  { view: 'summary', label: 'Summary' },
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
  return (
    <div class="sheet-tabs" role="tablist" aria-label="Project sheets">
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
