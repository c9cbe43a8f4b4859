import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startPreviewServer } from './serve.mjs';

const out = '/tmp/s15';
const server = await startPreviewServer();
const address = `http://127.0.0.1:${server.address().port}/?token=preview`;
const browser = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'vc-')), {
  executablePath: '/usr/bin/chromium', headless: true, viewport: { width: 1440, height: 900 },
  args: ['--no-sandbox', '--disable-gpu'],
});
const page = browser.pages()[0] ?? (await browser.newPage());
page.on('console', (m) => m.type() === 'error' && console.log('console', m.text()));
page.on('pageerror', (e) => console.log('pageerror', e.message));
await page.goto(address);
await page.getByRole('button', { name: 'Open project' }).last().click();
const prompt = page.getByRole('dialog').last();
await prompt.locator('input, textarea').fill('/home/r/Digital transformation review.vantrel');
await prompt.getByRole('button', { name: /^(Choose|Save)$/ }).click();
await page.locator('.banner-dataset').waitFor();
await page.getByRole('tab', { name: 'Summary' }).click();
await page.getByRole('region', { name: 'Main information' }).waitFor();
await page.screenshot({ path: `${out}/summary-1440.png` });
await page.screenshot({ path: `${out}/summary-1440-full.png`, fullPage: true });
await page.setViewportSize({ width: 1120, height: 720 });
await page.screenshot({ path: `${out}/summary-1120-full.png`, fullPage: true });
// the three figures as PNG, through the page's own code
const pngs = await page.evaluate(async () => {
  const result = [];
  for (const svg of document.querySelectorAll('.figure-drawing svg')) {
    const w = Number(svg.getAttribute('width')), h = Number(svg.getAttribute('height'));
    const img = new Image();
    await new Promise((r, j) => { img.onload = r; img.onerror = j; img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(new XMLSerializer().serializeToString(svg)); });
    const c = document.createElement('canvas'); c.width = w * 3; c.height = h * 3;
    const x = c.getContext('2d'); x.fillStyle = '#fff'; x.fillRect(0, 0, c.width, c.height); x.drawImage(img, 0, 0, c.width, c.height);
    result.push(c.toDataURL('image/png'));
  }
  return result;
});
pngs.forEach((d, i) => writeFileSync(`${out}/figure-${i + 1}.png`, Buffer.from(d.split(',')[1], 'base64')));
await page.setViewportSize({ width: 1440, height: 900 });
await page.getByRole('button', { name: 'Export', exact: true }).click();
await page.screenshot({ path: `${out}/export-1440.png` });
await browser.close();
server.close();
