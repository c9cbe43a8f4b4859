// Small pieces that cards of several sheets and dialogs share.

import type { ComponentChildren } from 'preact';
import { MISSING } from '../format';
import { Icon, type IconName } from './icons';

export function CardHead({ title, note, children }: { title: string; note: string; children?: ComponentChildren }) {
  return (
    <header class="card-head">
      <div>
        <h3>{title}</h3>
        <p class="card-note">{note}</p>
      </div>
      {children}
    </header>
  );
}

/** One labelled line of a fact list; the list itself is a <dl class="fact-lines">. */
export function FactLine({ label, value }: { label: string; value: string }) {
  return (
    <div class="fact-line">
      <dt>{label}</dt>
      <dd>{value === '' ? MISSING : value}</dd>
    </div>
  );
}

/** A failure sentence next to the control that started the action. */
export function ErrorBox({ sentence }: { sentence: string }) {
  return (
    <div class="error-box" role="alert">
      <span class="error-mark" aria-hidden="true">
        !
      </span>
      <span>{sentence}</span>
    </div>
  );
}

/** What a sheet shows while there is nothing for it yet: an icon, a headline and a sentence. */
export function EmptySheetCard({ icon, title, children }: { icon: IconName; title: string; children: ComponentChildren }) {
  return (
    <section class="card empty-sheet-card">
      <span class="empty-sheet-icon">
        <Icon name={icon} size={22} />
      </span>
      <h2>{title}</h2>
      <p>{children}</p>
    </section>
  );
}
