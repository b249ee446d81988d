import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, shotPath, startServer, stepper, WAIT } from '../lib/harness.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };

let dir;
let server;
let browser;
let page;
const step = stepper(it, () => page, 'failed-startup-');

// The program opens the shop's data behind its start-up page: the check is
// held by the test (the program waits for a file to appear), so the page is
// seen in that state for as long as the test needs, without a timed wait.
describe('start-up page', () => {
  before(async () => {
    dir = mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-start-'));
    const data = path.join(dir, 'data');
    const first = await startServer({ data });
    const setup = await fetch(`${first.base}/api/setup`, {
      method: 'POST',
      headers: { 'X-Zemora': '1', 'Content-Type': 'application/json' },
      body: JSON.stringify({ ...ADMIN, shop: { shop_name: 'Mensah Provisions' } }),
    });
    assert.ok(setup.ok, await setup.text());
    await first.stop();
    server = await startServer({ data, early: true, env: { ZEMORA_HOLD_CHECK_UNTIL: path.join(dir, 'go') } });
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  step('shows that the data is being checked', async () => {
    await page.setViewportSize({ width: 1024, height: 600 });
    await page.goto(server.base);
    const note = page.locator('.starting-panel[role="status"]');
    await note.getByText("Checking the shop's data…").waitFor();
    await page.screenshot({ path: shotPath('startup-checking') });
    // Still the start-up page after a few of its polls.
    await page.waitForResponse((r) => r.url().endsWith('/api/status') && r.status() === 503);
    assert.equal(await note.innerText(), "Checking the shop's data…");
  });

  step('then shows the sign-in once the data is open', async () => {
    writeFileSync(path.join(dir, 'go'), '');
    // The one user is chosen from the start.
    await page.getByLabel('Password or PIN').waitFor();
    await page.getByRole('heading', { name: ADMIN.full_name }).waitFor();
    assert.equal(await page.locator('.starting-panel').count(), 0);
    await page.setViewportSize({ width: 1366, height: 768 });
  });
});
