// Opening saved projects end to end: from the Recent projects dialog, and a
// folder that is not a project.

import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEADLINE, openStudio, runCommand, sample, savedProject, screenshot, shownText, workFolder } from './studio.mjs';

test('a project is reopened from Recent projects after the program starts again', DEADLINE, async (t) => {
  const work = workFolder(t);
  const source = sample('bibliometrix__scopus_sample.csv');
  const projectPath = join(work.projects, 'Sample review.vantrel');
  const movedPath = join(work.projects, 'Moved review.vantrel');
  // Two projects saved and registered by an earlier run; one has since gone.
  const saved = savedProject(work, 'Sample review', [source]);
  savedProject(work, 'Moved review', [source]);
  runCommand(work, 'register_recent_project', { projectPath: movedPath });
  const [before] = runCommand(work, 'register_recent_project', { projectPath });
  rmSync(movedPath, { recursive: true });

  const { page, alerts, problems } = await openStudio(work);
  await page.getByRole('heading', { name: 'Welcome to Vantrel Studio' }).waitFor();
  await page.locator('.rail-items').getByRole('button', { name: 'Open project' }).click();
  const recent = page.getByRole('dialog', { name: 'Recent projects' });
  const entries = recent.locator('.recent-entry');
  assert.match(await shownText(entries.nth(0)), new RegExp(`^SA Sample review Opened .+ ${projectPath} Remove$`));
  assert.match(await shownText(entries.nth(1)), /^MO Moved review Project was moved or is unavailable .+ Remove$/);
  assert.ok(await entries.nth(1).locator('.recent-open').isDisabled(), 'a moved project cannot be opened');
  await screenshot(t, page, '14-recent-projects-to-reopen');

  await entries.nth(0).locator('.recent-open').click();
  await page.getByRole('heading', { name: 'bibliometrix__scopus_sample.csv' }).waitFor();
  assert.equal(await recent.count(), 0, 'the dialog closes once the project is open');
  assert.match(await shownText(page.locator('.banner-dataset')), /Saved as Sample review\.vantrel$/);
  assert.match(await shownText(page.locator('.metric-card').first()), new RegExp(`^PAPERS ${saved.recordCount} `));
  assert.equal(await shownText(page.locator('.switcher-name')), 'Sample review');
  await screenshot(t, page, '15-overview-reopened');

  // Opening registers the project again, which moves its last opening on.
  const [after] = runCommand(work, 'list_recent_projects', {});
  assert.equal(after.projectPath, projectPath);
  assert.ok(after.lastOpenedAt > before.lastOpenedAt, `${after.lastOpenedAt} is after ${before.lastOpenedAt}`);
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('opening a folder that is not a project shows the error banner and opens nothing', DEADLINE, async (t) => {
  const work = workFolder(t);
  const notAProject = join(work.projects, 'Notes.vantrel');
  mkdirSync(notAProject);
  const { page, alerts, problems } = await openStudio(work, [notAProject]);

  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  const banner = page.getByRole('alert');
  assert.equal(
    await shownText(banner),
    'Project could not be opened This project is incomplete or some required files are missing. Dismiss',
  );
  await page.getByRole('heading', { name: 'Welcome to Vantrel Studio' }).waitFor();
  assert.equal(await shownText(page.locator('.switcher-name')), 'No project open');
  await screenshot(t, page, '16-open-failed-banner');

  await banner.getByRole('button', { name: 'Dismiss' }).click();
  await banner.waitFor({ state: 'detached' });
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('a project that fails to open from Recent projects says why inside the dialog', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath } = savedProject(work, 'Damaged review', [sample('bibliometrix__scopus_sample.csv')]);
  runCommand(work, 'register_recent_project', { projectPath });
  writeFileSync(join(projectPath, 'dataset.db'), 'not a database');
  const { page, alerts, problems } = await openStudio(work);

  await page.locator('.project-switcher').click();
  const recent = page.getByRole('dialog', { name: 'Recent projects' });
  await recent.locator('.recent-open').first().click();
  const opened = runCommand.bind(null, work, 'open_project', { projectPath });
  assert.throws(opened, 'the core refuses the damaged project too');
  assert.match(await shownText(recent.getByRole('alert')), /^! This project's dataset.db is damaged or is not a Vantrel project database\./);
  await screenshot(t, page, '19-recent-open-failed');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});

test('a dialog keeps the keyboard: focus moves in, Tab stays inside, Escape closes and focus returns', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { page, alerts, problems } = await openStudio(work);
  const opener = page.locator('.rail-bottom').getByRole('button', { name: 'Settings', exact: true });
  await opener.focus();
  await page.keyboard.press('Enter');
  const settings = page.getByRole('dialog', { name: 'Settings' });
  await settings.waitFor();
  const focusInside = () => settings.evaluate((dialog) => dialog.contains(document.activeElement));
  assert.ok(await focusInside(), 'focus moved into the dialog');
  for (let press = 0; press < 5; press += 1) {
    await page.keyboard.press(press % 2 ? 'Shift+Tab' : 'Tab');
    assert.ok(await focusInside(), `focus stayed inside after ${press + 1} presses`);
  }
  await page.keyboard.press('Escape');
  await settings.waitFor({ state: 'detached' });
  assert.ok(await opener.evaluate((button) => button === document.activeElement), 'focus returned to Settings');
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
