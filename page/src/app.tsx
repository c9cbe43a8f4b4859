// The top of the page: it holds the open project and everything that decides
// what is on screen, and hands each sheet and dialog what it needs.

import { useEffect, useState } from 'preact/hooks';
import { call, failureSentence, openDialog, setPathPrompter, type PathRequest } from './client';
import { ImportStudio } from './dialogs/import-studio';
import { PathPrompt } from './dialogs/path-prompt';
import { RecentProjects } from './dialogs/recent-projects';
import { SettingsDialog } from './dialogs/settings';
import { DatasetBanner, ProjectErrorBanner } from './shell/banners';
import { SheetTabs } from './shell/sheet-tabs';
import { Sidebar } from './shell/sidebar';
import { TopBar } from './shell/top-bar';
import { ExportSheet } from './sheets/export';
import { OverviewSheet } from './sheets/overview';
import { PendingSheet } from './sheets/pending-sheet';
import { SummarySheet } from './sheets/summary';
import type { ImportPreview, OpenProjectResult, ProjectCommitSummary, RecentProject, View } from './types';

const OPEN_FAILED = 'The project could not be opened. Please choose another .vantrel project.';
const FORGET_FAILED = 'The recent-project entry could not be removed.';

interface PendingPathPrompt {
  request: PathRequest;
  answer: (paths: string[] | null) => void;
}

export function App() {
  const [view, setView] = useState<View>('overview');
  const [dataset, setDataset] = useState<ImportPreview | null>(null);
  const [project, setProject] = useState<ProjectCommitSummary | null>(null);
  const [importOpen, setImportOpen] = useState(false);
  const [recentOpen, setRecentOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [recentProjects, setRecentProjects] = useState<RecentProject[]>([]);
  const [projectError, setProjectError] = useState('');
  // Counts every time a sheet is shown anew, so that it starts afresh.
  const [sheetShowing, setSheetShowing] = useState(0);
  const [pathPrompt, setPathPrompt] = useState<PendingPathPrompt | null>(null);

  useEffect(() => {
    call<RecentProject[]>('list_recent_projects').then(setRecentProjects, () => setRecentProjects([]));
  }, []);

  useEffect(() => {
    setPathPrompter((request) => new Promise((answer) => setPathPrompt({ request, answer })));
    return () => setPathPrompter(null);
  }, []);

  function showSheet(next: View) {
    if (next === view) return;
    setView(next);
    setSheetShowing((count) => count + 1);
  }

  // A newly opened project always starts on a fresh Overview sheet.
  function showProject(nextDataset: ImportPreview, nextProject: ProjectCommitSummary) {
    setDataset(nextDataset);
    setProject(nextProject);
    setView('overview');
    setSheetShowing((count) => count + 1);
  }

  async function openProjectAt(projectPath: string) {
    setProjectError('');
    let opened: OpenProjectResult;
    try {
      opened = await call<OpenProjectResult>('open_project', { projectPath });
    } catch (reason) {
      setProjectError(failureSentence(reason, OPEN_FAILED));
      return;
    }
    showProject(opened.dataset, opened.project);
    setRecentOpen(false);
    try {
      setRecentProjects(await call<RecentProject[]>('register_recent_project', { projectPath: opened.project.projectPath }));
    } catch (reason) {
      setProjectError(failureSentence(reason, OPEN_FAILED));
    }
  }

  async function browseForProject() {
    let chosen: string[] | null;
    try {
      chosen = await openDialog({ multiple: false, directory: true, title: 'Open a Vantrel project', filters: [] });
    } catch (reason) {
      setProjectError(failureSentence(reason, OPEN_FAILED));
      return;
    }
    if (chosen) await openProjectAt(chosen[0]);
  }

  async function forgetRecentProject(projectPath: string) {
    try {
      setRecentProjects(await call<RecentProject[]>('forget_recent_project', { projectPath }));
    } catch {
      setProjectError(FORGET_FAILED);
    }
  }

  async function finishImport(preview: ImportPreview, summary: ProjectCommitSummary) {
    showProject(preview, summary);
    setImportOpen(false);
    try {
      setRecentProjects(await call<RecentProject[]>('register_recent_project', { projectPath: summary.projectPath }));
    } catch {
      // Registering happens in the background; the new project is open either way.
    }
  }

  function answerPathPrompt(paths: string[] | null) {
    pathPrompt?.answer(paths);
    setPathPrompt(null);
  }

  const openImport = () => setImportOpen(true);
  const openRecent = () => setRecentOpen(true);
  const openSettings = () => setSettingsOpen(true);

  return (
    <div class="app">
      <Sidebar
        view={view}
        dataset={dataset}
        project={project}
        onOpenRecent={openRecent}
        onImport={openImport}
        onShowExport={() => showSheet('export')}
        onOpenSettings={openSettings}
      />
      <main class="workspace">
        <TopBar onOpenProject={browseForProject} onAddData={openImport} />
        {projectError !== '' && <ProjectErrorBanner sentence={projectError} onDismiss={() => setProjectError('')} />}
        <DatasetBanner dataset={dataset} project={project} onImport={openImport} />
        <div class="sheet" key={sheetShowing}>
          {view === 'overview' ? (
            <OverviewSheet dataset={dataset} onShowSheet={showSheet} onImport={openImport} />
          ) : view === 'summary' ? (
            <SummarySheet project={project} />
          ) : view === 'export' ? (
            <ExportSheet project={project} />
          ) : (
            <PendingSheet view={view} />
          )}
        </div>
      </main>
      <SheetTabs view={view} dataset={dataset} onShowSheet={showSheet} />
      {importOpen && <ImportStudio onClose={() => setImportOpen(false)} onImported={finishImport} />}
      {recentOpen && (
        <RecentProjects
          projects={recentProjects}
          onOpen={openProjectAt}
          onForget={forgetRecentProject}
          onBrowse={browseForProject}
          onClose={() => setRecentOpen(false)}
        />
      )}
      {settingsOpen && <SettingsDialog onClose={() => setSettingsOpen(false)} />}
      {pathPrompt && <PathPrompt request={pathPrompt.request} onAnswer={answerPathPrompt} />}
    </div>
  );
}
