// The online tab, the online backups panel, the backup list and the updates
// panel, with the program's online, backup and update answers stood in by
// the browser so that each state can be shown on demand.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, shotPath, startServer, stepper, WAIT, waitUntil } from '../lib/harness.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const MB = 1048576;

let server;
let browser;
let page;
const step = stepper(it, () => page, 'online-failed-');
const calls = [];

const online = {
  available: true,
  on: false,
  last_sync: '',
  last_backup: '',
  backup_size: 0,
  pending: 0,
  phones: 0,
  error: '',
  backup_error: '',
  site: 'https://online.example.test/shop',
};
let pairFor = 300000;
let update = null;

const localTime = (d) => {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
};

function json(route, body, status = 200) {
  return route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(body) });
}

async function standIn(route) {
  const req = route.request();
  const { pathname } = new URL(req.url());
  const body = req.postData() ? JSON.parse(req.postData()) : undefined;
  const key = `${req.method()} ${pathname}`;
  if (!key.startsWith('GET /api/me')) calls.push({ key, body });
  switch (key) {
    case 'GET /api/online':
      return json(route, online);
    case 'POST /api/online/on':
      Object.assign(online, { on: true, pending: 3 });
      return json(route, online);
    case 'POST /api/online/sync-now':
      Object.assign(online, { last_sync: localTime(new Date()), pending: 0 });
      return json(route, { ok: true });
    case 'POST /api/online/pair':
      online.phones = 1;
      return json(route, { url: 'https://online.example.test/p', code: 'K7P2QX', expires_at: new Date(Date.now() + pairFor).toISOString() });
    case 'POST /api/online/signout-all':
      online.phones = 0;
      return json(route, { signed_out: 1 });
    case 'POST /api/online/off':
      online.on = false;
      return json(route, online);
    case 'POST /api/online/backup-now':
      Object.assign(online, { last_backup: localTime(new Date()), backup_size: 2 * MB + MB / 2 });
      return json(route, { ok: true });
    case 'GET /api/online/backups':
      return json(route, { backups: [{ id: 'b1', at: '2026-03-05 14:07:09', size: 524288 }] });
    case 'GET /api/backups':
      return json(route, {
        backups: [
          { name: 'zemora-20260305-140709-manual-2.db', size: 3 * MB, at: '2026-03-05 14:07:09' },
          { name: 'zemora-20260305-140709-weekly.db', size: MB / 4, at: '2026-03-05 14:07:09' },
        ],
        folder: '/tmp/backups',
        extra_folder: '',
        data_folder: '/tmp/shop-data',
      });
    case 'POST /api/update/check':
      return json(route, { update: null, version: '1.4.0' });
    case 'POST /api/update/download':
      update = { ...update, state: 'downloading' };
      return json(route, { update });
    case 'POST /api/update/restart':
    case 'POST /api/system/open':
      return json(route, { ok: true });
    case 'GET /api/me': {
      const real = await route.fetch();
      const me = await real.json();
      return json(route, { ...me, update }, real.status());
    }
    default:
      return route.continue();
  }
}

const dialog = () => page.getByRole('dialog');
const toastText = (text) => page.locator('.toast', { hasText: text }).last();

describe('online, backups and updates panels', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    const res = await fetch(`${server.base}/api/setup`, {
      method: 'POST',
      headers: { 'X-Zemora': '1', 'Content-Type': 'application/json' },
      body: JSON.stringify({ ...ADMIN, shop: { shop_name: 'Mensah Provisions' } }),
    });
    assert.ok(res.ok, await res.text());
    await page.route(/\/api\/(online|backups|update|system|me)(\/|$|\?)/, standIn);
    const login = await page.request.post(`${server.base}/api/login`, {
      headers: { 'X-Zemora': '1' },
      data: { username: ADMIN.username, password: ADMIN.password },
    });
    assert.equal(login.status(), 200);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  step('the backup list names each kind of backup', async () => {
    await page.goto(`${server.base}/#/settings/backups`);
    const rows = page.locator('.backup-table tbody tr');
    await rows.nth(1).waitFor();
    assert.match(await rows.nth(0).innerText(), /By hand[\s\S]*3\.0 MB/);
    assert.match(await rows.nth(1).innerText(), /weekly[\s\S]*0\.3 MB/);
    const save = rows.nth(0).getByRole('link', { name: 'Save copy' });
    assert.equal(await save.getAttribute('href'), '/api/backups/zemora-20260305-140709-manual-2.db/download');
    await page.getByText('Shop data folder: /tmp/shop-data').waitFor();
    await page.getByRole('button', { name: 'Open folder' }).click();
    await waitUntil('the open call', () => calls.some((c) => c.key === 'POST /api/system/open'));
    assert.deepEqual(calls.find((c) => c.key === 'POST /api/system/open')?.body, { target: 'backups' });
  });

  step('with the service off, the backups tab leads to the online tab', async () => {
    const panel = page.locator('.settings-section', { hasText: 'Online backups' });
    await panel.getByText('a backup goes online once a day', { exact: false }).waitFor();
    await panel.getByRole('button', { name: 'Set up Zemora POS Online' }).click();
    await page.getByRole('heading', { name: 'Zemora POS Online' }).waitFor();
    assert.equal(new URL(page.url()).hash, '#/settings/online');
  });

  step('switches the service on', async () => {
    await page.getByRole('button', { name: 'Switch on Zemora POS Online' }).click();
    await toastText('Zemora POS Online is on. Sales are being sent now.').waitFor();
    await page.getByText('3 waiting to go').waitFor();
    await page.getByText('Your sales are at https://online.example.test/shop.', { exact: false }).waitFor();
  });

  step('pairs a phone with a code that counts down', async () => {
    await page.getByRole('button', { name: 'Open on my phone' }).click();
    await dialog().getByRole('heading', { name: 'Open on your phone' }).waitFor();
    await dialog().getByText('https://online.example.test/p').waitFor();
    await dialog().getByText('K7P2QX').waitFor();
    // Five minutes from the answer, however long the page took to show it.
    await dialog().getByText(/Works once, for 4:\d\d more\./).waitFor();
    await page.screenshot({ path: shotPath('settings-online-pair') });
    await dialog().getByRole('button', { name: 'Done' }).click();
    await dialog().waitFor({ state: 'detached' });

    pairFor = 1500;
    await page.getByRole('button', { name: 'Open on my phone' }).click();
    const pairs = calls.filter((c) => c.key === 'POST /api/online/pair').length;
    await dialog().getByText('This code has run out.').waitFor();
    assert.equal(calls.filter((c) => c.key === 'POST /api/online/pair').length, pairs, 'the code ran out without asking the service');
    pairFor = 300000;
    await dialog().getByRole('button', { name: 'Make a new code' }).click();
    await dialog().getByText('K7P2QX').waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
  });

  step('sends now and signs out every phone', async () => {
    await page.getByRole('button', { name: 'Send now' }).click();
    await toastText('Sending now.').waitFor();
    await page.getByRole('button', { name: 'Sign out all phones' }).click();
    await dialog().getByText('Sign out every phone?').waitFor();
    await dialog().getByRole('button', { name: 'Sign out all' }).click();
    await toastText('Signed out 1 phone.').waitFor();
    await page.getByRole('button', { name: 'Sign out all phones' }).waitFor({ state: 'detached' });
  });

  step('the online backups panel sends a backup and lists them', async () => {
    await page.goto(`${server.base}/#/settings/backups`);
    const panel = page.locator('.settings-section', { hasText: 'Online backups' });
    await panel.getByText('No backup sent yet. One goes online each day when something has changed.').waitFor();
    await panel.getByRole('button', { name: 'Back up online now' }).click();
    await toastText('Sending a backup online.').waitFor();
    await panel.getByText('(2.5 MB). One goes online each day', { exact: false }).waitFor();
    await panel.getByRole('button', { name: 'See online backups' }).click();
    await panel.locator('.online-backups tr', { hasText: '512 KB' }).waitFor();
    await panel.getByRole('button', { name: 'Refresh the list' }).waitFor();
    await page.screenshot({ path: shotPath('settings-online-backups') });
  });

  step('switches off and deletes the online copy', async () => {
    await page.goto(`${server.base}/#/settings/online`);
    await page.getByRole('button', { name: 'Switch off' }).click();
    await dialog().getByText('Switch off Zemora POS Online?').waitFor();
    await dialog().getByLabel('Also delete the online copy').check();
    await dialog().getByRole('button', { name: 'Switch off' }).click();
    await toastText('Switched off. The online copy is deleted.').waitFor();
    assert.deepEqual(calls.filter((c) => c.key === 'POST /api/online/off').map((c) => c.body), [{ delete: true }]);
    await page.getByRole('button', { name: 'Switch on Zemora POS Online' }).waitFor();
  });

  step('without the service the Online tab says so and the Backups tab shows nothing of it', async () => {
    online.available = false;
    await page.goto(`${server.base}/#/settings/online`);
    await page.reload();
    await page.locator('.tab-on', { hasText: 'Online' }).waitFor();
    await page.waitForLoadState('networkidle');
    await page.locator('.settings-page').getByText('Zemora POS Online is not available in this copy of the program.', { exact: false }).waitFor();
    assert.equal(await page.locator('.settings-section').getByRole('button').count(), 0, 'nothing to switch on');
    await page.goto(`${server.base}/#/settings/backups`);
    await page.locator('.backup-table').waitFor();
    await page.waitForLoadState('networkidle');
    assert.equal(await page.getByText('Online backups').count(), 0);
  });

  step('an update goes from available to downloading to ready', async () => {
    update = { version: '1.5.0', notes: 'Faster search.', state: 'available', can_restart: true };
    await page.goto(`${server.base}/#/settings/about`);
    await page.reload();
    const panel = page.locator('.updates');
    await panel.getByText('Version 1.5.0 is out.').waitFor();
    await panel.getByText('What is new: Faster search.').waitFor();
    await panel.getByRole('button', { name: 'Download and install' }).click();
    await panel.getByText('Downloading version 1.5.0…').waitFor();
    update = { ...update, state: 'ready' };
    // While downloading, the session is read again every few seconds.
    await panel.getByText('Version 1.5.0 is ready.').waitFor();
    await panel.getByRole('button', { name: 'Restart and update now' }).click();
    await dialog().getByText('Update to version 1.5.0 now?').waitFor();
    await dialog().getByRole('button', { name: 'Restart and update' }).click();
    await toastText('Updating. Zemora POS opens again in a few seconds.').waitFor();
    assert.ok(calls.some((c) => c.key === 'POST /api/update/restart'));
    await page.screenshot({ path: shotPath('settings-update-ready') });
  });

  step('a copy that cannot update itself offers the download', async () => {
    update = { version: '1.5.0', state: 'manual', url: 'https://example.test/zemora' };
    await page.reload();
    const panel = page.locator('.updates');
    await panel.getByText('This copy of Zemora POS is not installed', { exact: false }).waitFor();
    assert.equal(await panel.getByText('Update automatically').count(), 0);
    calls.length = 0;
    await panel.getByRole('button', { name: 'Download' }).click();
    await waitUntil('the open call', () => calls.length > 0);
    assert.deepEqual(calls.find((c) => c.key === 'POST /api/system/open')?.body, { target: 'update' });
  });

  step('checks for updates and switches automatic updates', async () => {
    update = null;
    await page.reload();
    const panel = page.locator('.updates');
    await panel.getByRole('button', { name: 'Check for updates' }).click();
    await panel.getByText('You have the newest version (1.4.0).').waitFor();
    const auto = panel.getByLabel('Update automatically');
    assert.ok(await auto.isChecked());
    await auto.uncheck();
    const settingsNow = async () =>
      (await page.request.get(`${server.base}/api/me`, { headers: { 'X-Zemora': '1' } }).then((r) => r.json())).settings;
    await waitUntil('the setting saved', async () => (await settingsNow()).auto_update === '0');
    assert.equal((await settingsNow()).auto_update, '0');
    await page.reload();
    assert.equal(await page.locator('.updates').getByLabel('Update automatically').isChecked(), false);
  });
});
