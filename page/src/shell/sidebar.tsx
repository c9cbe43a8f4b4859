// The dark rail along the left edge: brand, project switcher, project actions,
// privacy badge, settings and profile.

import { VERSION, formatCount } from '../format';
import type { ImportPreview, ProjectCommitSummary, View } from '../types';
import { Icon } from './icons';

interface SidebarProps {
  view: View;
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  onOpenRecent: () => void;
  onImport: () => void;
  onShowExport: () => void;
  onOpenSettings: () => void;
}

export function Sidebar({ view, dataset, project, onOpenRecent, onImport, onShowExport, onOpenSettings }: SidebarProps) {
  const name = project?.projectName || dataset?.fileName || 'No project open';
  return (
    <aside class="sidebar" aria-label="Sidebar">
      <div class="brand">
        <span class="brand-mark">
          <img src="/vantrel-mark.svg" alt="Vantrel" width={34} height={34} />
        </span>
        <span class="brand-words">
          <span class="brand-name">vantrel</span>
          <span class="brand-version">STUDIO · v{VERSION}</span>
        </span>
      </div>

      <button type="button" class="project-switcher" onClick={onOpenRecent}>
        <span class={dataset ? 'switcher-square loaded' : 'switcher-square'}>{dataset ? 'VD' : '—'}</span>
        <span class="switcher-lines">
          <span class="switcher-name">{name}</span>
          <span class="switcher-note">
            {dataset ? `${formatCount(dataset.totalRecords)} imported records` : 'Open or import to begin'}
          </span>
        </span>
        <span class="switcher-glyph" aria-hidden="true">⌄</span>
      </button>

      <p class="rail-label">PROJECT</p>
      <nav class="rail-items" aria-label="Project">
        <button type="button" class="rail-item" onClick={onImport}>
          <Icon name="upload" />
          Import data
        </button>
        <button type="button" class="rail-item" onClick={onOpenRecent}>
          <Icon name="dataset" />
          Open project
        </button>
        <button
          type="button"
          class={view === 'export' ? 'rail-item active' : 'rail-item'}
          aria-current={view === 'export' ? 'page' : undefined}
          onClick={onShowExport}
        >
          <Icon name="export" />
          Export
        </button>
      </nav>

      <div class="rail-bottom">
        <div class="privacy-badge">
          <span class="privacy-check">
            <Icon name="check" size={14} />
          </span>
          <span>
            <span class="privacy-title">Local processing</span>
            <span class="privacy-note">Research data stays on device</span>
          </span>
        </div>
        <button type="button" class="rail-item" onClick={onOpenSettings}>
          <Icon name="settings" />
          Settings
        </button>
        <div class="profile">
          <span class="profile-monogram" aria-hidden="true">VS</span>
          <span class="profile-lines">
            <span class="profile-name">Vantrel Studio</span>
            <span class="profile-note">Prototype workspace</span>
          </span>
          <button type="button" class="profile-more" aria-label="Open settings" onClick={onOpenSettings}>
            •••
          </button>
        </div>
      </div>
    </aside>
  );
}
