// The frame every dialog shares: an overlay over the whole window, a panel with
// a head (eyebrow, heading, close button), a scrolling body and a foot.

import type { ComponentChildren } from 'preact';
import { useId } from 'preact/hooks';
import { Icon } from './icons';
import './dialog-frame.css';

interface DialogFrameProps {
  eyebrow: string;
  heading: string;
  /** the Import studio's panel is narrower than the others */
  size?: 'import' | 'standard';
  /** dialogs opened on top of another dialog */
  layer?: 'base' | 'top';
  onClose: () => void;
  foot: ComponentChildren;
  children: ComponentChildren;
}

export function DialogFrame({ eyebrow, heading, size = 'standard', layer = 'base', onClose, foot, children }: DialogFrameProps) {
  const headingId = useId();
  // Only a press that starts on the overlay itself closes: a drag that begins
  // inside the panel and ends outside it must not.
  const closeOnOverlayPress = (event: MouseEvent) => {
    if (event.target === event.currentTarget) onClose();
  };
  return (
    <div class={`overlay overlay-${layer}`} onMouseDown={closeOnOverlayPress}>
      <section class={`dialog dialog-${size}`} role="dialog" aria-modal="true" aria-labelledby={headingId}>
        <header class="dialog-head">
          <div>
            <p class="eyebrow">{eyebrow}</p>
            <h2 id={headingId}>{heading}</h2>
          </div>
          <button type="button" class="icon-button" aria-label="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </header>
        <div class="dialog-body">{children}</div>
        <footer class="dialog-foot">{foot}</footer>
      </section>
    </div>
  );
}
