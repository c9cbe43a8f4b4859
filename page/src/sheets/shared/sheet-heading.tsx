// The heading block at the top of every sheet.

import type { ComponentChildren } from 'preact';

interface SheetHeadingProps {
  eyebrow: string;
  title: string;
  subtitle?: string;
  aside?: ComponentChildren;
}

export function SheetHeading({ eyebrow, title, subtitle, aside }: SheetHeadingProps) {
  return (
    <header class="sheet-heading">
      <div class="sheet-heading-text">
        <p class="eyebrow">{eyebrow}</p>
        <h1>{title}</h1>
        {subtitle && <p class="sheet-subtitle">{subtitle}</p>}
      </div>
      {aside}
    </header>
  );
}
