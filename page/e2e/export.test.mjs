// The Export sheet end to end: the dataset written with each choice of columns
// by the real core, read back with a real CSV reader.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { skipWithout } from './core-commands.mjs';
import { DEADLINE, openStudio, runCommand, sample, savedProject, screenshot, shownText, workFolder } from './studio.mjs';

const CORE = ['Title', 'Authors', 'Year', 'Source title', 'Cited by', 'DOI', 'ISSN'];
const RANKINGS = [
  'ABDC 2025',
  'ABS/AJG 2024',
  'FT50',
  'Scopus CiteScore',
  'CiteScore quartile',
  'SNIP',
  'SJR',
  'Publisher',
  'Ranking matched by',
];
const SCREENING = ['Screening decision', 'Qualifying list', 'Qualifying grade', 'Screening reason'];
const LINE_END = ' · XLSX, BibTeX and RIS arrive after round-trip tests · your research data never leaves this device.';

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

test('the Export sheet writes the dataset with each choice of columns', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, ['export_dataset_csv', 'list_screening_rules', 'apply_quality_screening'])) return;
  const { projectPath, recordCount } = savedProject(work, 'Tourism review', [sample('bibliometrix__scopus_sample.csv')]);
  runCommand(work, 'apply_quality_screening', {
    projectPath,
    label: 'ABDC A and above',
    rule: { abdc: { edition: '2025', minGrade: 'A' } },
  });
  const existing = join(work.root, 'existing.csv');
  writeFileSync(existing, 'keep me');
  const outputs = ['rankings', 'original', 'screening'].map((name) => join(work.root, `${name}.csv`));
  const { page, alerts, problems } = await openStudio(work, [projectPath, ...outputs, existing]);

  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await page.locator('.banner-dataset').waitFor();
  await page.locator('.sidebar').getByRole('button', { name: 'Export' }).click();
  await page.getByRole('heading', { name: 'Export dataset' }).waitFor();
  const option = (name) => page.getByRole('checkbox', { name: new RegExp(`^${name}`) });
  const button = page.getByRole('button', { name: `Export ${recordCount} records (CSV)` });
  const columnLine = page.locator('.export-columns');
  const success = page.locator('.export-success');
  await page.getByText('Included/excluded, qualifying list and grade').waitFor();
  assert.equal(await shownText(columnLine), `16 columns${LINE_END}`);
  await screenshot(t, page, 'export-1440');

  const cases = [
    { check: [], expectedLine: '16 columns', header: [...CORE, ...RANKINGS] },
    {
      check: ['Journal intelligence', 'All original source columns'],
      expectedLine: '7 columns + source columns',
      header: CORE,
      sourceColumns: true,
    },
    {
      check: ['All original source columns', 'Screening decisions'],
      expectedLine: '11 columns',
      header: [...CORE, ...SCREENING],
    },
  ];
  for (const [index, { check, expectedLine, header, sourceColumns }] of cases.entries()) {
    for (const name of check) await option(name).click();
    assert.equal(await shownText(columnLine), `${expectedLine}${LINE_END}`);
    await button.click();
    await fileWritten(outputs[index]);
    assert.equal(await shownText(success), `${recordCount} records exported successfully.`);
    const rows = readCsv(outputs[index]);
    assert.equal(rows.length, recordCount + 1, `${outputs[index]} holds the header and one row per record`);
    assert.deepEqual(rows[0].slice(0, header.length), header);
    if (sourceColumns) {
      assert.ok(rows[0].length > header.length);
      assert.ok(rows[0].slice(header.length).every((name) => name.startsWith('Source: ')));
    } else {
      assert.equal(rows[0].length, header.length);
    }
    assert.ok(rows.every((row) => row.length === rows[0].length), 'every row has as many cells as the header');
    if (header.includes('Screening decision')) {
      const decisions = new Set(rows.slice(1).map((row) => row[header.indexOf('Screening decision')]));
      assert.deepEqual([...decisions].sort(), ['excluded', 'included']);
    }
  }
  await screenshot(t, page, 'export-screening-chosen');

  await button.click();
  assert.equal(await shownText(page.getByRole('alert')), '! Choose a new filename for this export.');
  assert.equal(readFileSync(existing, 'utf8'), 'keep me');
  await screenshot(t, page, 'export-refused');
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
