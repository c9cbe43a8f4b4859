// The Summary sheet end to end: the figures of a real project from the real
// core, a table saved as CSV, a figure saved as PNG and the publication pack
// converted by a word processor.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE, openStudio, runCommand, sample, savedProject, screenshot, shownText, waitForFile, workFolder } from './studio.mjs';

const grouped = new Intl.NumberFormat('en-US');
// Saved figures and the converted pack are kept here for a person to look at.
const ARTIFACTS = join(import.meta.dirname, '../../test-artifacts/e2e');

/** The width and height written in a PNG file's header. */
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

async function openProjectOnSummary(page) {
  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await page.locator('.banner-dataset').waitFor();
  await page.getByRole('tab', { name: 'Summary' }).click();
  await page.getByRole('region', { name: 'Main information' }).waitFor();
}

test('the Summary sheet shows the core figures and saves a table, a figure and the publication pack', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath } = savedProject(work, 'Umbrella review', [sample('Umbrella-Review__scopus.csv')]);
  const summary = runCommand(work, 'project_summary', { projectPath });
  const saved = join(work.root, 'saved');
  mkdirSync(saved);
  const csvPath = join(saved, 'main.csv');
  const figures = [
    ['Annual scientific production', 'summary-figure-1.png'],
    ['Journal quality of the corpus (ABDC 2025)', 'summary-figure-2.png'],
    ['Leading journals by output', 'summary-figure-3.png'],
  ];
  const packPath = join(saved, 'pack.docx');
  const { page, alerts, problems } = await openStudio(work, [
    projectPath,
    csvPath,
    ...figures.map(([, name]) => join(saved, name)),
    packPath,
  ]);

  await openProjectOnSummary(page);
  const main = page.getByRole('region', { name: 'Main information' });
  const value = async (measure) => shownText(main.locator('tr', { hasText: measure }).locator('td').nth(1));
  assert.equal(await value('Timespan'), `${summary.yearMin}–${summary.yearMax}`);
  assert.equal(await value('Documents'), grouped.format(summary.documents));
  assert.equal(await value('Sources (journals)'), grouped.format(summary.sources));
  assert.equal(await value('Authors'), grouped.format(summary.authors));
  assert.equal(await value('Total citations'), grouped.format(summary.totalCitations));
  assert.equal(await value('Average citations per document'), summary.averageCitations.toFixed(2));
  assert.equal(await value('Documents with at least one citation'), `${summary.citedShare.toFixed(1)}%`);
  assert.equal(await page.locator('.figure-card').count(), 3);
  await screenshot(t, page, 'summary-1440');
  await page.setViewportSize({ width: 1120, height: 720 });
  await screenshot(t, page, 'summary-1120');
  await page.getByRole('region', { name: 'Leading journals by output' }).scrollIntoViewIfNeeded();
  await screenshot(t, page, 'summary-1120-journals');
  await page.setViewportSize({ width: 1440, height: 900 });

  await main.getByRole('button', { name: 'CSV' }).click();
  const csv = await waitForFile(csvPath);
  assert.equal(csv.subarray(0, 3).toString('hex'), 'efbbbf', 'text files begin with a byte-order mark');
  const lines = csv.subarray(3).toString('utf8').split('\n');
  assert.equal(lines[0], 'Measure,Value');
  assert.equal(lines[2], `Documents,${summary.documents}`);
  assert.equal(lines[5], `Total citations,${summary.totalCitations}`);
  assert.equal(lines.length, summary.annualGrowth == null ? 8 : 9);
  // The note says where the file went; a browser page offers no folder to open.
  assert.equal(await shownText(main.locator('.saved-file-note')), `Saved to main.csv in ${saved}.`);
  await screenshot(t, page, 'summary-table-saved');

  // Saved at three times the size drawn: 640 × 260 for the line chart, 760 wide for the bar charts.
  mkdirSync(ARTIFACTS, { recursive: true });
  for (const [section, name] of figures) {
    const region = page.getByRole('region', { name: section });
    const drawn = region.locator('.figure-drawing svg');
    const size = [Number(await drawn.getAttribute('width')), Number(await drawn.getAttribute('height'))];
    await region.getByRole('button', { name: 'Save PNG' }).click();
    await waitForFile(join(saved, name));
    assert.deepEqual(pngSize(join(saved, name)), [size[0] * 3, size[1] * 3]);
    copyFileSync(join(saved, name), join(ARTIFACTS, name));
    t.diagnostic(`figure: ${join(ARTIFACTS, name)}`);
  }
  assert.deepEqual(pngSize(join(saved, figures[0][1])), [640 * 3, 260 * 3]);

  await page.getByRole('button', { name: 'Publication pack (Word)' }).click();
  await page.getByRole('button', { name: 'Saved' }).waitFor();
  const text = convertPack(t, packPath, join(saved, 'converted'));
  const flat = text.replace(/\s+/g, ' ');
  const pages = text.split('\f').filter((page) => page.trim() !== '');
  assert.match(pages[0], /Umbrella review/, 'the first page is not blank');
  for (const [number, page] of pages.entries()) {
    const lines = page.split('\n').map((line) => line.trim()).filter((line) => line !== '');
    assert.doesNotMatch(lines.at(-1) ?? '', /^(Table|Figure) \d+$/, `page ${number + 1} does not end with a lone caption`);
  }
  assert.match(flat, /Method \(draft\)/);
  assert.match(flat, new RegExp(`The resulting dataset holds ${grouped.format(summary.documents)} documents`));
  assert.match(flat, /records were identified from Scopus \(n = [\d,]+\)/);
  assert.match(flat, /duplicate records? (was|were) removed automatically/);
  assert.match(flat, /Table 1 Main information about the dataset/);
  assert.match(flat, /Figure 1 Annual scientific production/);
  for (const heading of [
    'Main information about the dataset',
    'Distribution of documents by journal quality rating',
    'Most relevant sources',
    'Most cited documents',
    'Most productive authors',
  ]) {
    assert.ok(flat.includes(heading), `the pack holds the heading ${heading}`);
  }
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

/** Converts the pack to PDF with the word processor, its first pages to PNG, and returns its text layer. */
function convertPack(t, packPath, folder) {
  mkdirSync(folder);
  // The word processor keeps its profile in the test's folder, away from the user's.
  execFileSync(
    'soffice',
    [
      `-env:UserInstallation=file://${folder}/profile`,
      '--headless',
      '--convert-to',
      'pdf:writer_pdf_Export',
      '--outdir',
      folder,
      packPath,
    ],
    { stdio: 'ignore', timeout: 180_000 },
  );
  const pdf = join(folder, 'pack.pdf');
  for (const number of ['1', '2', '3']) {
    const image = join(ARTIFACTS, `summary-pack-page-${number}`);
    execFileSync('pdftoppm', ['-png', '-r', '70', '-f', number, '-l', number, '-singlefile', pdf, image]);
    t.diagnostic(`pack page: ${image}.png`);
  }
  return execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
}
