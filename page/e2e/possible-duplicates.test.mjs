// The queue of possible duplicates end to end: a project saved from real
// exports whose duplicates the automatic rule missed, its queue named on the
// Overview, and the pairs answered from the keyboard on the Papers sheet.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { skipWithout } from './core-commands.mjs';
import { count, DEADLINE, openStudio, runCommand, sample, savedProject, screenshots, sheetTab, shownText, workFolder } from './studio.mjs';

const QUEUE = ['list_possible_duplicates', 'confirm_duplicate', 'dismiss_possible_duplicate', 'restore_possible_duplicate'];

const pairKey = (pair) => `${pair.first.paperId} ${pair.second.paperId}`;

test('possible duplicates are confirmed, kept apart and taken back from the keyboard', DEADLINE, async (t) => {
  const work = workFolder(t);
  if (skipWithout(t, work, QUEUE)) return;
  const sources = [sample('synthesisr__scopus.csv'), sample('synthesisr__zoorec.txt'), sample('synthesisr__WoS_zoological.txt')];
  const { projectPath, possibleDuplicates } = savedProject(work, 'Reef queue', sources);
  const listQueue = () => runCommand(work, 'list_possible_duplicates', { projectPath });
  const pairs = listQueue();
  assert.equal(possibleDuplicates, pairs.length);
  assert.ok(pairs.length >= 3, `a queue of several pairs, not ${pairs.length}`);
  const ledger = runCommand(work, 'list_import_duplicates', { projectPath });
  const { total } = runCommand(work, 'list_papers', { projectPath, query: '', sort: null, limit: 0, offset: 0 });

  const studio = await openStudio(work, [projectPath]);
  const { page, alerts, problems } = studio;
  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  const note = page.locator('.queue-note');
  await note.getByText(`${count(pairs.length)} possible duplicates to review`).waitFor();
  await screenshots(t, page, '40-overview-queue');

  await note.getByRole('button', { name: 'Review possible duplicates' }).click();
  const card = page.getByRole('region', { name: 'Possible duplicates' });
  const position = card.locator('.queue-position');
  await position.getByText(`Pair 1 of ${count(pairs.length)}`).waitFor();
  const compare = card.locator('.queue-compare');
  const [first, second] = pairs;
  assert.equal(await shownText(card.locator('.queue-reasons')), `${first.likely ? 'Likely' : 'Possible'} duplicate ${first.reasons} Score ${first.score}`);
  assert.equal(await shownText(compare.locator('tbody tr').first().locator('td').first()), first.first.title.replace(/\s+/g, ' ').trim());
  assert.equal(await shownText(compare.locator('tbody tr').first().locator('td').nth(1)), first.second.title.replace(/\s+/g, ' ').trim());
  assert.equal(
    await shownText(compare.locator('tr.queue-place')),
    `Source ${first.first.fileName} · row ${first.first.sourceRow} ${first.second.fileName} · row ${first.second.sourceRow}`,
  );
  // Each answer and move names its key on its button.
  for (const [name, key] of [['Confirm duplicate', 'C'], ['Not a duplicate', 'N'], ['Next', '→'], ['Previous', '←']]) {
    assert.equal(await shownText(card.getByRole('button', { name: new RegExp(`^${name}`) }).locator('kbd')), key);
  }

  // The card holds the keys once it has the focus, and shows that it has it:
  // it is the next stop after the heading's buttons.
  await page.getByRole('button', { name: 'Hide possible duplicates' }).focus();
  for (let stop = 0; stop < (ledger.length > 0 ? 2 : 1); stop += 1) await page.keyboard.press('Tab');
  assert.equal(await card.evaluate((element) => element === document.activeElement && element.matches(':focus-visible')), true);
  await page.keyboard.press('ArrowRight');
  await position.getByText(`Pair 2 of ${count(pairs.length)}`).waitFor();
  assert.equal(await shownText(compare.locator('tbody td').first()), second.first.title.replace(/\s+/g, ' ').trim());
  await page.keyboard.press('ArrowLeft');
  await position.getByText(`Pair 1 of ${count(pairs.length)}`).waitFor();
  await screenshots(t, page, '41-papers-queue');

  // Not a duplicate: the next pair comes up, and U takes the dismissal back.
  await page.keyboard.press('n');
  await position.getByText(`Pair 1 of ${count(pairs.length - 1)}`).waitFor();
  await card.getByText('Kept apart: the pair will not be suggested again.').waitFor();
  assert.equal(await shownText(compare.locator('tbody td').first()), second.first.title.replace(/\s+/g, ' ').trim());
  assert.ok(!listQueue().some((pair) => pairKey(pair) === pairKey(first)));
  await page.keyboard.press('u');
  await position.getByText(`Pair 1 of ${count(pairs.length)}`).waitFor();
  await card.getByText('The pair is back in the queue.').waitFor();
  assert.equal(pairKey(listQueue()[0]), pairKey(first));

  // Confirm: the record the card chose to remove (the one without a DOI, or the
  // sparser one) joins the removed duplicates, and every count follows.
  const [kept, removed] = first.keep === 'second' ? [first.second, first.first] : [first.first, first.second];
  await page.keyboard.press('c');
  const left = listQueue();
  await position.getByText(`of ${count(left.length)}`).waitFor();
  assert.ok(left.length < pairs.length && !left.some((pair) => [pair.first.paperId, pair.second.paperId].includes(removed.paperId)));
  await card.getByText(`“${removed.title}” moved to the removed duplicates.`).waitFor();
  await page.getByRole('button', { name: `Removed duplicates (${ledger.length + 1})` }).waitFor();
  await page.locator('.sheet-subtitle').getByText(`${count(total - 1)} records from`).waitFor();
  const confirmed = runCommand(work, 'list_import_duplicates', { projectPath }).filter((row) => row.matchedOn === 'Confirmed by reviewer');
  assert.deepEqual(
    confirmed.map((row) => [row.fileName, row.sourceRow, row.keptTitle]),
    [[removed.fileName, removed.sourceRow, kept.title]],
  );
  await screenshots(t, page, '42-papers-queue-confirmed');

  // The Overview counts the queue as it now is.
  await sheetTab(page, 'Overview').click();
  await note.getByText(`${count(left.length)} possible duplicate`).waitFor();

  // U takes a confirmation back: the record returns and its pairs wait again.
  await note.getByRole('button', { name: 'Review possible duplicates' }).click();
  await page.getByRole('button', { name: 'Hide possible duplicates' }).focus();
  for (let stop = 0; stop < 2; stop += 1) await page.keyboard.press('Tab');
  const [next] = left;
  const nextRemoved = next.keep === 'second' ? next.first : next.second;
  await page.keyboard.press('c');
  await card.getByText(`“${nextRemoved.title}” moved to the removed duplicates.`).waitFor();
  await page.getByRole('button', { name: `Removed duplicates (${ledger.length + 2})` }).waitFor();
  await page.keyboard.press('u');
  await card.getByText(`“${nextRemoved.title}” is back in the dataset and the pair in the queue.`).waitFor();
  await position.getByText(`Pair 1 of ${count(left.length)}`).waitFor();
  await page.getByRole('button', { name: `Removed duplicates (${ledger.length + 1})` }).waitFor();
  await page.locator('.sheet-subtitle').getByText(`${count(total - 1)} records from`).waitFor();
  assert.deepEqual(listQueue().map(pairKey), left.map(pairKey));
  await sheetTab(page, 'Overview').click();
  await note.getByText(`${count(left.length)} possible duplicate`).waitFor();

  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
