// Starts the real shop program and a headless Chromium for the end-to-end tests.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const e2eDir = path.resolve(here, '..');
export const artifacts = path.join(e2eDir, 'artifacts');

export const serverBin = path.resolve(e2eDir, process.env.ZEMORA_BIN || '../build/zemora-pos');

// The built client to serve instead of the copy inside the program; set
// ZEMORA_WEB to an empty text to use the built-in one.
function webDir() {
  if (process.env.ZEMORA_WEB !== undefined) return process.env.ZEMORA_WEB ? path.resolve(e2eDir, process.env.ZEMORA_WEB) : '';
  const dist = path.resolve(e2eDir, '../web/dist');
  return existsSync(path.join(dist, 'index.html')) ? dist : '';
}

// A loopback port nobody listens on right now.
function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// How long a step may wait for the page or the program: long enough for a
// loaded two-core machine, and for a program start.
export const WAIT = 30000;
export const START_WAIT = 120000;

// Waits until `fn` gives a true value (it may be async), at most `ms`; fails
// naming `what` otherwise.
export async function waitUntil(what, fn, ms = WAIT) {
  const end = Date.now() + ms;
  while (!(await fn())) {
    assert.ok(Date.now() < end, `timed out waiting: ${what}`);
    await sleep(100);
  }
}

const localDay = (d = new Date()) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

// For a test whose figures must all fall on one day: when the day ends
// within `minutes`, waits until the next one has begun.
export async function clearOfMidnight(minutes = 20) {
  const start = localDay();
  if (localDay(new Date(Date.now() + minutes * 60000)) === start) return;
  while (localDay() === start) await sleep(1000);
}

// Nobody listens on port 1 of the loopback: calls there fail at once.
const NOBODY = 'http://127.0.0.1:1';

// Options: `bin` runs another copy of the program, `data` reuses a data
// folder (left in place on stop; the caller removes it), `env` adds to the
// program's environment, `early` returns as soon as the start-up page
// answers, before the shop's data is open.
export async function startServer({ bin = serverBin, data: given, env: extra = {}, early = false } = {}) {
  if (!existsSync(bin)) throw new Error(`server binary not found: ${bin} (set ZEMORA_BIN)`);
  // The system chooses the port, read back from what the program prints.
  // A copy that may update itself starts again with the same arguments and
  // must come back on the same address: it is given a port of its own (and
  // should another program take that one first, it serves on another,
  // which is read back all the same).
  const selfUpdating = extra.ZEMORA_UPDATE_SELF === '1';
  const asked = selfUpdating ? await freePort() : 0;
  const data = given ?? mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-'));
  const args = ['--no-window', '--port', String(asked), '--data', data];
  const web = webDir();
  if (web) args.push('--web', web);
  // The program's own calls out (the update check after a minute, the
  // online service) go to a closed port on this machine rather than to the
  // internet, and so does anything sent through a proxy; loopback services
  // of the tests are never reached through a proxy.
  const dead = 'http://127.0.0.1:9';
  const env = {
    ...process.env,
    ZEMORA_UPDATE_FEED: `${NOBODY}/update.json`,
    ZEMORA_ONLINE_URL: NOBODY,
    https_proxy: dead,
    HTTPS_PROXY: dead,
    http_proxy: dead,
    HTTP_PROXY: dead,
    ...extra,
  };
  const child = spawn(bin, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  let output = '';
  let stdout = '';
  child.stdout.on('data', (d) => {
    output += d;
    stdout += d;
  });
  child.stderr.on('data', (d) => (output += d));
  let exited = null;
  child.on('exit', (code, signal) => (exited = { code, signal }));
  // Never leave the program running behind a test run that ended early.
  process.once('exit', () => {
    if (!exited) child.kill('SIGKILL');
  });
  let port = 0;
  const deadline = Date.now() + START_WAIT;
  for (;;) {
    if (exited) throw new Error(`server ended early (${JSON.stringify(exited)}):\n${output}`);
    port ||= Number(
      (early ? /start-up page on http:\/\/127\.0\.0\.1:(\d+)\// : /is running at http:\/\/127\.0\.0\.1:(\d+)\//).exec(
        early ? output : stdout,
      )?.[1] ?? 0,
    );
    if (port) {
      try {
        const res = await fetch(`http://127.0.0.1:${port}/api/ping`);
        if (res.ok) break;
      } catch {
        // not answering yet
      }
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`server did not answer /api/ping within ${START_WAIT / 1000} s:\n${output}`);
    }
    await sleep(100);
  }
  const base = `http://127.0.0.1:${port}`;
  const stop = async () => {
    if (!exited) {
      // Its exit backup may take a while on a busy machine.
      child.kill('SIGTERM');
      for (let i = 0; i < 300 && !exited; i++) await sleep(100);
      if (!exited) child.kill('SIGKILL');
    }
    if (!given) rmSync(data, { recursive: true, force: true });
  };
  return { base, port, data, stop, output: () => output, exited: () => exited };
}

export async function launchBrowser() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1366, height: 768 },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

export function shotPath(name) {
  mkdirSync(artifacts, { recursive: true });
  return path.join(artifacts, `${name}.png`);
}

// Steps that build on one another: once one fails, the rest are skipped, and
// the failing one leaves a picture named after it.
export function stepper(it, getPage, prefix) {
  let failed = false;
  return function step(name, fn) {
    it(name, async (t) => {
      if (failed) return t.skip('an earlier step failed');
      try {
        await fn(t);
      } catch (e) {
        failed = true;
        await getPage()
          ?.screenshot({ path: shotPath(`${prefix}${name.replace(/\W+/g, '-')}`) })
          .catch(() => undefined);
        throw e;
      }
    });
  };
}

// An API client for `base` ("http://127.0.0.1:PORT") that keeps the cookie
// its sign-in sets; every call must succeed.
export function apiClient(base, cookie = '') {
  const call = async (method, path, body) => {
    const res = await fetch(`${base}/api${path}`, {
      method,
      headers: { 'X-Zemora': '1', 'Content-Type': 'application/json', Cookie: cookie },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const set = res.headers.getSetCookie?.() ?? [];
    if (set.length) cookie = set.map((c) => c.split(';')[0]).join('; ');
    const text = await res.text();
    assert.ok(res.ok, `${method} ${path} answered ${res.status}: ${text}`);
    return text ? JSON.parse(text) : null;
  };
  return {
    get: (p) => call('GET', p),
    post: (p, b) => call('POST', p, b ?? {}),
    put: (p, b) => call('PUT', p, b),
  };
}
