// What the end-to-end tests share: the real program in browser mode with its
// own data folder and answered file dialogs, a headless Chromium on its page,
// and screenshots kept under test-artifacts/e2e/ for a person to look at.

import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const repository = resolve(import.meta.dirname, '../..');
// CTest passes both; the defaults serve a run by hand from a built checkout.
const binary = process.env.VANTREL_BINARY ?? join(repository, 'build/vantrel-studio');
const SAMPLES = process.env.VANTREL_SAMPLES_DIR ?? join(repository, '../shared/samples');
const SCREENSHOTS = join(repository, 'test-artifacts/e2e');

/** Every test is given this deadline, so that one that waits for something that never comes fails rather than hangs. */
export const DEADLINE = { timeout: 120_000 };

/** The path of one of the real exports in the shared samples folder. */
export function sample(name) {
  return join(SAMPLES, name);
}

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * A temporary folder for one test, removed when the test ends: `data` is the
 * program's data folder (the recent-projects registry), `projects` is where
 * the test saves projects and writes its own source files. What runs in it
 * is stopped first, last started first.
 */
export function workFolder(t) {
  const root = mkdtempSync(join(tmpdir(), 'vantrel-e2e-'));
  const stops = [];
  const work = { root, data: join(root, 'data'), projects: join(root, 'projects'), stops };
  mkdirSync(work.data);
  mkdirSync(work.projects);
  t.after(async () => {
    for (const stop of stops.reverse()) await stop();
    rmSync(root, { recursive: true, force: true });
  });
  return work;
}

/** Runs one command through the program's command line, with the test's data folder; its JSON answer. */
export function runCommand(work, command, args) {
  const output = execFileSync(binary, ['call', command, JSON.stringify(args)], {
    env: { ...process.env, VANTREL_DATA_DIR: work.data },
    encoding: 'utf8',
  });
  return JSON.parse(output);
}

/** Saves the sources as a new project at projects/NAME.vantrel through the command line; the commit summary. */
export function savedProject(work, name, sourcePaths) {
  return runCommand(work, 'commit_import_many', { sourcePaths, projectPath: join(work.projects, `${name}.vantrel`) });
}

/**
 * Starts the program in browser mode and opens its page. The file dialogs get
 * `dialogAnswers` in turn (each a list of paths, a path, or null for cancel).
 * Every JavaScript dialog the page raises is recorded and dismissed, as is
 * every console error and uncaught page error.
 */
export async function openStudio(work, dialogAnswers = []) {
  const answersFile = join(work.root, 'dialog-answers.json');
  writeFileSync(answersFile, JSON.stringify(dialogAnswers));
  const program = spawn(binary, ['--browser', '--port', '0', '--dialog-answers', answersFile], {
    env: { ...process.env, VANTREL_DATA_DIR: work.data },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const ended = new Promise((resolveEnd) => program.on('exit', resolveEnd));
  work.stops.push(() => {
    program.kill('SIGTERM');
    return ended;
  });
  const address = await serverAddress(program);

  const browser = await chromium.launchPersistentContext(join(work.root, 'chromium'), {
    executablePath: '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    viewport: { width: 1440, height: 900 },
    locale: 'en-US',
  });
  work.stops.push(() => browser.close());
  const page = browser.pages()[0] ?? (await browser.newPage());
  const alerts = [];
  const problems = [];
  page.on('dialog', (dialog) => {
    alerts.push(`${dialog.type()}: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(address);
  await page.locator('.sidebar').waitFor();
  return { page, alerts, problems };
}

const STARTUP_DEADLINE_MS = 20_000;

function serverAddress(program) {
  return new Promise((resolveAddress, reject) => {
    const timer = setTimeout(() => reject(new Error('vantrel-studio --browser printed no address in time')), STARTUP_DEADLINE_MS);
    const lines = createInterface({ input: program.stdout });
    lines.on('line', (line) => {
      const found = line.match(/serving on (http:\/\/\S+)/);
      if (found) {
        clearTimeout(timer);
        resolveAddress(found[1]);
      }
    });
    program.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`vantrel-studio --browser ended with code ${code}`));
    });
  });
}

/** Saves what the page shows as test-artifacts/e2e/NAME.png and names the file in the test's output. */
export async function screenshot(t, page, name) {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const file = join(SCREENSHOTS, `${name}.png`);
  await page.screenshot({ path: file });
  t.diagnostic(`screenshot: ${file}`);
}

/** A screenshot at the window's usual size and one at its smallest. */
export async function screenshots(t, page, name) {
  await screenshot(t, page, name);
  await page.setViewportSize({ width: 1120, height: 720 });
  await screenshot(t, page, `${name}-1120`);
  await page.setViewportSize({ width: 1440, height: 900 });
}

/** The tab of a project sheet, found by the start of its name (the tab may end with a count). */
export const sheetTab = (page, name) =>
  page.getByRole('tablist', { name: 'Project sheets' }).getByRole('tab', { name: new RegExp(`^${name}`) });

/** A count as the page writes it: "1,490". */
export const count = (value) => value.toLocaleString('en-US');

/** The visible text of the first element matched, with runs of white space made single spaces. */
export async function shownText(locator) {
  await locator.first().waitFor();
  return (await locator.first().innerText()).replace(/\s+/g, ' ').trim();
}

/** The file's bytes once it exists and has stopped growing. */
export async function waitForFile(path) {
  let size = -1;
  for (let attempt = 0; attempt < 150; attempt += 1) {
    const now = statSync(path, { throwIfNoEntry: false })?.size ?? -1;
    if (now > 0 && now === size) return readFileSync(path);
    size = now;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${path} was not written`);
}

/** The line under a table at its first page, as every table words it: "Showing 1–50 of 1,014 records". */
export function firstPageLine(total, pageSize, [one, many], filtered = false) {
  const matching = filtered ? 'matching ' : '';
  if (total === 0) return filtered ? `No ${many} match` : `No ${many}`;
  if (total === 1) return `Showing 1 ${matching}${one}`;
  if (total <= pageSize) return `Showing all ${count(total)} ${matching}${many}`;
  return `Showing 1–${count(pageSize)} of ${count(total)} ${matching}${many}`;
}
