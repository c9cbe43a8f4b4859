// Every figure on every sheet is the project's own at once after the queue's
// answers, their undoing and a restore: a walk in Chromium that confirms,
// keeps a pair apart and confirms again, undoes all three, then confirms and
// restores from the list of removed duplicates.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { skipWithout } from './core-commands.mjs';
import { count, DEADLINE, openStudio, runCommand, sample, savedProject, screenshots, sheetTab, shownText, workFolder } from './studio.mjs';

const COMMANDS = ['list_possible_duplicates', 'list_dismissed_duplicates', 'confirm_duplicate', 'restore_confirmed_duplicate'];

test('figures agree on every sheet after confirm, dismiss, undo and restore', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, COMMANDS)) return;
  const sources = [sample('synthesisr__scopus.csv'), sample('synthesisr__zoorec.txt'), sample('synthesisr__WoS_zoological.txt')];
  const saved = savedProject(work, 'Figures', sources);
  const { projectPath } = saved;
  const identified = saved.recordCount + saved.duplicatesSkipped + saved.recordsSkipped;
  const automatic = saved.duplicatesSkipped;
  const pairs = runCommand(work, 'list_possible_duplicates', { projectPath });
  assert.ok(pairs.length >= 3, `a queue of several pairs, not ${pairs.length}`);

  const { page, alerts, problems } = await openStudio(work, [projectPath]);
  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();

  /** Every place that counts the project's records says `kept`, and the Overview adds up. */
  async function figuresAre(kept, byReviewer) {
    const papersCard = page.locator('.metric-card').filter({ hasText: 'PAPERS' });
    await sheetTab(page, 'Overview').click();
    await papersCard.locator('.metric-value').getByText(count(kept), { exact: true }).waitFor();
    const left = [`${count(identified)} identified`, `${count(automatic)} removed automatically as duplicates`];
    if (byReviewer > 0) left.push(`${count(byReviewer)} removed by the reviewer as duplicates`);
    assert.equal(await shownText(papersCard.locator('.metric-note')), left.join(' · '));
    assert.equal(kept + automatic + byReviewer + saved.recordsSkipped, identified);
    await page.locator('.sidebar').getByText(`${count(kept)} imported records`).waitFor();
    assert.match(await shownText(sheetTab(page, 'Papers')), new RegExp(`^Papers ${count(kept)}$`));
    await sheetTab(page, 'Journals').click();
    await page.locator('.sheet-subtitle').getByText(`Your ${count(kept)} papers`).waitFor();
    await sheetTab(page, 'PRISMA').click();
    await page.getByText(`n = ${count(kept)}`).first().waitFor();
    await sheetTab(page, 'Papers').click();
    await page.locator('.sheet-subtitle').getByText(`${count(kept)} records from`).waitFor();
  }

  await figuresAre(saved.recordCount, 0);

  // The Overview's button brings the card up holding the keys: no click needed.
  await sheetTab(page, 'Overview').click();
  await page.locator('.queue-note').getByRole('button', { name: 'Review possible duplicates' }).click();
  const card = page.getByRole('region', { name: 'Possible duplicates' });
  await card.locator('.queue-position').getByText(`Pair 1 of ${count(pairs.length)}`).waitFor();
  assert.equal(await card.evaluate((element) => element === document.activeElement), true);
  const message = card.locator('.queue-message');
  await page.keyboard.press('c');
  await message.getByText('moved to the removed duplicates').waitFor();
  await page.keyboard.press('n');
  await message.getByText('Kept apart').waitFor();
  await card.getByText('Dismissed pairs (1)').waitFor();
  await page.keyboard.press('c');
  await page.locator('.sheet-subtitle').getByText(`${count(saved.recordCount - 2)} records from`).waitFor();
  assert.match(await shownText(sheetTab(page, 'Papers')), new RegExp(`^Papers ${count(saved.recordCount - 2)}$`));
  await page.locator('.sidebar').getByText(`${count(saved.recordCount - 2)} imported records`).waitFor();
  await screenshots(t, page, '60-figures-after-answers');

  // Three answers, three steps back, the latest first.
  await card.focus();
  for (const said of ['is back in the dataset', 'The pair is back in the queue.', 'is back in the dataset']) {
    await page.keyboard.press('u');
    await message.getByText(said).waitFor();
  }
  assert.equal(await card.getByRole('button', { name: /^Undo/ }).count(), 0);
  assert.equal(runCommand(work, 'list_possible_duplicates', { projectPath }).length, pairs.length);
  assert.equal(runCommand(work, 'list_dismissed_duplicates', { projectPath }).length, 0);
  await figuresAre(saved.recordCount, 0);

  // A confirmation counts on every sheet.
  await card.focus();
  await page.keyboard.press('c');
  await message.getByText('moved to the removed duplicates').waitFor();
  await figuresAre(saved.recordCount - 1, 1);

  // The confirmation taken back from the list of removed duplicates: the note stands where the row was.
  const ledger = runCommand(work, 'list_import_duplicates', { projectPath });
  const confirmedAt = ledger.findIndex((row) => row.matchedOn === 'Confirmed by reviewer');
  await page.getByRole('button', { name: `Removed duplicates (${count(ledger.length)})` }).click();
  const rows = page.locator('.duplicate-pairs > li');
  await rows.nth(confirmedAt).getByRole('button', { name: 'Not a duplicate — restore' }).click();
  await page.locator('.duplicate-pairs > li.duplicates-message').getByText('is back in the dataset').waitFor();
  assert.equal(await page.locator('.duplicate-pairs > li').nth(confirmedAt).getAttribute('class'), 'duplicates-message');
  await screenshots(t, page, '61-figures-after-restore');
  await figuresAre(saved.recordCount, 0);

  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
