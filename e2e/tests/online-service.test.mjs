// The online tab against the real program talking to a stand-in of the online
// service on the loopback: switch on, pair a phone, send now, sign phones out
// and switch off with the online copy deleted.
import assert from 'node:assert/strict';
import { chmodSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, shotPath, startServer, stepper, WAIT, waitUntil } from '../lib/harness.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const KEY = 'shop-key-e2e-7f3a';

let server;
let browser;
let page;
let service;
let serviceBase;
const received = [];
const state = { phones: 0 };
const step = stepper(it, () => page, 'online-service-failed-');

function startService() {
  return new Promise((resolve) => {
    const srv = http.createServer((req, res) => {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        received.push({ method: req.method, path: req.url, auth: req.headers.authorization, body });
        const answer = (status, obj) => {
          res.writeHead(status, { 'Content-Type': 'application/json' });
          res.end(JSON.stringify(obj));
        };
        if (req.headers.authorization !== `Bearer ${KEY}`) return answer(401, { error: 'Unknown shop.', code: 'token' });
        switch (`${req.method} ${req.url}`) {
          case 'POST /v1/online/sync':
            return answer(200, { phones: state.phones });
          case 'POST /v1/online/pair':
            state.phones = 1;
            return answer(200, {
              url: `${serviceBase}/p`,
              code: 'Q4M8ZT',
              expires_at: new Date(Date.now() + 300000).toISOString(),
            });
          case 'POST /v1/online/signout-all': {
            const n = state.phones;
            state.phones = 0;
            return answer(200, { signed_out: n });
          }
          case 'POST /v1/online/off':
            return answer(200, { ok: true });
          case 'GET /v1/online/backups':
            return answer(200, { backups: [] });
          default:
            // Backups sent now and then are taken and forgotten.
            return answer(200, { ok: true });
        }
      });
    });
    srv.listen(0, '127.0.0.1', () => resolve(srv));
  });
}

const dialog = () => page.getByRole('dialog');
const toastText = (text) => page.locator('.toast', { hasText: text }).last();
const syncs = () => received.filter((r) => r.path === '/v1/online/sync').length;

describe('the online tab against a stand-in online service', () => {
  before(async () => {
    service = await startService();
    serviceBase = `http://127.0.0.1:${service.address().port}`;
    server = await startServer({ env: { ZEMORA_ONLINE_URL: serviceBase } });
    const keyFile = path.join(server.data, 'online.key');
    writeFileSync(keyFile, `${KEY}\n`);
    chmodSync(keyFile, 0o600);
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    const setup = await fetch(`${server.base}/api/setup`, {
      method: 'POST',
      headers: { 'X-Zemora': '1', 'Content-Type': 'application/json' },
      body: JSON.stringify({ ...ADMIN, shop: { shop_name: 'Mensah Provisions' } }),
    });
    assert.ok(setup.ok, await setup.text());
    const login = await page.request.post(`${server.base}/api/login`, {
      headers: { 'X-Zemora': '1' },
      data: { username: ADMIN.username, password: ADMIN.password },
    });
    assert.equal(login.status(), 200);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await new Promise((r) => service?.close(r));
  });

  step('switches the service on and sends the sales', async () => {
    await page.goto(`${server.base}/#/settings/online`);
    await page.getByRole('heading', { name: 'Zemora POS Online' }).waitFor();
    await page.getByRole('button', { name: 'Switch on Zemora POS Online' }).click();
    await toastText('Zemora POS Online is on. Sales are being sent now.').waitFor();
    await waitUntil('a first sync', () => syncs() > 0);
    assert.ok(received.every((r) => r.auth === `Bearer ${KEY}`));
    await page.getByText(`Your sales are at ${serviceBase}/shop.`, { exact: false }).waitFor();
    await page.locator('.tile', { hasText: 'Sales sent' }).getByText('just now').waitFor();
    await page.screenshot({ path: shotPath('online-service-on') });
  });

  step('pairs a phone', async () => {
    await page.getByRole('button', { name: 'Open on my phone' }).click();
    await dialog().getByText(`${serviceBase}/p`).waitFor();
    await dialog().getByText('Q4M8ZT').waitFor();
    // Five minutes from the answer, however long the page took to show it.
    await dialog().getByText(/Works once, for 4:\d\d more\./).waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    await dialog().waitFor({ state: 'detached' });
  });

  step('sends now and sees the phone signed in', async () => {
    const before = syncs();
    await page.getByRole('button', { name: 'Send now' }).click();
    await toastText('Sending now.').waitFor();
    await waitUntil('another sync', () => syncs() > before);
    await page.locator('.tile', { hasText: 'Phones signed in' }).getByText('1').waitFor();
  });

  step('signs out every phone', async () => {
    await page.getByRole('button', { name: 'Sign out all phones' }).click();
    await dialog().getByRole('button', { name: 'Sign out all' }).click();
    await toastText('Signed out 1 phone.').waitFor();
    assert.ok(received.some((r) => r.path === '/v1/online/signout-all'));
  });

  step('switches off and deletes the online copy', async () => {
    await page.getByRole('button', { name: 'Switch off' }).click();
    await dialog().getByLabel('Also delete the online copy').check();
    await dialog().getByRole('button', { name: 'Switch off' }).click();
    await toastText('Switched off. The online copy is deleted.').waitFor();
    const off = received.filter((r) => r.path === '/v1/online/off');
    assert.deepEqual(off.map((r) => JSON.parse(r.body)), [{ delete: true }]);
    await page.getByRole('button', { name: 'Switch on Zemora POS Online' }).waitFor();
  });
});
