// The frame every dialog shares: an overlay over the whole window, a panel with
// a head (eyebrow, heading, close button), a scrolling body and a foot. It
// takes the keyboard focus while it is open: focus moves into the panel, Tab
// stays inside it, Escape closes it, and focus returns to where it was.

import type { ComponentChildren } from 'preact';
import { useEffect, useId, useRef, useState } from 'preact/hooks';
import { Icon } from './icons';
import './dialog-frame.css';

interface DialogFrameProps {
  eyebrow: string;
  heading: string;
  /** the Import studio's panel is narrower than the others */
  size?: 'import' | 'standard';
  /** dialogs opened on top of another dialog */
  layer?: 'base' | 'top';
  /** while work runs that closing would abandon, the dialog stays open */
  closeDisabled?: boolean;
  onClose: () => void;
  foot: ComponentChildren;
  children: ComponentChildren;
}

const FOCUSABLE = 'button:not(:disabled), select:not(:disabled), input:not(:disabled), textarea:not(:disabled), [href], [tabindex]:not([tabindex="-1"])';

export function DialogFrame(props: DialogFrameProps) {
  const { eyebrow, heading, size = 'standard', layer = 'base', closeDisabled = false, onClose, foot, children } = props;
  const headingId = useId();
  const panel = useRef<HTMLElement>(null);
  const close = () => {
    if (!closeDisabled) onClose();
  };
  useDialogFocus(panel);
  // Only a press that starts on the overlay itself closes: a drag that begins
  // inside the panel and ends outside it must not.
  const closeOnOverlayPress = (event: MouseEvent) => {
    if (event.target === event.currentTarget) close();
  };
  const keepKeysInside = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      close();
    } else if (event.key === 'Tab' && panel.current) {
      wrapTab(event, panel.current);
    }
  };
  return (
    <div class={`overlay overlay-${layer} overlay-${size}`} onMouseDown={closeOnOverlayPress}>
      <section
        ref={panel}
        class={`dialog dialog-${size}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        tabIndex={-1}
        onKeyDown={keepKeysInside}
      >
        <header class="dialog-head">
          <div>
            <p class="eyebrow">{eyebrow}</p>
            <h2 id={headingId}>{heading}</h2>
          </div>
          <button type="button" class="icon-button" aria-label="Close" disabled={closeDisabled} onClick={close}>
            <Icon name="close" />
          </button>
        </header>
        <div class="dialog-body">{children}</div>
        <footer class="dialog-foot">{foot}</footer>
      </section>
    </div>
  );
}

// Moves focus into the panel when the dialog opens (unless something inside
// already took it) and back to the control that opened it when it closes.
function useDialogFocus(panel: { current: HTMLElement | null }) {
  // Taken while the dialog first renders, before any control inside it takes focus.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  useEffect(() => {
    const element = panel.current;
    if (element && !element.contains(document.activeElement)) element.focus();
    return () => {
      if (opener?.isConnected) opener.focus();
    };
  }, []);
}

// Tab from the last control goes to the first, Shift+Tab from the first to the last.
function wrapTab(event: KeyboardEvent, panel: HTMLElement) {
  const controls = Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE));
  if (controls.length === 0) return;
  const first = controls[0];
  const last = controls[controls.length - 1];
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === panel)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}
