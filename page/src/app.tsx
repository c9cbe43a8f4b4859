// The top of the page: it holds the open project and everything that decides
// what is on screen, and hands each sheet and dialog what it needs.

import { useEffect, useReducer } from 'preact/hooks';
import { INITIAL_APP_STATE, appReducer, type AppDialog } from './app-state';
import { call, failureSentence, onFilesDropped, openDialog, setPathPrompter } from './client';
import { savedDataset } from './dataset';
import { ImportStudio } from './dialogs/import-studio';
import { PathPrompt } from './dialogs/path-prompt';
import { RecentProjects } from './dialogs/recent-projects';
import { SettingsDialog } from './dialogs/settings';
import { DatasetBanner, FailureBanner } from './shell/banners';
import { SheetTabs } from './shell/sheet-tabs';
import { Sidebar } from './shell/sidebar';
import { TopBar } from './shell/top-bar';
import { MapsSheet } from './sheets/maps/maps-sheet';
import { JournalsSheet } from './sheets/journals/journals';
import { ExportSheet } from './sheets/export/export';
import { OverviewSheet } from './sheets/overview/overview';
import { PapersSheet } from './sheets/papers/papers';
import { PendingSheet } from './sheets/shared/pending-sheet';
import { PrismaSheet } from './sheets/prisma/prisma';
import { SummarySheet } from './sheets/summary/summary';
import { ScreeningSheet } from './sheets/title-abstract/title-abstract';
import type { ImportPreview, OpenProjectResult, ProjectCommitSummary, RecentProject, View } from './types';

const OPEN_FAILED = 'The project could not be opened. Please choose another .vantrel project.';
const FORGET_FAILED = 'The recent-project entry could not be removed.';
const NOT_OPENED = 'Project could not be opened';
const RECENT_NOT_UPDATED = 'Recent projects could not be updated';

export function App() {
  const [state, dispatch] = useReducer(appReducer, INITIAL_APP_STATE);
  const { view, dataset, project, dialog, recentProjects, failure, sheetShowing, pathPrompt, droppedFiles } = state;

  useEffect(() => {
    call<RecentProject[]>('list_recent_projects').then(
      (projects) => dispatch({ type: 'recentProjectsListed', projects }),
      () => dispatch({ type: 'recentProjectsListed', projects: [] }),
    );
  }, []);

  useEffect(() => {
    const keepPage = (event: DragEvent) => event.preventDefault();
    window.addEventListener('dragover', keepPage);
    window.addEventListener('drop', keepPage);
    return () => {
      window.removeEventListener('dragover', keepPage);
      window.removeEventListener('drop', keepPage);
    };
  }, []);

  useEffect(() => onFilesDropped((paths) => dispatch({ type: 'filesDropped', paths })), []);

  useEffect(() => {
    setPathPrompter((request) => new Promise((answer) => dispatch({ type: 'pathPromptAsked', prompt: { request, answer } })));
    return () => setPathPrompter(null);
  }, []);

  const showSheet = (next: View) => dispatch({ type: 'sheetShown', view: next });
  const showFailure = (headline: string, sentence: string) => dispatch({ type: 'failed', failure: { headline, sentence } });

  async function registerRecent(projectPath: string) {
    const projects = await call<RecentProject[]>('register_recent_project', { projectPath });
    dispatch({ type: 'recentProjectsListed', projects });
  }

  async function openProjectAt(projectPath: string) {
    dispatch({ type: 'failureDismissed' });
    let opened: OpenProjectResult;
    try {
      opened = await call<OpenProjectResult>('open_project', { projectPath });
    } catch (reason) {
      showFailure(NOT_OPENED, failureSentence(reason, OPEN_FAILED));
      return;
    }
    dispatch({ type: 'projectOpened', dataset: opened.dataset, project: opened.project });
    dispatch({ type: 'dialogClosed', dialog: 'recent' });
    try {
      await registerRecent(opened.project.projectPath);
    } catch (reason) {
      showFailure(RECENT_NOT_UPDATED, failureSentence(reason, OPEN_FAILED));
    }
  }

  async function browseForProject() {
    let chosen: string[] | null;
    try {
      chosen = await openDialog({ multiple: false, directory: true, title: 'Open a Vantrel project', filters: [] });
    } catch (reason) {
      showFailure(NOT_OPENED, failureSentence(reason, OPEN_FAILED));
      return;
    }
    if (chosen) await openProjectAt(chosen[0]);
  }

  async function forgetRecentProject(projectPath: string) {
    try {
      dispatch({ type: 'recentProjectsListed', projects: await call<RecentProject[]>('forget_recent_project', { projectPath }) });
    } catch {
      showFailure(RECENT_NOT_UPDATED, FORGET_FAILED);
    }
  }

  async function finishImport(preview: ImportPreview, summary: ProjectCommitSummary) {
    dispatch({ type: 'projectOpened', dataset: savedDataset(preview, summary), project: summary });
    dispatch({ type: 'dialogClosed', dialog: 'import' });
    try {
      await registerRecent(summary.projectPath);
    } catch {
      // Registering happens in the background; the new project is open either way.
    }
  }

  function answerPathPrompt(paths: string[] | null) {
    pathPrompt?.answer(paths);
    dispatch({ type: 'pathPromptAnswered' });
  }

  const openImport = () => dispatch({ type: 'dialogOpened', dialog: 'import' });
  const openRecent = () => dispatch({ type: 'dialogOpened', dialog: 'recent' });
  const openSettings = () => dispatch({ type: 'dialogOpened', dialog: 'settings' });
  const closeDialog = (which: AppDialog) => () => dispatch({ type: 'dialogClosed', dialog: which });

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
        <TopBar project={project} onOpenProject={browseForProject} onAddData={openImport} />
        {failure && <FailureBanner failure={failure} onDismiss={() => dispatch({ type: 'failureDismissed' })} />}
        <DatasetBanner dataset={dataset} project={project} onImport={openImport} />
        <div class="sheet" key={sheetShowing}>
          <SheetOf
            view={view}
            dataset={dataset}
            project={project}
            onShowSheet={showSheet}
            onImport={openImport}
            onReopenProject={() => project && openProjectAt(project.projectPath)}
            onDuplicatesDecided={(openPairs, removed, byReviewer) =>
              dispatch({ type: 'duplicatesDecided', openPairs, removed, byReviewer })
            }
            onReviewQueue={() => dispatch({ type: 'queueReviewAsked' })}
            reviewQueue={state.reviewQueue}
          />
        </div>
      </main>
      <SheetTabs view={view} dataset={dataset} onShowSheet={showSheet} />
      {dialog === 'import' && (
        <ImportStudio dropped={droppedFiles} onClose={closeDialog('import')} onImported={finishImport} />
      )}
      {dialog === 'recent' && (
        <RecentProjects
          projects={recentProjects}
          failure={failure?.sentence ?? ''}
          onOpen={openProjectAt}
          onForget={forgetRecentProject}
          onBrowse={browseForProject}
          onClose={closeDialog('recent')}
        />
      )}
      {dialog === 'settings' && <SettingsDialog onClose={closeDialog('settings')} />}
      {pathPrompt && <PathPrompt request={pathPrompt.request} onAnswer={answerPathPrompt} />}
    </div>
  );
}

interface SheetOfProps {
  view: View;
  dataset: ImportPreview | null;
  project: ProjectCommitSummary | null;
  onShowSheet: (view: View) => void;
  onImport: () => void;
  onReopenProject: () => void;
  onDuplicatesDecided: (openPairs: number | null, removed: number, byReviewer: number) => void;
  onReviewQueue: () => void;
  reviewQueue: boolean;
}

// Which sheet each view shows: a new sheet is one case here.
function SheetOf(props: SheetOfProps) {
  const { view, dataset, project, onShowSheet, onImport, onReopenProject, onDuplicatesDecided, onReviewQueue, reviewQueue } = props;
  switch (view) {
    case 'overview':
      return (
        <OverviewSheet
          dataset={dataset}
          project={project}
          onShowSheet={onShowSheet}
          onImport={onImport}
          onReviewQueue={onReviewQueue}
        />
      );
    case 'dataset':
      return (
        <PapersSheet dataset={dataset} project={project} onDuplicatesDecided={onDuplicatesDecided} reviewQueue={reviewQueue} />
      );
    case 'journals':
      return <JournalsSheet dataset={dataset} project={project} onReopen={onReopenProject} />;
    case 'prisma':
      return <PrismaSheet dataset={dataset} project={project} onShowSheet={onShowSheet} />;
    case 'summary':
      return <SummarySheet project={project} />;
    case 'export':
      return <ExportSheet project={project} />;
    case 'maps':
      return <MapsSheet project={project} />;
    case 'screening':
      return <ScreeningSheet dataset={dataset} project={project} />;
    default:
      return <PendingSheet view={view} />;
  }
}
