// The sheets that are not built yet show their heading over an empty card.

import type { View } from '../../types';
import { SheetHeading } from './sheet-heading';

const HEADINGS: Record<Exclude<View, 'overview'>, { eyebrow: string; title: string }> = {
  dataset: { eyebrow: 'INSPECTED SOURCE RECORDS', title: 'Dataset' },
  journals: { eyebrow: 'STEP 2 · JOURNAL QUALITY', title: 'Where were these papers published?' },
  prisma: { eyebrow: 'REPORTING STANDARD', title: 'PRISMA 2020 flow' },
  summary: { eyebrow: 'FOR YOUR METHODS SECTION', title: 'Summary' },
  export: { eyebrow: 'OUTPUT', title: 'Export dataset' },
  maps: { eyebrow: 'STRUCTURE OF THE FIELD', title: 'Maps' },
  screening: { eyebrow: 'STEP 3 · TITLE AND ABSTRACT', title: 'Screening' },
};

export function PendingSheet({ view }: { view: Exclude<View, 'overview'> }) {
  const heading = HEADINGS[view];
  return (
    <>
      <SheetHeading eyebrow={heading.eyebrow} title={heading.title} />
      <section class="card pending-card" aria-label={heading.title} />
    </>
  );
}
