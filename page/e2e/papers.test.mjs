// The Papers sheet end to end: paging, searching and sorting the records of a
// saved project, and restoring a removed duplicate; then imported markup on
// every review sheet.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { skipWithout } from './core-commands.mjs';
import { count, DEADLINE, firstPageLine, openStudio, runCommand, sample, savedProject, screenshots, sheetTab, shownText, workFolder } from './studio.mjs';

const LEDGER = ['list_papers', 'list_import_duplicates', 'restore_duplicate'];
const SCREENING = ['apply_quality_screening', 'list_screening_rules', 'list_screening_decisions', 'load_prisma_report'];


async function openSavedProject(work, projectPath) {
  const studio = await openStudio(work, [projectPath]);
  await studio.page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await studio.page.locator('.banner-dataset').waitFor();
  return studio;
}

test('records are paged, searched and sorted, and a removed duplicate is restored', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, LEDGER)) return;
  const sources = [sample('synthesisr__scopus.csv'), sample('synthesisr__zoorec.txt')];
  const { projectPath } = savedProject(work, 'Reef review', sources);
  const listPapers = (query, sort, offset) =>
    runCommand(work, 'list_papers', { projectPath, query, sort, limit: 50, offset });
  const { total } = listPapers('', null, 0);
  const ledger = runCommand(work, 'list_import_duplicates', { projectPath });
  assert.ok(total > 100 && ledger.length > 1, 'a project of several pages with duplicates');
  const { page, alerts, problems } = await openSavedProject(work, projectPath);
  const { dataset } = runCommand(work, 'open_project', { projectPath });

  await sheetTab(page, 'Papers').click();
  const foot = page.locator('.records-card .table-foot');
  const firstTitle = page.locator('.records-table tbody tr').first().locator('strong');
  await foot.getByText(`Showing 1–50 of ${count(total)} records`).waitFor();
  assert.equal(
    await shownText(page.locator('.sheet-subtitle')),
    `${count(total)} records from ${dataset.fileName} — all searchable.`,
  );
  await screenshots(t, page, '30-papers');

  // The pager of the records, not the moves of the possible-duplicates card.
  const pager = page.locator('.records-card');
  await pager.getByRole('button', { name: 'Next' }).click();
  await foot.getByText(`Showing 51–100 of ${count(total)} records`).waitFor();
  assert.equal(await firstTitle.innerText(), listPapers('', null, 50).rows[0].title || 'Title needs review');
  assert.equal(await page.locator('.pager-number').inputValue(), '2');
  assert.equal(await shownText(page.locator('.pager-jump')), `Page of ${count(Math.ceil(total / 50))}`);
  // The next page is read from the table's top, not from where the pager was.
  const top = (await pager.boundingBox()).y;
  assert.ok(top >= 0 && top <= 90, `the list scrolled to its top (${top})`);
  // A typed page number jumps there.
  await page.locator('.pager-number').fill(String(Math.ceil(total / 50)));
  await page.locator('.pager-number').press('Enter');
  await foot.getByText(new RegExp(`^Showing ${count(Math.floor((total - 1) / 50) * 50 + 1)}–`)).waitFor();
  await page.locator('.pager-number').fill('1');
  await page.locator('.pager-number').press('Enter');
  await foot.getByText(`Showing 1–50 of ${count(total)} records`).waitFor();
  await pager.getByRole('button', { name: 'Next' }).click();
  await foot.getByText(`Showing 51–100 of ${count(total)} records`).waitFor();
  await pager.getByRole('button', { name: 'Previous' }).click();
  await foot.getByText(`Showing 1–50 of ${count(total)} records`).waitFor();
  assert.ok(await pager.getByRole('button', { name: 'Previous' }).isDisabled());

  await page.getByLabel('Sort records').selectOption('citations');
  const [mostCited] = listPapers('', 'citations', 0).rows;
  await page.waitForFunction(
    (title) => document.querySelector('.records-table tbody strong')?.textContent === title,
    mostCited.title,
  );

  const word = mostCited.title.split(/\s+/).find((piece) => piece.length > 6);
  const matches = listPapers(word, 'citations', 0);
  await page.getByPlaceholder('Search title, author, journal, DOI…').fill(word);
  await foot.getByText(firstPageLine(matches.total, 50, ['record', 'records'], true), { exact: true }).waitFor();
  assert.equal(await page.locator('.records-table tbody tr').count(), matches.rows.length);
  // The subtitle counts the dataset, not the search.
  assert.match(await shownText(page.locator('.sheet-subtitle')), new RegExp(`^${count(total)} records from`));
  await page.getByPlaceholder('Search title, author, journal, DOI…').fill('no record has this text');
  await foot.getByText('No records match', { exact: true }).waitFor();
  assert.equal(await shownText(page.locator('.records-table .no-rows')), 'No records match “no record has this text”.');
  await screenshots(t, page, '31-papers-nothing-found');

  // The ledger: each removed record beside the kept one, and a restore.
  await page.getByRole('button', { name: `Removed duplicates (${ledger.length})` }).click();
  const pairs = page.locator('.duplicate-pair');
  await pairs.first().waitFor();
  assert.equal(await pairs.count(), ledger.length);
  const [first] = ledger;
  assert.equal(
    await shownText(pairs.first()),
    (
      `Kept ${first.keptTitle ?? first.title} ${first.keptFile ?? '—'} Removed ${first.title} ${first.fileName} · row ` +
      `${first.sourceRow} · ${first.year ?? '—'} · ${first.doi || 'no DOI'} · ${first.matchedOn} Not a duplicate — restore`
    ).replace(/\s+/g, ' '),
  );
  await screenshots(t, page, '32-papers-ledger');
  await pairs.first().getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await page
    .locator('.duplicates-message')
    .getByText(`“${first.title}” is back in the dataset.`)
    .waitFor();
  await page.getByRole('button', { name: 'Hide removed duplicates' }).waitFor();
  // The ledger is read again after the message shows.
  await pairs.nth(ledger.length - 1).waitFor({ state: 'detached' });
  assert.equal(await pairs.count(), ledger.length - 1);
  await page.locator('.sheet-subtitle').getByText(`${count(total + 1)} records from`).waitFor();
  await screenshots(t, page, '33-papers-restored');
  await page.getByRole('button', { name: 'Hide removed duplicates' }).click();
  await page.getByRole('button', { name: `Removed duplicates (${ledger.length - 1})` }).waitFor();

  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('of two imported files of one name, the removed duplicate chosen is the one restored', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, LEDGER)) return;
  // Every Web of Science export is named savedrecs.txt: here two, each holding one record twice at the same lines.
  const wosRecord = (title, doi) => `PT J\nAU Reef, A\nTI ${title}\nSO MARINE BIOLOGY\nPY 2020\nDI ${doi}\nER\n\n`;
  const wosExport = (folder, title, doi) => {
    mkdirSync(join(work.projects, folder));
    const path = join(work.projects, folder, 'savedrecs.txt');
    writeFileSync(path, `FN Web of Science\nVR 1.0\n${wosRecord(title, doi)}${wosRecord(title, doi)}EF\n`);
    return path;
  };
  const coral = 'Coral bleaching in shallow reefs';
  const seagrass = 'Seagrass meadows store carbon';
  const { projectPath } = savedProject(work, 'Two exports', [
    wosExport('first', coral, '10.1000/coral'),
    wosExport('second', seagrass, '10.1000/seagrass'),
  ]);
  const ledger = runCommand(work, 'list_import_duplicates', { projectPath });
  assert.deepEqual(
    ledger.map((row) => [row.fileName, row.sourceRow, row.title]),
    [
      ['savedrecs.txt', 11, coral],
      ['savedrecs.txt', 11, seagrass],
    ],
  );
  const { page, alerts, problems } = await openSavedProject(work, projectPath);
  await sheetTab(page, 'Papers').click();
  await page.getByRole('button', { name: 'Removed duplicates (2)' }).click();
  const pairs = page.locator('.duplicate-pair');
  await pairs.nth(1).getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await page.locator('.duplicates-message').getByText(`“${seagrass}” is back in the dataset.`, { exact: false }).waitFor();
  await pairs.nth(1).waitFor({ state: 'detached' });
  assert.ok((await shownText(pairs.first())).includes(`Removed ${coral} savedrecs.txt · row 11`));
  assert.deepEqual(
    runCommand(work, 'list_import_duplicates', { projectPath }).map((row) => row.title),
    [coral],
  );
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('markup in titles, journals and a screening label shows as text on the review sheets', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, [...LEDGER, ...SCREENING])) return;
  const source = join(work.projects, 'hostile.csv');
  const scriptTitle = '<script>window.__pwned=1</script> Reef study';
  const imageJournal = '<img src=x onerror="window.__pwned=1;alert(1)"> Journal';
  const label = '<img src=x onerror=window.__pwned=1> run';
  const row = (doi) => `"Doe J.","${scriptTitle}",2020,"${imageJournal.replace(/"/g, '""')}",3,${doi}\n`;
  writeFileSync(source, `Authors,Title,Year,Source title,Cited by,DOI\n${row('10.1000/xss1')}${row('10.1000/xss1')}`);
  const { projectPath } = savedProject(work, 'Hostile', [source]);
  runCommand(work, 'apply_quality_screening', {
    projectPath,
    label,
    rule: { abdc: null, abs: null, scopus: null, ft50: true, yearFrom: null, yearTo: null, documentTypes: [], languages: [] },
  });
  const { page, alerts, problems } = await openSavedProject(work, projectPath);

  await sheetTab(page, 'Papers').click();
  await page.locator('.records-table strong').getByText(scriptTitle, { exact: true }).waitFor();
  await page.getByRole('button', { name: 'Removed duplicates (1)' }).click();
  assert.ok((await shownText(page.locator('.duplicate-pair'))).includes(`Removed ${scriptTitle} hostile.csv · row `));
  await screenshots(t, page, '34-hostile-papers');

  await sheetTab(page, 'Journals').click();
  assert.equal(await shownText(page.locator('.journal-row strong')), imageJournal);
  await page.getByRole('button', { name: /^Review results/ }).click();
  assert.equal(await shownText(page.locator('.history-label')), label);
  assert.equal(await shownText(page.locator('.decisions-title')), `Decisions — ${label}`);
  assert.equal(await shownText(page.locator('.decision-table td.title-cell strong')), scriptTitle);
  await screenshots(t, page, '35-hostile-journals');

  await sheetTab(page, 'PRISMA').click();
  const option = await page.getByLabel('Screening run').locator('option').first().textContent();
  assert.ok(option.startsWith(`${label} · `), option);

  assert.equal(await page.evaluate(() => typeof window.__pwned), 'undefined');
  assert.equal(await page.locator('img[src="x"], script:not([src])').count(), 0, 'no imported markup became elements');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
