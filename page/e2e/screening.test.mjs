// Title and abstract screening end to end: a project saved from a real
// export, its papers read on the Screening sheet and answered with the keys
// only — include, exclude with a reason, maybe, undo and back.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { count, DEADLINE, openStudio, runCommand, sample, savedProject, screenshots, sheetTab, shownText, workFolder } from './studio.mjs';

/** Waits until the element shows `text` (white space as shownText makes it). */
async function untilShown(locator, text) {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    if ((await shownText(locator)) === text) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(await shownText(locator), text);
}

/**
 * Presses `key` inside the page the moment the element shows `text`, before
 * the page has painted or run anything else: a key that fast must still answer
 * what is on screen.
 */
function pressTheMomentShown(page, selector, text, key) {
  return page.evaluate(
    ([selector, text, key]) =>
      new Promise((resolve) => {
        const check = () => {
          const element = document.querySelector(selector);
          if (!element || element.innerText.replace(/\s+/g, ' ').trim() !== text) return;
          observer.disconnect();
          document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
          resolve();
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        check();
      }),
    [selector, text, key],
  );
}

test('papers are screened from the keyboard and every answer is kept', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath } = savedProject(work, 'Reading', [sample('synthesisr__scopus.csv')]);
  const first = runCommand(work, 'next_paper_to_screen', { projectPath, order: 'import' });
  const { total } = runCommand(work, 'screening_progress', { projectPath });

  const logPath = join(work.root, 'screening-log.csv');
  const { page, alerts, problems } = await openStudio(work, [projectPath, logPath]);
  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await page.locator('.banner-dataset').waitFor();
  await sheetTab(page, 'Screening').click();
  const card = page.getByRole('region', { name: 'Paper to screen' });
  const title = card.locator('.tiab-title');
  const screenedSelector = '.tiab-figures > div';
  const screened = page.locator(screenedSelector).first();
  assert.equal(await shownText(title), first.title.replace(/\s+/g, ' ').trim());
  assert.equal(await shownText(screened), `Screened 0 of ${count(total)}`);

  // No click after the tab: the keys answer at once.
  await page.keyboard.press('i');
  await untilShown(screened, `Screened 1 of ${count(total)}`);
  const second = await shownText(title);
  await page.keyboard.press('e');
  await page.getByRole('group', { name: 'Exclusion reason' }).waitFor();
  await page.keyboard.press('1');
  await untilShown(screened, `Screened 2 of ${count(total)}`);
  // One include and one exclude: the model now ranks, and says so.
  await card.locator('.tiab-relevance').waitFor();
  await page.getByText('Most likely included first: a model learns').waitFor();
  await screenshots(t, page, '60-screening');

  // Undo pressed the moment the Maybe shows in the figures.
  const undoPressed = pressTheMomentShown(page, screenedSelector, `Screened 3 of ${count(total)}`, 'u');
  await page.keyboard.press('m');
  await undoPressed;
  await untilShown(screened, `Screened 2 of ${count(total)}`);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await shownText(card.locator('.tiab-pill')), 'Excluded · Wrong population');
  assert.equal(await shownText(title), second);
  // Looking back does not change the order the unread papers are read in.
  assert.equal(
    await shownText(page.locator('.tiab-progress .card-note')),
    'Most likely included first: a model learns from every answer and ranks the unread papers again.',
  );
  await screenshots(t, page, '61-screening-back');

  // The setup panel adds a reason at the end of the list; the log button writes every change.
  await page.getByRole('button', { name: 'Setup' }).click();
  const newReason = page.getByRole('textbox', { name: 'New exclusion reason' });
  await newReason.fill('Duplicate report');
  await newReason.press('Enter');
  assert.equal(await page.getByRole('textbox', { name: 'Name of reason 8' }).inputValue(), 'Duplicate report');
  await screenshots(t, page, '62-screening-setup');
  await page.getByRole('button', { name: 'Export screening log' }).click();
  await page.getByText('4 decision changes saved to the screening log.').waitFor();
  assert.ok(existsSync(logPath));
  const log = readFileSync(logPath, 'utf8').trim().split('\n');
  assert.equal(log.length, 5, 'the header and four changes: include, exclude, maybe and its undo');

  const stored = runCommand(work, 'list_paper_decisions', { projectPath, decision: 'all', query: '', limit: 10, offset: 0 });
  assert.deepEqual(
    stored.rows.map((row) => [row.paperId, row.decision, row.reason]),
    [
      [stored.rows[0].paperId, 'exclude', 'Wrong population'],
      [first.paperId, 'include', ''],
    ],
  );
  assert.deepEqual(alerts, []);
  assert.deepEqual(problems, []);
});
