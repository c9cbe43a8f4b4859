// Walks the built page through its main paths against the preview server and
// saves a screenshot of each, for a person to look at. Also reports any
// console error, such as a content security policy refusal.
//
//   npm run build && node mock/screenshots.mjs [folder] [WIDTHxHEIGHT]

import { mkdtempSync } from 'node:fs';
import { mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startPreviewServer } from './serve.mjs';

const folder = process.argv[2] ?? 'screenshots';
const [width, height] = (process.argv[3] ?? '1440x900').split('x').map(Number);
await mkdir(folder, { recursive: true });
const server = await startPreviewServer();
const address = `http://127.0.0.1:${server.address().port}/?token=preview`;

const browser = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'vantrel-chromium-')), {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width, height },
  args: [
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ],
});
const page = browser.pages()[0] ?? (await browser.newPage());
const problems = [];
page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
page.on('pageerror', (error) => problems.push(error.message));

let shot = 0;
async function snap(name) {
  shot += 1;
  const file = join(folder, `${String(shot).padStart(2, '0')}-${name}.png`);
  await page.screenshot({ path: file });
  console.log(file);
}

async function answerPrompt(text) {
  const prompt = page.getByRole('dialog').last();
  await prompt.locator('input, textarea').fill(text);
  await prompt.getByRole('button', { name: /^(Choose|Save)$/ }).click();
}

await page.goto(address);
await page.getByRole('heading', { name: 'Welcome to Vantrel Studio' }).waitFor();
await snap('welcome');

await page.getByRole('button', { name: 'Import research data' }).first().click();
await snap('import-choose');
await page.getByRole('button', { name: 'Choose files' }).click();
await page.getByRole('dialog', { name: 'Choose files' }).waitFor();
await snap('import-path-prompt');
await answerPrompt('/home/researcher/exports/scopus-2024.csv\n/home/researcher/exports/savedrecs.txt');
await page.getByRole('heading', { name: 'Dataset recognized' }).waitFor();
await snap('import-recognised');
await page.getByRole('button', { name: /Show file-by-file breakdown/ }).click();
await snap('import-breakdown');
await page.getByRole('button', { name: 'Continue' }).click();
await snap('import-save');
await page.getByRole('button', { name: 'Save .vantrel project' }).click();
await page.getByRole('dialog', { name: 'Save as' }).waitFor();
await snap('import-save-prompt');
await answerPrompt('/home/researcher/Reviews/Merged review.vantrel');
await page.getByRole('heading', { name: '2 source files' }).waitFor();
await snap('overview-after-import');
await page.getByRole('button', { name: /Import details/ }).click();
await snap('overview-details');
await page.mouse.wheel(0, 600);
await snap('overview-details-scrolled');

await page.getByRole('button', { name: 'Add data' }).click();
await page.getByRole('button', { name: 'Choose files' }).click();
await answerPrompt('/home/researcher/exports/my-edited-sheet.xlsx');
await page.getByText('Vantrel could not tell which columns hold what in').waitFor();
await snap('import-columns');
await page.getByRole('combobox').first().selectOption('Paper');
await snap('import-columns-chosen');
await page.getByRole('button', { name: 'Read the file with these columns' }).click();
await page.getByRole('heading', { name: 'Dataset recognized' }).waitFor();
await snap('import-recognised-single');
await page.getByRole('button', { name: 'Close' }).click();

await page.getByRole('button', { name: /imported records/ }).click();
await snap('recent-projects');
await page.getByRole('button', { name: /ESG pilot/ }).isDisabled().then((disabled) => disabled || problems.push('unavailable entry is enabled'));
await page.getByRole('button', { name: /Digital transformation review/ }).click();
await page.getByRole('heading', { name: '2 merged source files' }).waitFor();
await snap('overview-opened');

await page.getByRole('button', { name: 'Open project' }).last().click();
await answerPrompt('/home/researcher/Reviews/broken.vantrel');
await page.getByRole('alert').waitFor();
await snap('project-error');
await page.getByRole('button', { name: 'Dismiss' }).click();

await page.getByRole('tab', { name: /Papers/ }).click();
await snap('papers-pending');
await page.getByRole('button', { name: 'Export', exact: true }).click();
await snap('export-pending');
await page.getByRole('button', { name: 'Open settings' }).click();
await snap('settings');
await page.getByRole('button', { name: 'Done' }).click();

await page.getByRole('button', { name: 'Open project' }).first().click();
for (const entry of await page.getByRole('button', { name: 'Remove' }).all()) await entry.click().catch(() => {});
await page.getByRole('button', { name: 'Remove' }).first().click().catch(() => {});
await page.getByRole('button', { name: 'Remove' }).first().click().catch(() => {});
await snap('recent-empty');

await browser.close();
server.close();
if (problems.length > 0) {
  console.error(`Problems seen in the page:\n${problems.join('\n')}`);
  process.exit(1);
}
