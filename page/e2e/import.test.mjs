// The Import studio end to end: real exports and spreadsheets through the real
// core, from the file choice to a saved project on the Overview sheet.

import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE, openStudio, runCommand, sample, screenshot, shownText, workFolder } from './studio.mjs';

test('a Scopus CSV and a WoS plain-text export merge into one project that is listed as recent', DEADLINE, async (t) => {
  const work = workFolder(t);
  const sources = [sample('synthesisr__scopus.csv'), sample('synthesisr__zoorec.txt')];
  const projectPath = join(work.projects, 'Reef review.vantrel');
  // The page must show what the core finds in these two files.
  const expected = runCommand(work, 'inspect_import_many', { paths: sources });
  assert.ok(expected.duplicateRecords > 0, 'the two exports share records');

  const { page, alerts, problems } = await openStudio(work, [sources, projectPath]);
  await page.getByRole('heading', { name: 'Welcome to Vantrel Studio' }).waitFor();
  await screenshot(t, page, '01-welcome');

  await page.getByRole('button', { name: 'Add data' }).click();
  const studio = page.getByRole('dialog', { name: 'Add research data' });
  await studio.waitFor();
  await screenshot(t, page, '02-import-choose');
  await studio.getByRole('button', { name: 'Choose files' }).click();

  const recognised = page.getByRole('dialog', { name: 'Dataset recognized' });
  const { combined } = expected;
  assert.equal(
    await shownText(recognised.locator('.recognised-box')),
    `${combined.sourceFormat} recognized ${combined.fileName} · ${combined.totalRecords} records · ` +
      `${expected.duplicateRecords} duplicates will be skipped Ready to review`,
  );
  await screenshot(t, page, '03-import-recognised');
  await recognised.getByRole('button', { name: /Show file-by-file breakdown/ }).click();
  const [scopus, zoorec] = expected.files;
  assert.equal(
    await shownText(recognised.locator('.file-breakdown li').nth(1)),
    `${zoorec.fileName} ${zoorec.sourceFormat} · ${zoorec.totalRecords} rows · ${zoorec.keptRecords} kept · ` +
      `${zoorec.duplicateRecords} duplicates skipped`,
  );
  assert.equal(scopus.duplicateRecords, 0);
  assert.match(await shownText(recognised.locator('.skipped-title')), /^Skipped duplicates \(first 5 of \d+\) — the full list/);
  assert.equal(await recognised.locator('.skipped-duplicates li').count(), 5);
  await screenshot(t, page, '04-import-breakdown');

  await recognised.getByRole('button', { name: 'Continue' }).click();
  const saveStep = page.getByRole('dialog', { name: 'Create your Vantrel project' });
  assert.match(
    await shownText(saveStep.locator('.fact-lines')),
    new RegExp(`Journal matching ${combined.matchedJournals} of ${combined.uniqueJournals} matched`),
  );
  await screenshot(t, page, '05-import-save');
  await saveStep.getByRole('button', { name: 'Save .vantrel project' }).click();

  await page.getByRole('heading', { name: combined.fileName }).waitFor();
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.ok(existsSync(join(projectPath, 'dataset.db')), 'the project folder was written');
  assert.match(await shownText(page.locator('.banner-dataset')), /Saved as Reef review\.vantrel$/);
  assert.match(await shownText(page.locator('.metric-card').first()), new RegExp(`^PAPERS ${combined.totalRecords} `));
  await screenshot(t, page, '06-overview-after-import');
  await page.getByRole('button', { name: /^Import details/ }).click();
  await page.getByRole('heading', { name: 'Publication years' }).waitFor();
  await screenshot(t, page, '07-overview-details');

  await page.locator('.project-switcher').click();
  const recent = page.getByRole('dialog', { name: 'Recent projects' });
  assert.match(await shownText(recent.locator('.recent-entry')), new RegExp(`^RE Reef review Opened .+ ${projectPath}`));
  await screenshot(t, page, '08-recent-projects');

  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('a spreadsheet with unrecognised columns is read with the columns the user points out', DEADLINE, async (t) => {
  const work = workFolder(t);
  const source = join(work.projects, 'my reading list.csv');
  writeFileSync(
    source,
    'Paper name,Writers,Outlet,Published\n' +
      '"Coral reefs, heat and time",Ana Silva; Bo Chen,Marine Ecology Progress Series,2019\n' +
      'Seagrass recovery after storms,Chris Doe,Journal of Ecology,2021\n',
  );
  const projectPath = join(work.projects, 'Reading list.vantrel');
  const { page, alerts, problems } = await openStudio(work, [[source], projectPath]);

  await page.getByRole('button', { name: 'Import research data' }).first().click();
  await page.getByRole('button', { name: 'Choose files' }).click();
  const columns = page.getByRole('dialog', { name: 'Create your Vantrel project' });
  assert.match(await shownText(columns.locator('.columns-intro')), /hold what in my reading list\.csv\. Point them out/);
  const read = columns.getByRole('button', { name: 'Read the file with these columns' });
  assert.ok(await read.isDisabled(), 'nothing can be read before a title column is chosen');
  assert.equal(await read.getAttribute('title'), 'Choose the column holding titles.');
  const list = (label) => columns.locator('.column-row').filter({ hasText: label }).locator('select');
  assert.deepEqual(await list('Title').locator('option').allInnerTexts(), [
    '— not in this file —',
    'Paper name · e.g. Coral reefs, heat and time',
    'Writers · e.g. Ana Silva; Bo Chen',
    'Outlet · e.g. Marine Ecology Progress Seri',
    'Published · e.g. 2019',
  ]);
  await screenshot(t, page, '09-import-columns');

  await list('Title').selectOption('Paper name');
  await list('Authors').selectOption('Writers');
  await list('Year').selectOption('Published');
  await list('Journal / source').selectOption('Outlet');
  await read.click();
  const recognised = page.getByRole('dialog', { name: 'Dataset recognized' });
  assert.match(await shownText(recognised.locator('.recognised-box')), /my reading list\.csv · 2 records Ready to review$/);
  assert.match(await shownText(recognised.locator('.found-tiles')), /^4 core fields mapped 2 records ready/);
  await screenshot(t, page, '10-import-recognised-with-columns');
  await recognised.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Save .vantrel project' }).click();

  await page.getByRole('heading', { name: 'my reading list.csv' }).waitFor();
  // The saved papers carry the columns the user chose.
  const saved = runCommand(work, 'open_project', { projectPath });
  const titles = saved.dataset.papers.map((paper) => `${paper.title} | ${paper.journal} | ${paper.year}`).sort();
  assert.deepEqual(titles, [
    'Coral reefs, heat and time | Marine Ecology Progress Series | 2019',
    'Seagrass recovery after storms | Journal of Ecology | 2021',
  ]);
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('markup in imported titles, journals and names is shown as text and never runs', DEADLINE, async (t) => {
  const work = workFolder(t);
  const hostileName = '<img src=x onerror=window.__pwned=1>';
  const source = join(work.projects, `${hostileName}.csv`);
  const scriptTitle = '<script>window.__pwned=1</script> Reef study';
  const imageJournal = '<img src=x onerror="window.__pwned=1;alert(1)"> Journal';
  const row = `"Doe J.","${scriptTitle}",2020,"${imageJournal.replace(/"/g, '""')}",3,10.1000/xss1\n`;
  writeFileSync(source, `Authors,Title,Year,Source title,Cited by,DOI\n${row}${row}`);
  const projectPath = join(work.projects, `${hostileName}.vantrel`);
  const { page, alerts, problems } = await openStudio(work, [[source], projectPath]);

  await page.getByRole('button', { name: 'Add data' }).click();
  await page.getByRole('button', { name: 'Choose files' }).click();
  const recognised = page.getByRole('dialog', { name: 'Dataset recognized' });
  await recognised.getByRole('button', { name: /Show file-by-file breakdown/ }).click();
  const sample = recognised.locator('.skipped-duplicates li');
  assert.equal(await shownText(sample.locator('strong')), scriptTitle);
  assert.equal(
    await shownText(sample.locator('span')),
    `2020 · ${imageJournal} · 10.1000/xss1 · Same DOI · ${hostileName}.csv`,
  );
  await screenshot(t, page, '11-hostile-recognised');
  await recognised.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Save .vantrel project' }).click();

  await page.getByRole('heading', { name: `${hostileName}.csv` }).waitFor();
  assert.equal(await shownText(page.locator('.switcher-name')), hostileName);
  await screenshot(t, page, '12-hostile-overview');
  await page.locator('.project-switcher').click();
  assert.equal(await shownText(page.locator('.recent-name')), hostileName);
  await screenshot(t, page, '13-hostile-recent-projects');

  assert.equal(await page.evaluate(() => typeof window.__pwned), 'undefined');
  assert.equal(await page.locator('img[src="x"], script:not([src])').count(), 0, 'no imported markup became elements');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
