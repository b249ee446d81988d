// The updates panel against a real update feed served here on loopback: a
// copy of the program, allowed to replace itself, finds a newer version,
// refuses a download whose signature is not the maker's, downloads a
// properly signed one until it is ready, then restarts into it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, serverBin, shotPath, startServer, stepper } from '../lib/harness.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const VERSION = '1.5.0';
const NOTES = 'Faster receipts.';
const WAIT = 60000; // the longest any one step waits for the program

let work;
let copy;
let data;
let feed;
let server;
let browser;
let page;
let offered; // the bytes of the new version
const step = stepper(it, () => page, 'update-feed-failed-');

// The maker's key pair and the feed answer it signs.
const maker = crypto.generateKeyPairSync('ed25519');
const publicB64 = maker.publicKey.export({ type: 'spki', format: 'der' }).subarray(-32).toString('base64');
const signText = (text) => crypto.sign(null, Buffer.from(text), maker.privateKey).toString('base64');

// The feed and the file it offers; the file's answer waits until released so
// the panel can be seen while the download runs.
function startFeed(file) {
  const sha256 = crypto.createHash('sha256').update(file).digest('hex');
  let answer = null;
  let release = () => undefined;
  let gate = Promise.resolve();
  const hits = { feed: 0, file: 0 };
  const srv = http.createServer(async (req, res) => {
    if (req.url === '/feed.json' && answer) {
      hits.feed++;
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(answer));
    } else if (req.url === '/files/zemora-pos') {
      hits.file++;
      await gate;
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': file.length });
      res.end(file);
    } else {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    srv.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${srv.address().port}/feed.json`,
        hits,
        offer(signature) {
          answer = { version: VERSION, url: 'files/zemora-pos', sha256, size: file.length, signature, notes: NOTES };
        },
        sha256,
        // The text the maker signs: a fixed first line, then version, size,
        // checksum and new feed address (none here), one per line.
        signedText: `zemora-pos-update-v1\n${VERSION}\n${file.length}\n${sha256}\n\n`,
        hold() {
          gate = new Promise((r) => (release = r));
        },
        release: () => release(),
        close: () => new Promise((r) => srv.close(r)),
      });
    });
  });
}

function seedSettings(db, values) {
  const sql = Object.entries(values)
    .map(([k, v]) => `INSERT OR REPLACE INTO settings(key, value) VALUES ('${k}', '${v}');`)
    .join('\n');
  execFileSync('sqlite3', [db], { input: sql });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The program the restart started again: the process running the copy.
function restartedPids() {
  const pids = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readlinkSync(`/proc/${name}/exe`) === copy) pids.push(Number(name));
    } catch {
      // gone, or not ours to look at
    }
  }
  return pids;
}

async function stopRestarted() {
  if (!copy) return;
  for (const pid of restartedPids()) {
    process.kill(pid, 'SIGTERM');
    for (let i = 0; i < 50 && restartedPids().includes(pid); i++) await sleep(100);
    if (restartedPids().includes(pid)) process.kill(pid, 'SIGKILL');
  }
}

const panel = () => page.locator('.updates');

async function panelState(state) {
  await page.locator(`.updates[data-state="${state}"]`).waitFor({ timeout: WAIT });
}

async function checkNow() {
  const answered = page.waitForResponse((r) => r.url().endsWith('/api/update/check'), { timeout: WAIT });
  await panel().getByRole('button', { name: 'Check for updates' }).click();
  const res = await answered;
  assert.equal(res.status(), 200, await res.text());
}

describe('updates panel against a real feed', { timeout: 8 * WAIT }, () => {
  before(async () => {
    work = mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-update-'));
    // A copy may replace itself; the build under test never is.
    copy = path.join(work, 'zemora-pos');
    copyFileSync(serverBin, copy);
    chmodSync(copy, 0o755);
    data = path.join(work, 'data');
    // The program itself with a tail: it runs, and differs from the copy.
    offered = Buffer.concat([readFileSync(serverBin), Buffer.from('\nzemora e2e update\n')]);
    feed = await startFeed(offered);

    // First start makes the database and the admin; the feed is no setting
    // of the API, so it is written while the program is down. The maker's
    // key comes from the environment, as the build's own would.
    const env = { ZEMORA_UPDATE_SELF: '1', ZEMORA_UPDATE_PUBLIC_KEY: publicB64 };
    const first = await startServer({ bin: copy, data, env });
    const res = await fetch(`${first.base}/api/setup`, {
      method: 'POST',
      headers: { 'X-Zemora': '1', 'Content-Type': 'application/json' },
      body: JSON.stringify({ ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina' } }),
    });
    assert.equal(res.status, 200, await res.text());
    await first.stop();
    // Downloads only when asked, so the panel shows each state.
    seedSettings(path.join(data, 'zemora.db'), { update_feed: feed.url, auto_update: '0' });
    server = await startServer({ bin: copy, data, env });

    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(10000);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    await page.setViewportSize({ width: 1024, height: 600 });
  });

  after(async () => {
    feed?.release();
    await browser?.close();
    await server?.stop();
    await stopRestarted();
    await feed?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  step('the admin opens the updates panel with nothing offered yet', async () => {
    const res = await page.request.post(`${server.base}/api/login`, {
      headers: { 'X-Zemora': '1' },
      data: { username: ADMIN.username, password: ADMIN.password },
    });
    assert.equal(res.status(), 200, await res.text());
    await page.goto(`${server.base}/#/settings/about`);
    await panelState('none');
    await panel().getByRole('heading', { name: 'Updates' }).waitFor();
  });

  step('a newer version with a forged signature shows as available', async () => {
    // Signed, but over the checksum alone, as older feeds were.
    feed.offer(signText(feed.sha256));
    await checkNow();
    await panelState('available');
    await panel().getByText(`Version ${VERSION} is out.`).waitFor();
    await panel().getByText(`What is new: ${NOTES}`).waitFor();
    assert.ok(feed.hits.feed >= 1);
  });

  step('its download is refused and the panel says why', async () => {
    await panel().getByRole('button', { name: 'Download and install' }).click();
    await panelState('failed');
    await panel().getByText('its signature does not match').waitFor({ timeout: WAIT });
    await panel().getByRole('button', { name: 'Try again' }).waitFor();
    // Refused before anything was fetched, and nothing lies next to the program.
    assert.equal(feed.hits.file, 0);
    assert.ok(!existsSync(`${copy}.new`));
  });

  step('the properly signed answer makes it available again', async () => {
    feed.offer(signText(feed.signedText));
    await checkNow();
    await panelState('available');
    await panel().getByText('The download did not work').waitFor({ state: 'detached' });
  });

  step('downloading shows while the file comes in', async () => {
    feed.hold();
    await panel().getByRole('button', { name: 'Download and install' }).click();
    await panelState('downloading');
    await panel().getByText(`Downloading version ${VERSION}…`).waitFor();
    feed.release();
  });

  step('the downloaded version is ready to install', async () => {
    await panelState('ready');
    await panel().getByText(`Version ${VERSION} is ready.`).waitFor();
    assert.equal(feed.hits.file, 1);
    const fresh = readFileSync(`${copy}.new`);
    assert.ok(fresh.equals(offered));
    // The running copy is untouched until the program closes.
    assert.ok(readFileSync(copy).equals(readFileSync(serverBin)));
    await page.screenshot({ path: shotPath('update-feed-ready-1024x600') });
  });

  step('the state survives a reload of the page', async () => {
    await page.reload();
    await panelState('ready');
  });

  step('restarting installs the new version and starts it again', async () => {
    await panel().getByRole('button', { name: 'Restart and update now' }).click();
    const confirm = page.getByRole('dialog');
    await confirm.getByRole('heading', { name: `Update to version ${VERSION} now?` }).waitFor();
    await confirm.getByRole('button', { name: 'Restart and update' }).click();
    await page.locator('.toast', { hasText: 'Updating. Zemora POS opens again in a few seconds.' }).waitFor();
    // The program ends by itself ...
    const deadline = Date.now() + WAIT;
    while (!server.exited() && Date.now() < deadline) await sleep(100);
    assert.deepEqual(server.exited(), { code: 0, signal: null }, server.output());
    // ... having put the new version in its place, the old one kept aside ...
    assert.ok(readFileSync(copy).equals(offered));
    assert.ok(readFileSync(`${copy}.old`).equals(readFileSync(serverBin)));
    assert.ok(!existsSync(`${copy}.new`));
    // ... and the new version answers on the same address.
    let up = false;
    while (!up && Date.now() < deadline) {
      up = await fetch(`${server.base}/api/ping`).then((r) => r.ok, () => false);
      if (!up) await sleep(200);
    }
    assert.ok(up, 'the program did not start again');
    assert.equal(restartedPids().length, 1);
    await page.reload();
    await page.locator('.updates').waitFor({ timeout: WAIT });
  });
});
