// The Export sheet end to end: the dataset written with each choice of columns
// and in each format by the real core, read back with real readers.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE, openStudio, runCommand, sample, savedProject, screenshot, shownText, workFolder } from './studio.mjs';

const CORE = ['Title', 'Authors', 'Year', 'Source title', 'Cited by', 'DOI', 'ISSN'];
const RANKINGS = [
  'ABDC 2025',
  'ABS/AJG 2024',
  'FT50',
  'SJR quartile',
  'SJR 2024',
  'Publisher',
  'Ranking matched by',
];
const SCREENING = ['Screening decision', 'Qualifying list', 'Qualifying grade', 'Screening reason'];
const LINE_END = ' · CSV, XLSX, RIS or BibTeX · your research data never leaves this device.';

/** The message of a saved file: what was written, the file's name and its folder. */
const savedText = (what, path) => `${what} to ${basename(path)} in ${dirname(path)}.`;

/** The file read by Python's csv module: its rows, each a list of cells. */
function readCsv(path) {
  const script = 'import csv, json, sys\nwith open(sys.argv[1], newline="", encoding="utf-8") as f:\n    print(json.dumps(list(csv.reader(f))))';
  return JSON.parse(execFileSync('python3', ['-c', script, path], { encoding: 'utf8' }));
}

/** Waits until the export has renamed its file into place, which it does only when the file is complete. */
async function fileWritten(path) {
  for (let attempt = 0; attempt < 300 && !existsSync(path); attempt += 1) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.ok(existsSync(path), `${path} was written`);
}

/** Opens the project from the top bar and shows the Export sheet. */
async function openExportSheet(page) {
  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await page.locator('.banner-dataset').waitFor();
  await page.locator('.sidebar').getByRole('button', { name: 'Export' }).click();
  await page.getByRole('heading', { name: 'Export dataset' }).waitFor();
}

/** Exports once and reads the file back: the header and every row have the expected width. */
async function exportAndRead(page, recordCount, path) {
  await page.getByRole('button', { name: `Export ${recordCount} records (CSV)` }).click();
  await fileWritten(path);
  assert.equal(await shownText(page.locator('.export-success')), savedText(`${recordCount} records exported`, path));
  const rows = readCsv(path);
  assert.equal(rows.length, recordCount + 1, `${path} holds the header and one row per record`);
  assert.ok(rows.every((row) => row.length === rows[0].length), 'every row has as many cells as the header');
  return rows;
}

const option = (page, name) => page.getByRole('checkbox', { name: new RegExp(`^${name}`) });

test('the Export sheet writes the dataset with and without journal and source columns', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath, recordCount } = savedProject(work, 'Tourism review', [sample('bibliometrix__scopus_sample.csv')]);
  const existing = join(work.root, 'existing.csv');
  writeFileSync(existing, 'keep me');
  const outputs = ['rankings', 'original', 'source-file'].map((name) => join(work.root, `${name}.csv`));
  const { page, alerts, problems } = await openStudio(work, [projectPath, ...outputs, existing]);

  await openExportSheet(page);
  const columnLine = page.locator('.export-columns');
  assert.equal(await shownText(columnLine), `14 columns${LINE_END}`);
  await screenshot(t, page, 'export-1440');
  const withRankings = await exportAndRead(page, recordCount, outputs[0]);
  assert.deepEqual(withRankings[0], [...CORE, ...RANKINGS]);

  await option(page, 'Journal intelligence').click();
  await option(page, 'All original source columns').click();
  assert.equal(await shownText(columnLine), `7 columns + source columns${LINE_END}`);
  const withSources = await exportAndRead(page, recordCount, outputs[1]);
  assert.deepEqual(withSources[0].slice(0, CORE.length), CORE);
  const sourceColumns = withSources[0].slice(CORE.length);
  assert.ok(sourceColumns.length > 0 && sourceColumns.every((name) => name.startsWith('Source: ')), sourceColumns.join());

  await option(page, 'Source file').click();
  assert.equal(await shownText(columnLine), `8 columns + source columns${LINE_END}`);
  const withFile = await exportAndRead(page, recordCount, outputs[2]);
  assert.equal(withFile[0][CORE.length], 'Source file');
  assert.ok(withFile.slice(1).every((row) => row[CORE.length] === 'bibliometrix__scopus_sample.csv'));

  await page.getByRole('button', { name: `Export ${recordCount} records (CSV)` }).click();
  assert.equal(await shownText(page.getByRole('alert')), '! Choose a new filename for this export.');
  assert.equal(readFileSync(existing, 'utf8'), 'keep me');
  await page.setViewportSize({ width: 1120, height: 720 });
  await screenshot(t, page, 'export-refused-1120');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('the Export sheet adds the decisions of the screening run', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath, recordCount } = savedProject(work, 'Tourism review', [sample('bibliometrix__scopus_sample.csv')]);
  runCommand(work, 'apply_quality_screening', {
    projectPath,
    label: 'ABDC B and above',
    rule: { abdc: { edition: '2025', minGrade: 'B' } },
  });
  const output = join(work.root, 'screening.csv');
  const { page, alerts, problems } = await openStudio(work, [projectPath, output]);

  await openExportSheet(page);
  await page.getByText('Included/excluded, qualifying list and grade').waitFor();
  await option(page, 'Journal intelligence').click();
  await option(page, 'Screening decisions').click();
  assert.equal(await page.locator('.export-run').count(), 0, 'a single run needs no choice');
  assert.equal(await shownText(page.locator('.export-columns')), `11 columns${LINE_END}`);
  const rows = await exportAndRead(page, recordCount, output);
  assert.deepEqual(rows[0], [...CORE, ...SCREENING]);
  const decisions = new Set(rows.slice(1).map((row) => row[CORE.length]));
  assert.ok([...decisions].every((decision) => decision === 'included' || decision === 'excluded'), [...decisions].join());
  await screenshot(t, page, 'export-screening-chosen');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('without a project the Export sheet explains why it cannot export', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { page, problems } = await openStudio(work);
  await page.locator('.sidebar').getByRole('button', { name: 'Export' }).click();
  const button = page.getByRole('button', { name: 'Export CSV' });
  assert.ok(await button.isDisabled());
  assert.equal(await button.getAttribute('title'), 'Create or open a Vantrel project before exporting.');
  assert.ok(await page.getByRole('checkbox', { name: /^Screening decisions/ }).isDisabled());
  assert.match(await shownText(page.locator('.export-option.disabled')), /Run a quality screening first to enable this$/);
  assert.deepEqual(problems, []);
});

test('the Export sheet writes the same records as XLSX, RIS and BibTeX', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath, recordCount } = savedProject(work, 'Tourism review', [sample('bibliometrix__scopus_sample.csv')]);
  const outputs = ['xlsx', 'ris', 'bib'].map((extension) => join(work.root, `papers.${extension}`));
  const { page, alerts, problems } = await openStudio(work, [projectPath, ...outputs]);

  await openExportSheet(page);
  const formats = page.getByRole('radiogroup', { name: 'File format' });
  for (const [label, path] of [['XLSX', outputs[0]], ['RIS', outputs[1]], ['BibTeX', outputs[2]]]) {
    await formats.getByText(label, { exact: true }).click();
    await page.getByRole('button', { name: `Export ${recordCount} records (${label})` }).click();
    await fileWritten(path);
    assert.equal(await shownText(page.locator('.export-success')), savedText(`${recordCount} records exported`, path));
    if (label === 'RIS') {
      assert.ok(await option(page, 'All original source columns').isDisabled(), 'RIS has no place for source columns');
      assert.equal(
        await shownText(page.locator('.export-columns')),
        `Citation fields with abstracts and keywords + journal intelligence in notes${LINE_END}`,
      );
      await screenshot(t, page, 'export-ris-1440');
    }
  }
  const script = [
    'import json, sys, openpyxl, bibtexparser',
    'sheet = openpyxl.load_workbook(sys.argv[1]).active',
    'ris = open(sys.argv[2], encoding="utf-8").read()',
    'bib = bibtexparser.load(open(sys.argv[3], encoding="utf-8")).entries',
    'print(json.dumps([sheet.max_row - 1, sheet.freeze_panes, ris.count("\\nER  - "), len(bib)]))',
  ].join('\n');
  const [sheetRows, frozen, risRecords, bibEntries] = JSON.parse(
    execFileSync('/usr/bin/python3', ['-c', script, ...outputs], { encoding: 'utf8' }),
  );
  assert.deepEqual([sheetRows, frozen, risRecords, bibEntries], [recordCount, 'A2', recordCount, recordCount]);
  await page.setViewportSize({ width: 1120, height: 720 });
  await screenshot(t, page, 'export-bibtex-1120');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
