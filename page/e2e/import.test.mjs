// The Import studio end to end: real exports and spreadsheets through the real
// core, from the file choice to a saved project on the Overview sheet.

import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE, openStudio, runCommand, sample, screenshot, screenshots, shownText, workFolder } from './studio.mjs';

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
  assert.equal(
    await shownText(saveStep.locator('.fact-lines')),
    `Source ${combined.sourceFormat} Records to save ${combined.readyRecords} ` +
      `Duplicates skipped ${expected.duplicateRecords} ` +
      `Journal matching ${combined.matchedJournals} of ${combined.uniqueJournals} matched`,
  );
  await screenshot(t, page, '05-import-save');
  await saveStep.getByRole('button', { name: 'Save .vantrel project' }).click();

  await page.getByRole('heading', { name: combined.fileName }).waitFor();
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.ok(existsSync(join(projectPath, 'dataset.db')), 'the project folder was written');
  assert.match(await shownText(page.locator('.banner-dataset')), /Saved as Reef review\.vantrel$/);
  // The Overview shows what the saved project holds, as reopening it will.
  const reopened = runCommand(work, 'open_project', { projectPath });
  assert.equal(reopened.dataset.totalRecords, combined.readyRecords);
  assert.equal(
    await shownText(page.locator('.metric-card').first()),
    `PAPERS ${reopened.dataset.totalRecords} ${reopened.project.duplicatesSkipped} duplicates skipped`,
  );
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
  const columns = page.getByRole('dialog', { name: 'Match columns' });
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

test('a recognised export and two edited spreadsheets are matched file by file and saved together', DEADLINE, async (t) => {
  const work = workFolder(t);
  const scopus = sample('bibliometrix__scopus_sample.csv');
  const reading = join(work.projects, 'reading.csv');
  writeFileSync(reading, 'Paper name,Outlet\nCoral reefs under heat,Marine Ecology\nSeagrass after storms,Oikos\n');
  const notes = join(work.projects, 'notes.csv');
  writeFileSync(notes, 'Heading,Venue,When\nKelp forests,Ecology Letters,2022\n');
  const projectPath = join(work.projects, 'Mixed.vantrel');
  const { page, alerts, problems } = await openStudio(work, [[scopus, reading, notes], projectPath]);

  await page.getByRole('button', { name: 'Add data' }).click();
  await page.getByRole('button', { name: 'Choose files' }).click();
  const columns = page.getByRole('dialog', { name: 'Match columns' });
  const list = (label) => columns.locator('.column-row').filter({ hasText: label }).locator('select');
  const matching = (file, position) => columns.locator('.columns-step').filter({ hasText: file }).filter({ hasText: position });
  await matching('reading.csv', /^File 1 of 2 to match/i).waitFor();
  await list('Title').selectOption('Paper name');
  await list('Journal / source').selectOption('Outlet');
  await screenshot(t, page, '17-import-match-first-of-two');
  await columns.getByRole('button', { name: 'Match the next file' }).click();

  await matching('notes.csv', /^File 2 of 2 to match/i).waitFor();
  await list('Title').selectOption('Heading');
  await list('Journal / source').selectOption('Venue');
  await list('Year').selectOption('When');
  await columns.getByRole('button', { name: 'Read the file with these columns' }).click();

  const recognised = page.getByRole('dialog', { name: 'Dataset recognized' });
  await recognised.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Save .vantrel project' }).click();
  await page.getByRole('heading', { name: '3 source files' }).waitFor();

  const saved = runCommand(work, 'open_project', { projectPath });
  const scopusOnly = runCommand(work, 'inspect_import_many', { paths: [scopus] });
  assert.equal(saved.dataset.totalRecords, scopusOnly.combined.readyRecords + 3);
  assert.match(await shownText(page.locator('.metric-card').first()), new RegExp(`^PAPERS ${saved.dataset.totalRecords} `));
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('RIS and PubMed exports are told apart by content and saved together; a cut-off record needs review', DEADLINE, async (t) => {
  const work = workFolder(t);
  const cutOff = join(work.projects, 'cut off.txt');
  writeFileSync(cutOff, 'TY  - JOUR\r\nTI  - A whole record\r\nER  - \r\nTY  - JOUR\r\nTI  - The file ends in the mid');
  const sources = [
    sample('CiteSource__20221207_gambling-harms_crimjust_41.ris'),
    sample('CiteSource__20221207_gambling-harms_psycinfo_124.ris'),
    sample('synthesisr__PubMed_example.txt'),
    cutOff,
  ];
  const projectPath = join(work.projects, 'Gambling.vantrel');
  const expected = runCommand(work, 'inspect_import_many', { paths: sources });
  assert.deepEqual(
    expected.files.map((file) => [file.sourceFormat, file.totalRecords]),
    [['RIS', 41], ['RIS', 124], ['PubMed MEDLINE text', 3], ['RIS', 2]],
  );
  assert.ok(expected.duplicateRecords > 0, 'the two RIS exports share records');

  const { page, alerts, problems } = await openStudio(work, [sources, projectPath]);
  await page.getByRole('button', { name: 'Add data' }).click();
  await page.getByRole('button', { name: 'Choose files' }).click();
  const recognised = page.getByRole('dialog', { name: 'Dataset recognized' });
  const unfinished = recognised.locator('.issue-row').filter({ hasText: 'Unfinished records' });
  assert.match(await shownText(unfinished), /^1 Unfinished records These records never reach their end line/);
  await recognised.getByRole('button', { name: /Show file-by-file breakdown/ }).click();
  assert.match(await shownText(recognised.locator('.file-breakdown li').nth(2)), /^synthesisr__PubMed_example\.txt PubMed MEDLINE text · 3 rows/);
  await unfinished.scrollIntoViewIfNeeded();
  await screenshot(t, page, '19-import-ris-and-pubmed');
  await recognised.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Save .vantrel project' }).click();
  await page.getByRole('heading', { name: '4 source files' }).waitFor();

  const saved = runCommand(work, 'open_project', { projectPath });
  assert.equal(saved.dataset.totalRecords, expected.combined.readyRecords);
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('files that hold no records show their own sentence in the choose step', DEADLINE, async (t) => {
  const work = workFolder(t);
  const headerOnly = join(work.projects, 'header only.csv');
  writeFileSync(headerOnly, 'Title,Authors,Source title\n');
  const binary = join(work.projects, 'random.bin');
  writeFileSync(binary, Buffer.from([0x00, 0xff, 0xfe, 0x81, 0x0a, 0x00, 0xc3, 0x28, 0x0a, 0x90]));
  const cases = [
    [headerOnly, 'The selected files contain no research records.'],
    [binary, 'random.bin: the header row is missing or damaged.'],
  ];
  const { page, alerts, problems } = await openStudio(
    work,
    cases.map(([path]) => [path]),
  );
  await page.getByRole('button', { name: 'Add data' }).click();
  const studio = page.getByRole('dialog', { name: 'Add research data' });
  for (const [path, sentence] of cases) {
    await studio.getByRole('button', { name: 'Choose files' }).click();
    const alert = studio.getByRole('alert').filter({ hasText: sentence });
    assert.equal(await shownText(alert), `! ${sentence}`, path);
    assert.equal(await page.getByRole('dialog', { name: 'Match columns' }).count(), 0);
  }
  await screenshot(t, page, '18-import-no-records');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('files dropped on the window are read as if chosen; a drop in a web browser says to choose them', DEADLINE, async (t) => {
  const work = workFolder(t);
  const sources = [sample('synthesisr__scopus.csv'), sample('synthesisr__zoorec.txt')];
  const expected = runCommand(work, 'inspect_import_many', { paths: sources });
  const { page, alerts, problems } = await openStudio(work, []);
  await page.getByRole('heading', { name: 'Welcome to Vantrel Studio' }).waitFor();

  // The window hands dropped files to the page in this event; here the test plays the window.
  await page.evaluate((paths) => window.dispatchEvent(new CustomEvent('vantrel:files-dropped', { detail: paths })), sources);
  const recognised = page.getByRole('dialog', { name: 'Dataset recognized' });
  await recognised.waitFor();
  assert.match(await shownText(recognised.locator('.recognised-box')), new RegExp(`· ${expected.combined.totalRecords} records ·`));
  await page.keyboard.press('Escape');
  await recognised.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Add data' }).click();
  const studio = page.getByRole('dialog', { name: 'Add research data' });
  const emptyDrop = await page.evaluateHandle(() => new DataTransfer());
  await studio.locator('.drop-area').dispatchEvent('drop', { dataTransfer: emptyDrop });
  await studio.getByText('Files dropped on a web browser do not say where they are. Use “Choose files” instead.').waitFor();
  await screenshots(t, page, '18b-import-browser-drop');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('a long import shows how far it has got', DEADLINE, async (t) => {
  const work = workFolder(t);
  const source = join(work.projects, 'generated.csv');
  const rows = ['Title,Authors,Year,Source title,DOI,Abstract'];
  const abstract = 'Coral cover declined under repeated heat stress across the surveyed reefs. '.repeat(4);
  for (let index = 0; index < 100_000; index += 1) {
    rows.push(`Generated paper ${index},Author ${index % 97},${1990 + (index % 35)},Journal ${index % 211},10.5555/g${index},${abstract}`);
  }
  writeFileSync(source, `${rows.join('\n')}\n`);
  const projectPath = join(work.projects, 'Generated.vantrel');
  const { page, alerts, problems } = await openStudio(work, [[source], projectPath]);
  const reports = [];
  page.on('response', async (response) => {
    if (!response.url().includes('/call') || !response.request().postData()?.includes('"get_progress"')) return;
    const answer = await response.json().catch(() => null);
    if (answer?.ok) reports.push(answer.ok);
  });

  await page.getByRole('button', { name: 'Add data' }).click();
  await page.getByRole('button', { name: 'Choose files' }).click();
  await page.getByRole('dialog', { name: 'Dataset recognized' }).getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Save .vantrel project' }).click();
  const bar = page.getByRole('progressbar', { name: 'generated.csv' });
  await bar.waitFor();
  await screenshot(t, page, '20-import-progress');
  // The bar is filled to the share its text states (read in one go, so both are of one report).
  const shown = await page.evaluate(() => {
    const track = document.querySelector('.progress-track');
    const fill = document.querySelector('.progress-fill');
    const line = document.querySelector('.progress-line');
    if (!track || !fill || !line) return null;
    return { filled: (fill.getBoundingClientRect().width / track.getBoundingClientRect().width) * 100, line: line.textContent };
  });
  if (shown) {
    const stated = Number(/ (\d+)% /.exec(shown.line)?.[1] ?? NaN);
    if (!Number.isNaN(stated)) assert.ok(Math.abs(shown.filled - stated) < 1, `bar ${shown.filled}% beside "${shown.line}"`);
  }
  await page.getByRole('heading', { name: 'generated.csv' }).waitFor();

  assert.ok(reports.length > 0, 'the page saw progress while the project was saved');
  for (const report of reports) {
    // The rows are measured in bytes of the file; the work after them is named, with no total.
    if (report.total === 0) assert.match(report.item, /…$/);
    else assert.equal(report.item, 'generated.csv');
    assert.ok(report.done <= report.total, `${report.done} of ${report.total}`);
  }
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('reading a large file can be cancelled, and the files can be chosen again', DEADLINE, async (t) => {
  const work = workFolder(t);
  const source = join(work.projects, 'large.csv');
  const abstract = 'Coral cover declined under repeated heat stress across the surveyed reefs. '.repeat(4);
  const rows = ['Title,Authors,Year,Source title,DOI,Abstract'];
  for (let index = 0; index < 400_000; index += 1) {
    rows.push(`Large paper ${index},Author ${index % 97},${1990 + (index % 35)},Journal ${index % 211},10.5555/l${index},${abstract}`);
  }
  writeFileSync(source, `${rows.join('\n')}\n`);
  const small = sample('synthesisr__scopus.csv');
  const { page, alerts, problems } = await openStudio(work, [[source], [small]]);

  await page.getByRole('button', { name: 'Add data' }).click();
  const studio = page.getByRole('dialog', { name: 'Add research data' });
  await studio.getByRole('button', { name: 'Choose files' }).click();
  // While the file is read the choice waits and Cancel stops the reading (it closes the studio otherwise).
  await studio.getByRole('button', { name: 'Inspecting files…', disabled: true }).waitFor();
  await studio.getByRole('button', { name: 'Cancel' }).click();
  await studio.getByRole('button', { name: 'Choose files', disabled: false }).waitFor();
  await screenshot(t, page, '21-import-cancelled');
  assert.equal(await page.getByRole('dialog', { name: 'Dataset recognized' }).count(), 0);
  assert.equal(await studio.locator('.error-box').count(), 0, 'a cancelled reading is not shown as a failure');

  await studio.getByRole('button', { name: 'Choose files' }).click();
  await page.getByRole('dialog', { name: 'Dataset recognized' }).waitFor();
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
