// What the pack's method paragraph states beyond the summary, read from the
// project: records identified per source (named as on the PRISMA sheet),
// duplicates removed automatically and confirmed by the reviewer, the
// newest journal-quality run and the title and abstract screening.

import { call } from '../../client';
import type { ProjectCommitSummary, RecordedDuplicate, SavedRule } from '../../types';
import { CONFIRMED_BY_REVIEWER, type MethodInputs, type PackTitleAbstract } from './publication-pack';
import { emptyReport, identifiedSources, parseReport, type ImportRow } from '../prisma/prisma-report';

export type ProjectFacts = Omit<MethodInputs, 'version' | 'titleMatching'>;

export async function readProjectFacts(project: ProjectCommitSummary): Promise<ProjectFacts> {
  const projectPath = project.projectPath;
  const [imports, reportText, ledger, runs, titleAbstract] = await Promise.all([
    call<ImportRow[]>('list_imports', { projectPath }),
    call<string>('load_prisma_report', { projectPath }).catch(() => ''),
    call<RecordedDuplicate[]>('list_import_duplicates', { projectPath }),
    call<SavedRule[]>('list_screening_rules', { projectPath }),
    call<PackTitleAbstract>('screening_progress', { projectPath }),
  ]);
  const report = parseReport(reportText) ?? emptyReport();
  const confirmed = ledger.filter((row) => row.matchedOn === CONFIRMED_BY_REVIEWER).length;
  const [newest] = runs;
  return {
    sources: identifiedSources(report, imports),
    duplicatesAutomatic: Math.max(0, project.duplicatesSkipped - confirmed),
    duplicatesConfirmed: confirmed,
    recordsSkipped: project.recordsSkipped,
    run: newest ? { label: newest.label, included: newest.included, excluded: newest.excluded } : null,
    titleAbstract: { screened: titleAbstract.screened, included: titleAbstract.included, excluded: titleAbstract.excluded },
  };
}
