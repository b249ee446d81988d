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

// Options: `bin` runs another copy of the program, `data` reuses a data
// folder (left in place on stop; the caller removes it), `env` adds to the
// program's environment.
export async function startServer({ bin = serverBin, data: given, env: extra = {} } = {}) {
  if (!existsSync(bin)) throw new Error(`server binary not found: ${bin} (set ZEMORA_BIN)`);
  const port = await freePort();
  const data = given ?? mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-'));
  const args = ['--no-window', '--port', String(port), '--data', data];
  const web = webDir();
  if (web) args.push('--web', web);
  // The program's own calls out (the update check after a minute) go to a
  // closed port on this machine rather than to the internet; loopback
  // services of the tests are never reached through a proxy.
  const dead = 'http://127.0.0.1:9';
  const env = { ...process.env, https_proxy: dead, HTTPS_PROXY: dead, http_proxy: dead, HTTP_PROXY: dead, ...extra };
  const child = spawn(bin, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  let exited = null;
  child.on('exit', (code, signal) => (exited = { code, signal }));
  // Never leave the program running behind a test run that ended early.
  process.once('exit', () => {
    if (!exited) child.kill('SIGKILL');
  });
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 30000;
  for (;;) {
    if (exited) throw new Error(`server ended early (${JSON.stringify(exited)}):\n${output}`);
    try {
      const res = await fetch(`${base}/api/ping`);
      if (res.ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`server did not answer /api/ping within 30 s:\n${output}`);
    }
    await sleep(100);
  }
  const stop = async () => {
    if (!exited) {
      child.kill('SIGTERM');
      for (let i = 0; i < 50 && !exited; i++) await sleep(100);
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
