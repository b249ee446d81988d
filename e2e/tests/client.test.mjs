import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, shotPath, startServer, stepper, WAIT } from '../lib/harness.mjs';

const ADMIN = { name: 'Ama Owusu', pin: '4321' };
const CASHIER = { name: 'Kofi Mensah', username: 'kofi', pin: '2468' };

const ADMIN_RAIL = [
  'Sell', 'Overview', 'Sales', 'Products', 'Stock', 'Stock count', 'Customers',
  'Expenses', 'Cash-ups', 'Reports', 'Activity', 'Staff', 'Settings',
];
const SALES_RAIL = ['Sell', 'My sales', 'Prices & stock', 'Stock count', 'Customers', 'Pay-outs', 'My shift', 'My account'];

let server;
let browser;
let page;
const step = stepper(it, () => page, 'failed-');

const problems = [];
const requested = new Set();

async function api(method, path, body) {
  const res = await page.request.fetch(`${server.base}/api${path}`, {
    method,
    headers: { 'X-Zemora': '1', 'Content-Type': 'application/json' },
    data: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok(), `${method} ${path} answered ${res.status()}: ${text}`);
  return text ? JSON.parse(text) : null;
}

async function expectFocus(locator) {
  await page.waitForFunction((el) => document.activeElement === el, await locator.elementHandle());
}

async function railLabels() {
  return page.locator('.rail-items .rail-label').allInnerTexts();
}

async function signOut() {
  await page.getByRole('button', { name: 'Account menu' }).click();
  await page.getByRole('button', { name: 'Lock screen and switch user' }).click();
  await page.locator('.login-who').or(page.getByText('Who is working?')).first().waitFor();
}

async function signIn(who) {
  await page.getByText('Who is working?').waitFor();
  await page.locator('.person', { hasText: who.name }).click();
  await page.getByLabel('Password or PIN').fill(who.pin);
  await page.getByRole('button', { name: 'Log in' }).click();
  await page.locator('.rail').waitFor();
}

describe('web client against the shop program', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('console', (m) => {
      if (/Content Security Policy|Refused to/i.test(m.text())) problems.push(m.text());
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('request', (r) => requested.add(r.url()));
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  step('sets up a new shop through the wizard', async (t) => {
    const res = await page.goto(`${server.base}/`);
    assert.match(res.headers()['content-security-policy'] ?? '', /default-src 'self'/);
    await page.getByRole('heading', { name: 'Set up your shop' }).waitFor();
    await page.getByLabel('Shop name').fill('Mensah Provisions');
    await page.getByLabel('Location').fill('Madina, near the market');
    await page.getByLabel('Phone numbers').fill('024 123 4567');
    await page.screenshot({ path: shotPath('setup-wizard') });
    await page.getByLabel('Phone numbers').press('Enter');

    // Each step starts in its own first box (the logo step on its button).
    await page.getByRole('heading', { name: 'Your logo' }).waitFor();
    await expectFocus(page.getByRole('button', { name: 'Skip for now' }));
    await page.keyboard.press('Enter');

    await page.getByRole('heading', { name: 'Your receipt' }).waitFor();
    await expectFocus(page.getByLabel('Thank-you message'));
    await page.getByLabel('Tax note').fill('Prices include VAT');
    await page.locator('.paper').screenshot({ path: shotPath('receipt-sample') });
    await page.getByLabel('First receipt number').press('Enter');

    await page.getByRole('heading', { name: "Owner's admin account" }).waitFor();
    await expectFocus(page.getByLabel('Your name'));
    await page.keyboard.type(ADMIN.name);
    assert.equal(await page.getByLabel('Your name').inputValue(), ADMIN.name);
    assert.equal(await page.getByLabel('Password or PIN').inputValue(), '');
    await page.getByRole('button', { name: 'Back' }).click();
    await page.getByRole('heading', { name: 'Your receipt' }).waitFor();
    assert.equal(await page.getByLabel('First receipt number').inputValue(), '1');
    await page.getByRole('button', { name: 'Next' }).click();
    await page.getByRole('heading', { name: "Owner's admin account" }).waitFor();
    await page.getByLabel('Your name').fill(ADMIN.name);
    await page.getByLabel('Password or PIN').fill(ADMIN.pin);
    await page.getByLabel('Type it again').fill('9999');
    await page.getByRole('button', { name: 'Finish setup' }).click();
    await page.getByText('The two passwords are not the same.').waitFor();

    await page.getByLabel('Type it again').fill(ADMIN.pin);
    await page.getByRole('button', { name: 'Finish setup' }).click();
    // Setup leaves the new admin signed in or asks for the PIN, as the program decides.
    await page.locator('.rail, .login-who').first().waitFor();
    t.diagnostic(`after setup: ${(await page.locator('.rail').isVisible()) ? 'signed in' : 'sign-in screen'}`);

    const status = await (await page.request.get(`${server.base}/api/status`)).json();
    assert.equal(status.setup_done, true);
    assert.equal(status.shop_name, 'Mensah Provisions');
    assert.deepEqual(status.users.map((u) => [u.full_name, u.username, u.role]), [[ADMIN.name, 'ama', 'admin']]);
  });

  step('creates a cashier and signs in by picking a name', async () => {
    if (!(await page.locator('.rail').isVisible())) {
      // one person only: preselected, no "Someone else"
      await page.getByRole('heading', { name: ADMIN.name }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Someone else' }).count(), 0);
      await page.getByLabel('Password or PIN').fill(ADMIN.pin);
      await page.getByRole('button', { name: 'Log in' }).click();
      await page.locator('.rail').waitFor();
    }
    await api('POST', '/users', { username: CASHIER.username, full_name: CASHIER.name, role: 'sales', password: CASHIER.pin });
    await signOut();

    await page.getByText('Who is working?').waitFor();
    await page.screenshot({ path: shotPath('sign-in') });
    await page.locator('.person', { hasText: ADMIN.name }).click();
    await page.getByLabel('Password or PIN').fill('0000');
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.getByText('Wrong password or PIN.').waitFor();
    assert.equal(await page.getByLabel('Password or PIN').inputValue(), '');
    await page.getByLabel('Password or PIN').fill(ADMIN.pin);
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.locator('.rail').waitFor();
  });

  step('shows the admin rail and opens the home screen', async () => {
    assert.deepEqual(await railLabels(), ADMIN_RAIL);
    await page.waitForFunction(() => location.hash === '#/dashboard');
    await page.getByRole('heading', { name: /^Good (morning|afternoon|evening), Ama$/ }).waitFor();
    await page.getByRole('button', { name: 'Account menu' }).click();
    await page.getByText('Admin account, logged in as @ama').waitFor();
    await page.keyboard.press('Escape');
    // While the alerts cannot be had, the pop-up claims nothing about stock.
    await page.route('**/api/alerts', (route) => route.fulfill({ status: 500, json: { error: 'Not now' } }));
    try {
      await page.reload();
      await page.locator('.rail').waitFor();
      await page.getByRole('button', { name: 'Alerts' }).click();
      await page.locator('.alerts-pop').getByText('The list could not be loaded.').waitFor();
      assert.doesNotMatch(await page.locator('.alerts-pop').innerText(), /Nothing is running low/);
      await page.keyboard.press('Escape');
    } finally {
      await page.unroute('**/api/alerts');
    }
    await page.getByRole('link', { name: 'Reports' }).click();
    await page.getByRole('heading', { name: 'Reports' }).waitFor();
    await page.screenshot({ path: shotPath('frame-admin') });
  });

  step("shows the cashier's rail and keeps admin pages shut", async () => {
    await signOut();
    // by typing the username, in any letter case, instead of picking the name
    await page.getByRole('button', { name: 'Type my username instead' }).click();
    await page.getByLabel('Username').fill(' Kofi ');
    await page.getByLabel('Password or PIN').fill(CASHIER.pin);
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.locator('.rail').waitFor();
    assert.deepEqual(await railLabels(), SALES_RAIL);
    await page.waitForFunction(() => location.hash === '#/sell');
    await page.evaluate(() => (location.hash = '#/reports'));
    await page.getByRole('heading', { name: 'Only an admin can open this page' }).waitFor();
    await page.screenshot({ path: shotPath('frame-cashier-gate') });
    await page.getByRole('button', { name: 'Go to Sell' }).click();
    await page.waitForFunction(() => location.hash === '#/sell');
    await signOut();
  });

  step('locks the screen after the idle time', async () => {
    await signIn(ADMIN);
    await api('PUT', '/settings', { auto_lock_minutes: '1' });
    await page.clock.install();
    await page.reload();
    await page.locator('.rail').waitFor();
    await page.clock.fastForward('00:45');
    assert.ok(await page.locator('.rail').isVisible(), 'locked too early');
    await page.clock.fastForward('00:40');
    await page.getByText('Who is working?').waitFor();
  });

  step('stays signed in while the lock is off', async () => {
    await signIn(ADMIN);
    await api('PUT', '/settings', { auto_lock_minutes: '0' });
    await page.reload();
    await page.locator('.rail').waitFor();
    await page.clock.fastForward('10:00');
    assert.ok(await page.locator('.rail').isVisible());
  });

  step('signs out from the account menu', async () => {
    await signOut();
    await page.getByText('Who is working?').waitFor();
    const me = await page.request.get(`${server.base}/api/me`);
    assert.equal(me.status(), 401);
  });

  step('returns to the sign-in screen when the session is lost', async () => {
    await signIn(ADMIN);
    await page.context().clearCookies();
    assert.equal((await page.request.get(`${server.base}/api/me`)).status(), 401);
    // The alerts poll reloads on this event and its call now gets 401 "auth".
    await page.evaluate(() => window.dispatchEvent(new Event('zemora:changed')));
    await page.getByText('Who is working?').waitFor();
  });

  it('loaded nothing but its own files, without blocked content', async () => {
    assert.deepEqual(problems, []);
    const allowed = /^\/(|app\.js|styles\.css|fonts\/Atkinson(Next|Mono)\.ttf|api\/.*)$/;
    for (const url of requested) {
      if (url.startsWith('data:') || url.startsWith('blob:')) continue;
      const u = new URL(url);
      assert.equal(u.origin, server.base, `request to another origin: ${url}`);
      assert.match(u.pathname, allowed, `unexpected file: ${url}`);
    }
  });
});
