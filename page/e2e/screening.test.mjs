// Title and abstract screening end to end: a project saved from a real
// export, its papers read on the Screening sheet and answered with the keys
// only — include, exclude with a reason, maybe, undo and back.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { count, DEADLINE, openStudio, runCommand, sample, savedProject, screenshots, sheetTab, shownText, workFolder } from './studio.mjs';

test('papers are screened from the keyboard and every answer is kept', DEADLINE, async (t) => {
  const work = workFolder(t);
  const { projectPath } = savedProject(work, 'Reading', [sample('synthesisr__scopus.csv')]);
  const first = runCommand(work, 'next_paper_to_screen', { projectPath, order: 'import' });
  const { total } = runCommand(work, 'screening_progress', { projectPath });

  const { page, alerts, problems } = await openStudio(work, [projectPath]);
  await page.locator('.top-bar').getByRole('button', { name: 'Open project' }).click();
  await sheetTab(page, 'Screening').click();
  const card = page.getByRole('region', { name: 'Paper to screen' });
  const title = card.locator('.tiab-title');
  const screened = page.locator('.tiab-figures > div').first();
  assert.equal(await shownText(title), first.title.replace(/\s+/g, ' ').trim());
  assert.equal(await shownText(screened), `Screened 0 of ${count(total)}`);

  // No click after the tab: the keys answer at once.
  await page.keyboard.press('i');
  await screened.getByText(`Screened 1 of ${count(total)}`).waitFor();
  const second = await shownText(title);
  await page.keyboard.press('e');
  await page.getByRole('group', { name: 'Exclusion reason' }).waitFor();
  await page.keyboard.press('1');
  await screened.getByText(`Screened 2 of ${count(total)}`).waitFor();
  // One include and one exclude: the model now ranks, and says so.
  await card.locator('.tiab-relevance').waitFor();
  await page.getByText('Most likely included first: a model learns').waitFor();
  await screenshots(t, page, '60-screening');

  await page.keyboard.press('m');
  await screened.getByText(`Screened 3 of ${count(total)}`).waitFor();
  await page.keyboard.press('u');
  await screened.getByText(`Screened 2 of ${count(total)}`).waitFor();
  await page.keyboard.press('ArrowLeft');
  assert.equal(await shownText(card.locator('.tiab-pill')), 'Excluded · Wrong population');
  assert.equal(await shownText(title), second);
  await screenshots(t, page, '61-screening-back');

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
