// The Maps sheet end to end: a keyword map of a real Scopus export drawn by
// the real core, an item focused with its links, and the map saved as PNG,
// SVG, GraphML and the map and network files.

import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE, openStudio, runCommand, sample, savedProject, screenshots, sheetTab, shownText, waitForFile, workFolder } from './studio.mjs';

const ARTIFACTS = join(import.meta.dirname, '../../test-artifacts/e2e');

test('the Maps sheet draws a keyword map, focuses an item and saves the map', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath } = savedProject(work, 'Umbrella review', [sample('Umbrella-Review__scopus.csv')]);
  const expected = runCommand(work, 'science_map', { projectPath, kind: 'keywords' });
  const saved = join(work.root, 'saved');
  mkdirSync(saved);
  const files = ['map.png', 'map.svg', 'map.graphml', 'map.txt', 'network.txt'].map((name) => join(saved, name));
  const { page, alerts, problems } = await openStudio(work, [projectPath, ...files]);

  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await page.locator('.banner-dataset').waitFor();
  await sheetTab(page, 'Maps').click();
  const drawing = page.locator('.maps-drawing svg');
  await drawing.waitFor();
  assert.equal(await page.locator('.maps-drawing circle').count(), expected.nodes.length);
  const clusters = page.getByRole('region', { name: 'Clusters' });
  assert.equal(await clusters.locator('tbody tr').count(), expected.clusters.length);

  // The most frequent keyword, clicked, stays in focus with its links and figures.
  const first = expected.nodes[0];
  await page.locator(`.maps-drawing circle[data-node="${first.id}"]`).click();
  const details = page.getByRole('complementary', { name: 'Item details' });
  assert.equal(await shownText(details.locator('h3')), first.label);
  const links = expected.links.filter((link) => link.source === first.id || link.target === first.id).length;
  assert.equal(await shownText(details.locator('div', { hasText: /^Links/ }).locator('dd')), String(links));
  assert.equal(await page.locator('.map-links line').count(), links);
  await page.mouse.move(10, 10);
  await screenshots(t, page, 'maps-focused');

  const map = page.getByRole('region', { name: 'Map' });
  for (const [button, file] of [['Save PNG', 0], ['Save SVG', 1], ['GraphML', 2], ['Map file', 3], ['Network file', 4]]) {
    await map.getByRole('button', { name: button }).click();
    await waitForFile(files[file]);
  }
  await map.getByRole('status').filter({ hasText: 'Saved to network.txt in ' }).waitFor();
  const png = readFileSync(files[0]);
  assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
  const svgSize = (await drawing.getAttribute('width')) * 3;
  assert.equal(png.readUInt32BE(16), svgSize, 'the PNG is three times the drawing');
  mkdirSync(ARTIFACTS, { recursive: true });
  copyFileSync(files[0], join(ARTIFACTS, 'maps-keywords.png'));
  t.diagnostic(`figure: ${join(ARTIFACTS, 'maps-keywords.png')}`);
  assert.match(readFileSync(files[1], 'utf8'), /^<svg /);
  assert.match(readFileSync(files[2], 'utf8'), /<graphml /);
  const mapRows = readFileSync(files[3], 'utf8').trimEnd().split('\n');
  assert.equal(mapRows[0], 'id\tlabel\tx\ty\tcluster\tweight<Occurrences>\tweight<Total link strength>\tscore<Avg. pub. year>');
  assert.equal(mapRows.length, expected.nodes.length + 1);
  assert.equal(readFileSync(files[4], 'utf8').trimEnd().split('\n').length, expected.links.length);

  // Another network from the controls.
  await page.getByLabel('Network').selectOption('countries');
  await page.getByRole('button', { name: 'Draw map' }).click();
  await page.getByText(/of \d+ countries/).waitFor();
  await screenshots(t, page, 'maps-countries');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('a map can be drawn from only the papers a screening run included', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath } = savedProject(work, 'Umbrella review', [sample('Umbrella-Review__scopus.csv')]);
  const run = runCommand(work, 'apply_quality_screening', { projectPath, label: 'Since 2020', rule: { yearFrom: 2020 } });
  const all = runCommand(work, 'science_map', { projectPath, kind: 'keywords' });
  const included = runCommand(work, 'science_map', { projectPath, kind: 'keywords', screeningRuleId: run.ruleId });
  assert.ok(included.documents < all.documents, 'the run leaves papers out');
  const { page, alerts, problems } = await openStudio(work, [projectPath]);

  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await page.locator('.banner-dataset').waitFor();
  await sheetTab(page, 'Maps').click();
  await page.locator('.maps-drawing svg').waitFor();
  await page.getByLabel('Papers').selectOption(run.ruleId);
  await page.getByRole('button', { name: 'Draw map' }).click();
  await page.waitForFunction((count) => document.querySelectorAll('.maps-drawing circle').length === count, included.nodes.length);
  await screenshots(t, page, 'maps-screening-run');

  // The first three papers in import order included at title and abstract, through the reviewer's command.
  for (let index = 0; index < 3; index += 1) {
    const next = runCommand(work, 'next_paper_to_screen', { projectPath, order: 'import' });
    runCommand(work, 'decide_paper', { projectPath, paperId: next.paperId, decision: 'include' });
  }
  const atTitleAbstract = runCommand(work, 'science_map', { projectPath, kind: 'keywords', titleAbstractIncluded: true, minOccurrences: 1 });
  assert.equal(atTitleAbstract.documents, 3);
  await sheetTab(page, 'Overview').click();
  await sheetTab(page, 'Maps').click();
  await page.getByLabel('Papers').selectOption('title-abstract');
  await page.getByLabel('Min. occurrences').fill('1');
  await page.getByRole('button', { name: 'Draw map' }).click();
  await page.getByText(/· 3 documents/).waitFor();
  assert.equal(await page.locator('.maps-drawing circle').count(), atTitleAbstract.nodes.length);
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
