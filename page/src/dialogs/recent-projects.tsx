// The Recent projects dialog: the projects the core remembers, to reopen or forget.

import { firstCharacters, formatDate, shortenPathMiddle } from '../format';
import { ErrorBox } from '../shell/card-parts';
import { DialogFrame } from '../shell/dialog-frame';
import { Icon } from '../shell/icons';
import type { RecentProject } from '../types';
import './recent-projects.css';

/** About as many characters as the entry's width shows. */
const PATH_LIMIT = 72;

interface RecentProjectsProps {
  projects: RecentProject[];
  /** why the last opening failed, shown here because the dialog covers the banner */
  failure: string;
  onOpen: (projectPath: string) => void;
  onForget: (projectPath: string) => void;
  onBrowse: () => void;
  onClose: () => void;
}

export function RecentProjects({ projects, failure, onOpen, onForget, onBrowse, onClose }: RecentProjectsProps) {
  return (
    <DialogFrame
      eyebrow="PROJECTS"
      heading="Recent projects"
      onClose={onClose}
      foot={
        <>
          <button type="button" class="button secondary" onClick={onClose}>
            Close
          </button>
          <button type="button" class="button primary" onClick={onBrowse}>
            Browse for project
          </button>
        </>
      }
    >
      {failure !== '' && <ErrorBox sentence={failure} />}
      <div class="recent-list">
        {projects.length === 0 ? (
          <div class="recent-empty">
            <img src="/vantrel-mark.svg" alt="" width={44} height={44} />
            <strong>No recent projects yet</strong>
            <span>Projects you create or open will appear here for quick access.</span>
          </div>
        ) : (
          <ul>
            {projects.map((entry) => (
              <RecentEntry key={entry.projectId} entry={entry} onOpen={onOpen} onForget={onForget} />
            ))}
          </ul>
        )}
      </div>
    </DialogFrame>
  );
}

interface RecentEntryProps {
  entry: RecentProject;
  onOpen: (projectPath: string) => void;
  onForget: (projectPath: string) => void;
}

function RecentEntry({ entry, onOpen, onForget }: RecentEntryProps) {
  return (
    <li class={entry.available ? 'recent-entry' : 'recent-entry unavailable'}>
      <button type="button" class="recent-open" disabled={!entry.available} onClick={() => onOpen(entry.projectPath)}>
        <span class="recent-monogram" aria-hidden="true">
          {firstCharacters(entry.projectName, 2).toUpperCase()}
        </span>
        <span class="recent-lines">
          <strong class="recent-name">{entry.projectName}</strong>
          <span class="recent-note">
            {entry.available ? `Opened ${formatDate(entry.lastOpenedAt)}` : 'Project was moved or is unavailable'}
          </span>
          <span class="recent-path" title={entry.projectPath}>
            {shortenPathMiddle(entry.projectPath, PATH_LIMIT)}
          </span>
        </span>
        {entry.available && <Icon name="chevron" size={16} />}
      </button>
      <button type="button" class="recent-remove" onClick={() => onForget(entry.projectPath)}>
        Remove
      </button>
    </li>
  );
}
