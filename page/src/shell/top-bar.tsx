// The bar at the top of the workspace.

import { Icon } from './icons';

export function TopBar({ onOpenProject, onAddData }: { onOpenProject: () => void; onAddData: () => void }) {
  return (
    <header class="top-bar">
      <div class="save-state">
        <span class="save-check">
          <Icon name="check" size={13} />
        </span>
        Saved locally <small>• just now</small>
      </div>
      <div class="top-actions">
        <button type="button" class="button secondary" onClick={onOpenProject}>
          Open project
        </button>
        <button type="button" class="button primary small" onClick={onAddData}>
          <Icon name="plus" size={15} />
          Add data
        </button>
      </div>
    </header>
  );
}
