// Staff and settings screens against the real program: a cashier made on the
// Staff screen signs in, settings changed here show at the till, the logo
// shows on the sign-in screen and the receipt, and every tab fits the
// window sizes shops use.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { apiClient, launchBrowser, shotPath, startServer, stepper, WAIT, waitUntil } from '../lib/harness.mjs';
import { boxes, inside, SCREENS, settled } from '../lib/layout.mjs';
import { solidPng } from '../lib/png.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const CASHIER = { full_name: 'Kofi Mensah', username: 'kofi', pin: '2468', newPin: '8642' };
const TABS = ['shop', 'printing', 'rules', 'backups', 'online', 'account', 'about'];

let server;
let browser;
let page;
let admin;
const puts = [];
const printCalls = [];
const step = stepper(it, () => page, 'settings-failed-');

const dialog = () => page.getByRole('dialog');
const toastText = (text) => page.locator('.toast', { hasText: text }).last();

async function signInApi(username, password) {
  const res = await page.request.post(`${server.base}/api/login`, { headers: { 'X-Zemora': '1' }, data: { username, password } });
  assert.equal(res.status(), 200, await res.text());
}

async function signOut() {
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('button', { name: 'Lock screen and switch user' }).click();
  await page.getByText('Who is working?').waitFor();
}

async function signIn(name, pin) {
  await page.getByText('Who is working?').waitFor();
  await page.locator('.person', { hasText: name }).click();
  await page.getByLabel('Password or PIN').fill(pin);
  await page.getByRole('button', { name: 'Log in' }).click();
  await page.locator('.rail').waitFor();
}

async function openTab(tab) {
  await page.goto(`${server.base}/#/settings/${tab}`);
  await page.locator('.tab-on').waitFor();
}

// The save bar of the section that holds the given control.
async function saveSection(control) {
  const section = page.locator('.settings-section').filter({ has: control });
  await section.getByText('You have unsaved changes.').waitFor();
  await section.getByRole('button', { name: 'Save changes' }).click();
  await toastText('Settings saved.').waitFor();
  await section.getByText('You have unsaved changes.').waitFor({ state: 'detached' });
}

async function sellOneMalta() {
  await page.goto(`${server.base}/#/sell`);
  const search = page.getByLabel('Find item');
  await search.waitFor();
  await search.fill('6001');
  await search.press('Enter');
  await page.locator('.bill-table tbody tr').first().waitFor();
  await search.press('Enter');
  await dialog().getByText('Take payment').first().waitFor();
  await page.keyboard.press('Enter');
  await page.locator('.saved-banner').waitFor();
  return dialog().locator('.paper');
}

async function closeSale() {
  await page.getByRole('button', { name: /Next customer/ }).click();
  await dialog().waitFor({ state: 'detached' });
}

describe('staff and settings screens', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    page.on('request', (r) => {
      const p = new URL(r.url()).pathname;
      if (r.method() === 'PUT' && p === '/api/settings') puts.push(JSON.parse(r.postData()));
      if (r.method() === 'POST' && p.startsWith('/api/print/sale/')) printCalls.push(p);
    });
    admin = apiClient(server.base);
    await admin.post('/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina' } });
    await admin.post('/products', { name: 'Malta Guinness', barcode: '6001', cost_price: 400, sell_price: 500, stock: 100 });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  step('the admin adds a cashier on the Staff screen', async () => {
    await signInApi(ADMIN.username, ADMIN.password);
    await page.goto(`${server.base}/#/users`);
    await page.getByRole('heading', { name: 'Staff' }).waitFor();
    await page.getByText('Ama Owusu (you)').waitFor();
    await page.getByRole('button', { name: 'Add staff' }).click();
    await dialog().getByRole('heading', { name: 'Add a staff member' }).waitFor();
    await dialog().getByLabel('Full name').fill(CASHIER.full_name);
    // Left empty, the username is the first word of the name.
    assert.equal(await dialog().getByLabel('Username').getAttribute('placeholder'), 'kofi');
    await dialog().getByLabel('PIN or password').fill('12');
    await dialog().getByRole('button', { name: 'Add staff' }).click();
    await dialog().locator('.error-box').waitFor();
    await dialog().getByLabel('PIN or password').fill(CASHIER.pin);
    await dialog().getByRole('button', { name: 'Add staff' }).click();
    await toastText('Kofi Mensah can now log in.').waitFor();
    const row = page.locator('.staff-table tr', { hasText: CASHIER.full_name });
    await row.getByText('@kofi').waitFor();
    await row.locator('.chip', { hasText: 'Sales' }).waitFor();
    const users = await admin.get('/users');
    const kofi = users.find((u) => u.username === 'kofi');
    assert.equal(kofi.role, 'sales');
    assert.equal(kofi.active, 1);
  });

  step('edits the cashier with a new PIN', async () => {
    const row = page.locator('.staff-table tr', { hasText: CASHIER.full_name });
    await row.getByRole('button', { name: 'Edit' }).click();
    await dialog().getByRole('heading', { name: `Edit ${CASHIER.full_name}` }).waitFor();
    await dialog().getByLabel('New PIN or password').fill(CASHIER.newPin);
    await dialog().getByRole('button', { name: 'Save' }).click();
    await toastText('Saved.').waitFor();
    await dialog().waitFor({ state: 'detached' });
  });

  step('the cashier signs in and sees only their own tabs', async () => {
    await signOut();
    await signIn(CASHIER.full_name, CASHIER.newPin);
    await page.goto(`${server.base}/#/settings/backups`);
    await page.getByRole('heading', { name: 'My account' }).waitFor();
    assert.deepEqual(await page.locator('.settings-page .tab').allInnerTexts(), ['My password', 'About']);
    assert.equal(await page.locator('.tab-on').innerText(), 'My password');
    await page.getByRole('heading', { name: 'Updates' }).waitFor({ state: 'detached' });
  });

  step('the cashier changes their own password', async () => {
    const change = page.getByRole('button', { name: 'Change password' });
    assert.ok(await change.isDisabled());
    await page.getByLabel('Current password or PIN').fill(CASHIER.newPin);
    await page.getByLabel('New password or PIN').fill('1357');
    await page.getByLabel('Type the new one again').fill('1358');
    await change.click();
    await page.getByText('The new passwords are not the same.').waitFor();
    await page.getByLabel('Type the new one again').fill('1357');
    await change.click();
    await toastText('Password changed.').waitFor();
    assert.equal(await page.getByLabel('Current password or PIN').inputValue(), '');
    await signOut();
    await signIn(CASHIER.full_name, '1357');
    await signOut();
    await signIn(ADMIN.full_name, ADMIN.password);
  });

  step('saving the shop form sends only what changed', async () => {
    await openTab('shop');
    const save = page.getByRole('button', { name: 'Save changes' });
    assert.ok(await save.isDisabled());
    const sign = page.getByLabel('Money sign');
    await sign.fill('GHS');
    await page.locator('.receipt-preview').getByText('GHS', { exact: false }).first().waitFor();
    puts.length = 0;
    await saveSection(sign);
    assert.deepEqual(puts, [{ currency: 'GHS' }]);
    assert.ok(await save.isDisabled());
  });

  step('uploads a logo', async () => {
    await page.getByText('No logo yet').waitFor();
    await page.getByLabel('Logo file').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: solidPng(120, 60, [20, 30, 90]) });
    await toastText('Logo saved.').waitFor();
    const img = page.locator('.logo-box img');
    await img.waitFor();
    await page.waitForFunction(() => document.querySelector('.logo-box img')?.naturalWidth === 120);
    await page.getByRole('button', { name: 'Change logo' }).waitFor();
    const print = page.getByLabel('Print the logo on receipts');
    assert.ok(await print.isChecked());
    // A picture too small is refused before it is sent.
    await page.getByLabel('Logo file').setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: solidPng(8, 8, [0, 0, 0]) });
    await page.locator('.logo-panel .error-box', { hasText: 'That picture is too small' }).waitFor();
  });

  step('sales need no shift once the rule is off', async () => {
    await openTab('rules');
    const rule = page.getByLabel('Cashiers must start a shift before selling');
    assert.ok(await rule.isChecked());
    await rule.uncheck();
    puts.length = 0;
    await saveSection(rule);
    assert.deepEqual(puts, [{ require_shift: '0' }]);
  });

  step('a narrow paper width shows at the till, with the logo and money sign', async () => {
    await openTab('printing');
    await page.getByLabel('Paper width').selectOption('32');
    await page.getByLabel('Print as soon as the sale is saved').uncheck();
    await saveSection(page.getByLabel('Paper width'));
    const paper = await sellOneMalta();
    assert.match((await paper.getAttribute('class')) ?? '', /paper-narrow/);
    await page.waitForFunction(() => document.querySelector('.pay .paper-logo')?.naturalWidth === 120);
    await paper.getByText('GHS 5.00').first().waitFor();
    await page.screenshot({ path: shotPath('settings-narrow-receipt') });
    assert.deepEqual(printCalls, []);
    await closeSale();
  });

  step('printing straight to the receipt printer goes through the program', async () => {
    await openTab('printing');
    await page.getByRole('radio', { name: 'Straight to the receipt printer' }).click();
    await page.getByText('Fastest. The receipt goes to the thermal printer').waitFor();
    const list = page.getByRole('combobox', { name: 'Receipt printer' });
    await list.waitFor();
    assert.match(await list.locator('option').first().innerText(), /^Windows default printer/);
    await page.getByLabel('Paper width').selectOption('48');
    await page.getByLabel('Print as soon as the sale is saved').check();
    await saveSection(list);
    const s = (await admin.get('/me')).settings;
    assert.deepEqual([s.print_mode, s.receipt_width, s.auto_print], ['escpos', '48', '1']);
    const paper = await sellOneMalta();
    assert.match((await paper.getAttribute('class')) ?? '', /paper-wide/);
    await waitUntil('the print call', () => printCalls.length > 0);
    assert.equal(printCalls.length, 1, 'the sale went to the program to print');
    await closeSale();
  });

  step('the logo shows on the sign-in screen', async () => {
    await signOut();
    await page.waitForFunction(() => document.querySelector('.auth-logo')?.naturalWidth === 120);
    await page.screenshot({ path: shotPath('settings-login-logo') });
    await signIn(ADMIN.full_name, ADMIN.password);
  });

  step('removes the logo', async () => {
    await openTab('shop');
    await page.getByRole('button', { name: 'Remove' }).click();
    await dialog().getByText('Remove the logo?').waitFor();
    await dialog().getByRole('button', { name: 'Remove logo' }).click();
    await toastText('Logo removed.').waitFor();
    await page.getByText('No logo yet').waitFor();
    assert.equal((await admin.get('/me')).settings.logo_version, '');
  });

  step('a backup brings back the shop as it was', async () => {
    await openTab('backups');
    await page.getByRole('button', { name: 'Back up now' }).click();
    await toastText('Backup made:').waitFor();
    const row = page.locator('.backup-table tbody tr', { hasText: 'By hand' }).first();
    await row.waitFor();
    const before = (await admin.get('/sales')).sales.length;
    await sellOneMalta();
    await closeSale();
    assert.equal((await admin.get('/sales')).sales.length, before + 1);
    await openTab('backups');
    await row.getByRole('button', { name: 'Restore' }).click();
    await dialog().getByText('Restore this backup?').waitFor();
    const reloaded = page.waitForEvent('load');
    await dialog().getByRole('button', { name: 'Restore backup' }).click();
    await toastText('Backup restored. The screen starts again on the restored data; log in again if it asks you to.').waitFor();
    // The whole page starts again; the restored data decides who is still
    // signed in, so either the frame or the sign-in screen follows.
    await reloaded;
    await page.locator('.rail').or(page.getByText('Who is working?')).first().waitFor();
    admin = apiClient(server.base);
    await admin.post('/login', { username: ADMIN.username, password: ADMIN.password });
    assert.equal((await admin.get('/sales')).sales.length, before, 'the sale made after the backup is gone');
    if (await page.getByText('Who is working?').isVisible()) await signIn(ADMIN.full_name, ADMIN.password);
  });

  step('a saved copy can be brought back in from a file', async () => {
    await openTab('backups');
    const link = page.locator('.backup-table tbody tr', { hasText: 'By hand' }).first().getByRole('link', { name: 'Save copy' });
    const res = await page.request.get(`${server.base}${await link.getAttribute('href')}`);
    assert.equal(res.status(), 200);
    const file = await res.body();
    await page.getByLabel('Backup file').setInputFiles({ name: 'old-shop.db', mimeType: 'application/octet-stream', buffer: file });
    await toastText('You can restore it from the list.').waitFor();
    assert.match(await toastText('You can restore it from the list.').innerText(), /Added zemora-\d{8}-\d{6}-imported\.db\./);
    await page.locator('.backup-table tbody tr', { hasText: 'Added from a file' }).waitFor();
  });

  step('every tab fits the window sizes shops use', async () => {
    for (const screen of SCREENS) {
      await page.setViewportSize(screen);
      for (const tab of TABS) {
        await openTab(tab);
        await page.waitForLoadState('networkidle');
        await settled(page);
        const where = `${tab} at ${screen.width}×${screen.height}`;
        const main = await page.evaluate(() => {
          const m = document.querySelector('.main');
          return { sw: m.scrollWidth, cw: m.clientWidth };
        });
        assert.ok(main.sw <= main.cw + 1, `${where}: the page scrolls sideways ${JSON.stringify(main)}`);
        const view = { x: 0, y: 0, width: screen.width, height: 100000 };
        for (const c of await boxes(page, 'button, a[href], input:not([type=file]), select', '.settings-page')) {
          assert.ok(inside(c, view), `${where}: ${c.name} is cut off`);
        }
        if (screen.width === 1024) await page.screenshot({ path: shotPath(`settings-${tab}-1024x600`) });
      }
      await page.goto(`${server.base}/#/users`);
      await page.locator('.staff-table').waitFor();
      await settled(page);
      if (screen.width === 1024) await page.screenshot({ path: shotPath('staff-1024x600') });
    }
    await page.setViewportSize(SCREENS[0]);
  });
});
