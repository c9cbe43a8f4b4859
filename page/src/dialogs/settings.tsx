// The small Settings dialog.

import { DialogFrame } from '../shell/dialog-frame';
import { Icon } from '../shell/icons';
import './settings.css';

export function SettingsDialog({ onClose }: { onClose: () => void }) {
  return (
    <DialogFrame
      eyebrow="VANTREL STUDIO"
      heading="Settings"
      onClose={onClose}
      foot={
        <button type="button" class="button primary" onClick={onClose}>
          Done
        </button>
      }
    >
      <section class="settings-section">
        <h3>Research data</h3>
        <div class="settings-row">
          <Icon name="check" />
          Local processing enabled
        </div>
      </section>
    </DialogFrame>
  );
}
