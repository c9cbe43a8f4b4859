// The review sheets end to end on a freshly imported project: screening runs
// on the Journals sheet with their review and export, the title-matching
// level, and the PRISMA flow with the reviewer's figures and its PNG.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { test } from 'node:test';
import { skipWithout } from './core-commands.mjs';
import { DEADLINE, firstPageLine, openStudio, runCommand, sample, screenshots, sheetTab, shownText, workFolder } from './studio.mjs';

const SCREENING = [
  'apply_quality_screening',
  'list_screening_rules',
  'list_screening_decisions',
  'export_screening_csv',
  'load_prisma_report',
  'save_prisma_report',
];


// The core writes files whole under their final name, so the file appearing means it is complete.
async function fileWritten(file) {
  while (!existsSync(file)) await new Promise((wake) => setTimeout(wake, 50));
}

function pngSize(file) {
  const bytes = readFileSync(file);
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG signature');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('an imported project is screened, reviewed, exported and drawn as a PRISMA flow', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, SCREENING)) return;
  const sources = [sample('synthesisr__scopus.csv'), sample('synthesisr__zoorec.txt')];
  const projectPath = join(work.projects, 'Reef review.vantrel');
  const csvPath = join(work.projects, 'excluded decisions.csv');
  const pngPath = join(work.projects, 'flow.png');
  const { page, alerts, problems } = await openStudio(work, [sources, projectPath, csvPath, pngPath]);

  await page.getByRole('button', { name: 'Add data' }).click();
  await page.getByRole('button', { name: 'Choose files' }).click();
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Save .vantrel project' }).click();
  await page.locator('.banner-dataset').getByText('Saved as Reef review.vantrel').waitFor();
  const stored = runCommand(work, 'open_project', { projectPath }).project;
  assert.ok(stored.duplicatesSkipped > 0, 'the two exports share records');

  // PRISMA right after the import: the figures come from the saved project.
  await sheetTab(page, 'PRISMA').click();
  const box = (id) => page.locator(`[data-box="${id}"]`);
  // The lines of one box of the diagram, as drawn.
  const boxText = async (id) => (await box(id).locator('text').allTextContents()).join(' ');
  const waitForBox = (id, text) =>
    page.waitForFunction(
      ([boxId, expected]) =>
        [...document.querySelectorAll(`[data-box="${boxId}"] text`)].map((line) => line.textContent).join(' ') === expected,
      [id, text],
    );
  const databases = stored.recordCount + stored.duplicatesSkipped + stored.recordsSkipped;
  // Each database export is named with the records identified there.
  const perImport = runCommand(work, 'list_imports', { projectPath }).map(
    (row) => row.recordCount + row.duplicatesSkipped + row.recordsSkipped,
  );
  assert.equal(perImport.reduce((sum, n) => sum + n, 0), databases);
  const [scopus, zoorec] = perImport.map((n) => n.toLocaleString('en-US'));
  const identification =
    `Records identified from: Databases (n = ${databases.toLocaleString('en-US')}) ` +
    `– Scopus (n = ${scopus}) – Web of Science (n = ${zoorec}) Registers (n = —)`;
  await waitForBox('identification', identification);
  assert.equal(await boxText('screened'), `Records screened n = ${stored.recordCount.toLocaleString('en-US')}`);
  assert.equal(await boxText('excluded'), 'Records excluded Journal quality (n = 0)');
  assert.match(await shownText(page.locator('.no-run-note')), /^No screening run yet/);
  assert.equal(await box('included').getAttribute('data-dim'), 'yes');
  await screenshots(t, page, '20-prisma-new-project');

  await page.getByLabel('Reports assessed for eligibility').fill('204');
  await page.getByLabel('excluded for reason 1').fill('24');
  await page.getByLabel('Exclusion reason 1').fill('Not empirical');
  await page.getByLabel('Records from registers').fill('1,234');
  await page.getByLabel('Reports sought for retrieval').fill('n/a');
  assert.equal(await boxText('included'), 'Studies included in review n = — Reports of included studies (n = 180)');
  assert.equal(await box('included').getAttribute('data-dim'), 'yes', 'typed boxes stay dashed, as the footnote says');
  assert.match(await boxText('identification'), /Registers \(n = 1,234\)$/);
  assert.equal(await boxText('sought'), 'Reports sought for retrieval n = —');
  await page.getByText('Type a whole number, such as 1,234, or leave it empty.').waitFor();
  assert.equal(await box('sought').getAttribute('data-dim'), 'yes');
  await page.getByRole('button', { name: 'Go to Journals' }).click();

  // Journals: the default run, then one with a publication window.
  await page.getByRole('heading', { name: 'Journal quality filter' }).waitFor();
  await screenshots(t, page, '21-journals-filter');
  const apply = page.getByRole('button', { name: 'Apply filter to this project' });
  await apply.click();
  const outcome = page.locator('.run-outcome');
  await outcome.waitFor();
  let [newest] = runCommand(work, 'list_screening_rules', { projectPath });
  assert.equal(newest.label, 'ABDC 2025 ≥ A');
  assert.match(
    await shownText(outcome),
    new RegExp(`^${newest.included} papers included · ${newest.excluded} excluded.* Rule saved as “ABDC 2025 ≥ A”\\.`),
  );
  await screenshots(t, page, '22-journals-outcome');

  await page.getByLabel('Publication years', { exact: true }).check();
  await page.getByLabel('Publication years from').fill('20l5');
  assert.match(await shownText(page.locator('.run-error')), /^“20l5” is not a year/);
  assert.ok(await apply.isDisabled(), 'a mistyped year does not run');
  await page.getByLabel('Publication years from').fill('2015');
  await page.getByLabel('Publication years to').fill('2024');
  await apply.click();
  await outcome.getByText('“2015–2024 and ABDC 2025 ≥ A”').waitFor();
  const runs = runCommand(work, 'list_screening_rules', { projectPath });
  [newest] = runs;
  assert.equal(runs.length, 2);
  assert.match(await shownText(outcome), new RegExp(`^${newest.included} papers included · ${newest.excluded} excluded`));
  assert.equal(await shownText(page.locator('.results-toggle')), 'Hide results ▴');
  assert.equal(await page.locator('.history-run').count(), 2);
  assert.equal(await page.locator('.history-run.selected .history-label').innerText(), '2015–2024 and ABDC 2025 ≥ A');

  // Browsing the newest run's excluded decisions, then a search among them.
  const decisions = page.locator('.decisions');
  await decisions.getByRole('tab', { name: 'Excluded' }).click();
  const excluded = runCommand(work, 'list_screening_decisions', {
    projectPath,
    ruleId: newest.ruleId,
    decision: 'excluded',
    query: '',
    limit: 1,
    offset: 0,
  });
  const shownRows = Math.min(50, excluded.total);
  const DECISIONS = ['decision', 'decisions'];
  await decisions.locator('.table-foot').getByText(firstPageLine(excluded.total, 50, DECISIONS, true), { exact: true }).waitFor();
  assert.equal(await decisions.locator('tbody tr').count(), shownRows);
  assert.deepEqual([...new Set(await decisions.locator('tbody .pill').allInnerTexts())], ['Excluded']);
  await screenshots(t, page, '23-journals-decisions');
  const word = excluded.rows[0].title.split(/\s+/).find((piece) => piece.length > 6);
  const found = runCommand(work, 'list_screening_decisions', {
    projectPath,
    ruleId: newest.ruleId,
    decision: 'excluded',
    query: word,
    limit: 50,
    offset: 0,
  });
  await decisions.getByPlaceholder('Search title, journal or author…').fill(word);
  await decisions.locator('.table-foot').getByText(firstPageLine(found.total, 50, DECISIONS, true), { exact: true }).waitFor();
  assert.equal(await decisions.locator('tbody tr').count(), found.rows.length);

  // The export holds every excluded decision, whatever the search.
  await decisions.getByRole('button', { name: 'Export excluded CSV' }).click();
  await decisions.getByText(`${excluded.total.toLocaleString('en-US')} decisions exported to ${basename(csvPath)} in ${dirname(csvPath)}.`).waitFor();
  const lines = readFileSync(csvPath, 'utf8').trimEnd().split('\n');
  assert.equal(lines[0], '# Vantrel Studio screening export,,,,,,,,,');
  assert.equal(lines[1], '# Rule,2015–2024 and ABDC 2025 ≥ A,,,,,,,,');
  assert.equal(lines.length, 6 + excluded.total);
  assert.ok(lines.slice(6).every((line) => line.startsWith('excluded,')));
  await screenshots(t, page, '24-journals-exported');

  // PRISMA again: the typed figures came back from the project, and the newest run fills the excluded box.
  await sheetTab(page, 'PRISMA').click();
  await waitForBox('included', 'Studies included in review n = — Reports of included studies (n = 180)');
  assert.equal(await page.getByLabel('Records from registers').inputValue(), '1,234');
  assert.equal(
    await boxText('excluded'),
    `Records excluded Eligibility and journal quality (n = ${newest.excluded.toLocaleString('en-US')})`,
  );
  await page.getByLabel('Screening run').selectOption({ index: 1 });
  assert.equal(await boxText('excluded'), `Records excluded Journal quality (n = ${runs[1].excluded.toLocaleString('en-US')})`);
  await page.getByLabel('Include searches outside databases').check();
  await page.getByLabel('Records from websites').fill('12');
  // typed by the reviewer, so dashed as the footnote says
  assert.equal(await box('other-sources').getAttribute('data-dim'), 'yes');
  await screenshots(t, page, '25-prisma-filled');
  await page.getByRole('button', { name: 'Save figure (PNG)' }).click();
  await fileWritten(pngPath);
  await page.getByRole('status').filter({ hasText: /^Saved to .+\.png in / }).waitFor();
  const drawnHeight = Number(await page.locator('.prisma-card svg').getAttribute('height'));
  assert.deepEqual(pngSize(pngPath), { width: 2700, height: drawnHeight * 3 });
  const report = JSON.parse(runCommand(work, 'load_prisma_report', { projectPath }));
  assert.deepEqual([report.assessed, report.registers, report.websites], ['204', '1,234', '12']);

  // A new title-matching level reopens the project, whose PRISMA figures are the same as after the import.
  await sheetTab(page, 'Journals').click();
  await page.getByLabel('Title matching').selectOption('2');
  await page.waitForFunction(
    () => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent?.startsWith('Overview'),
  );
  await sheetTab(page, 'Journals').click();
  // The sheet shows the level the core now holds.
  await page.waitForFunction(() => document.querySelector('.matching-choice select')?.value === '2');
  await sheetTab(page, 'PRISMA').click();
  await waitForBox('identification', identification.replace('(n = —)', '(n = 1,234)'));
  assert.match(await boxText('included'), /^Studies included in review n = — Reports of included studies \(n = 180\)$/);

  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
