// The bar at the top of the workspace.

import type { ProjectCommitSummary } from '../types';
import { Icon } from './icons';

interface TopBarProps {
  project: ProjectCommitSummary | null;
  onOpenProject: () => void;
  onAddData: () => void;
}

export function TopBar({ project, onOpenProject, onAddData }: TopBarProps) {
  return (
    <header class="top-bar">
      {project ? (
        <div class="save-state">
          <span class="save-check">
            <Icon name="check" size={13} />
          </span>
          Saved locally
        </div>
      ) : (
        <div class="save-state">Nothing saved yet</div>
      )}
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
