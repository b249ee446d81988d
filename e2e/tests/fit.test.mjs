// The till at the window sizes shops use: the payment dialog fits whole,
// notices cover no control, and the pop-ups of the rail are readable.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, shotPath, startServer, stepper, WAIT } from '../lib/harness.mjs';
import { boxes, boxesAtOnce, CONTROLS, inside, lowContrast, overlaps, SCREENS, settled } from '../lib/layout.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const METHODS = ['Cash', 'MoMo', 'Cash + MoMo', 'Card', 'Credit'];

let server;
let browser;
let page;
const step = stepper(it, () => page, 'fit-failed-');

async function call(method, path, body, cookie = '') {
  const res = await fetch(`${server.base}/api${path}`, {
    method,
    headers: { 'X-Zemora': '1', 'Content-Type': 'application/json', Cookie: cookie },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${path} answered ${res.status}: ${text}`);
  return { res, data: text ? JSON.parse(text) : null };
}

const dialog = () => page.getByRole('dialog');
const search = () => page.getByLabel('Find item');
const label = ({ width, height }) => `${width}×${height}`;

async function openTill() {
  await page.goto(`${server.base}/#/sell`);
  await search().waitFor();
  if ((await page.locator('.bill-table tbody tr').count()) === 0) {
    // a long bill: the receipt preview is at its tallest
    for (let i = 0; i < 10; i++) {
      await search().fill(`80${i}`);
      await search().press('Enter');
    }
  }
  await page.locator('.bill-table tbody tr').nth(9).waitFor();
}

// The whole payment dialog, its main button included, is on screen without
// any scrolling, and every control of it lies inside it.
async function assertPaymentFits(screen, what) {
  await settled(page);
  const where = `${what} at ${label(screen)}`;
  const view = { x: 0, y: 0, width: screen.width, height: screen.height };
  const modal = await page.locator('.modal.pay').boundingBox();
  assert.ok(inside(modal, view), `${where}: the dialog ${JSON.stringify(modal)} leaves the window`);
  const scroll = await page.evaluate(() => {
    const b = document.querySelector('.pay .modal-body');
    return { sh: b.scrollHeight, ch: b.clientHeight, sw: b.scrollWidth, cw: b.clientWidth };
  });
  assert.ok(scroll.sh <= scroll.ch + 1 && scroll.sw <= scroll.cw + 1, `${where}: the dialog scrolls ${JSON.stringify(scroll)}`);
  const main = await dialog().getByRole('button', { name: /^(Complete sale|Next customer)/ }).boundingBox();
  assert.ok(main && inside(main, modal) && inside(main, view), `${where}: the main button ${JSON.stringify(main)} is cut off`);
  for (const c of await boxes(page, CONTROLS, '.pay-panel')) {
    assert.ok(inside(c, modal) && inside(c, view), `${where}: ${c.name} lies outside the dialog`);
  }
}

async function chooseMethod(name) {
  await dialog().getByRole('radio', { name, exact: true }).click();
  await dialog().locator('.seg-on', { hasText: name }).waitFor();
}

// At most two notices, none over a control (nor over the bill, the shift
// strip or the rail), and inside the dialog when one is open.
async function assertToastsClear(screen, what, texts) {
  await settled(page);
  const where = `${what} at ${label(screen)}`;
  const inDialog = (await page.locator('.modal').count()) > 0;
  const [toasts, controls, regions, modals] = await boxesAtOnce(page, [
    ['.toast', 'body'],
    [CONTROLS, inDialog ? '.modal' : 'body'],
    [inDialog ? '.modal-body' : '.till-shift, .rail, .till-bill, .till-find', 'body'],
    ['.modal', 'body'],
  ]);
  assert.deepEqual(toasts.map((t) => t.text), texts, `${where}: notices shown`);
  const view = { x: 0, y: 0, width: screen.width, height: screen.height };
  for (const t of toasts) {
    assert.ok(inside(t, view), `${where}: a notice leaves the window`);
    if (inDialog) assert.ok(inside(t, modals[0]), `${where}: a notice lies outside the open dialog`);
    for (const c of [...controls, ...(inDialog ? [] : regions)]) {
      assert.ok(!overlaps(t, c), `${where}: a notice ${JSON.stringify(t)} covers ${JSON.stringify(c)}`);
    }
  }
}

async function warnTill(query) {
  await search().fill(query);
  await search().press('Enter');
  await page.locator('.toast', { hasText: `Nothing called “${query}”` }).waitFor();
}

const lowAlerts = {
  low_count: 2,
  open_count: 0,
  low_stock: [
    { id: 1, name: 'Product 801', stock: 0, reorder_level: 5, unit: 'pc', packs: [] },
    { id: 2, name: 'Product 802', stock: 3, reorder_level: 5, unit: 'bottle', packs: [] },
  ],
};

describe('the till at the sizes shops use', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));

    await call('POST', '/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina, near the market' } });
    const login = await call('POST', '/login', { username: ADMIN.username, password: ADMIN.password });
    const cookie = login.res.headers.getSetCookie().map((c) => c.split(';')[0]).join('; ');
    for (let i = 0; i < 10; i++) {
      const name = `Product ${800 + i} with a longer name`;
      await call('POST', '/products', { name, barcode: `80${i}`, cost_price: 100, sell_price: 1250 + i, stock: 50, reorder_level: 3 }, cookie);
    }
    for (let i = 0; i < 8; i++) await call('POST', '/customers', { name: `Customer ${i} Boateng`, phone: `024400000${i}` }, cookie);
    const res = await page.request.post(`${server.base}/api/login`, {
      headers: { 'X-Zemora': '1' },
      data: { username: ADMIN.username, password: ADMIN.password },
    });
    assert.equal(res.status(), 200);
    const shift = await page.request.post(`${server.base}/api/shifts`, { headers: { 'X-Zemora': '1' }, data: { opening_float: 20000 } });
    assert.equal(shift.status(), 200, await shift.text());
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  for (const screen of SCREENS) {
    step(`the payment dialog fits ${label(screen)} whole for every way of paying`, async () => {
      await page.setViewportSize(screen);
      await openTill();
      await page.keyboard.press('F9');
      await dialog().getByText('Take payment').first().waitFor();
      for (const method of METHODS) {
        await chooseMethod(method);
        await assertPaymentFits(screen, method);
      }
      // with the customer's name box open, which then stays for every method
      await chooseMethod('Cash');
      await dialog().getByRole('button', { name: "Put the customer's name on the receipt" }).click();
      await dialog().getByLabel('Customer name on receipt').waitFor();
      for (const method of METHODS.filter((m) => m !== 'Credit')) {
        await chooseMethod(method);
        await assertPaymentFits(screen, `${method} with the customer's name`);
      }
      await chooseMethod('Credit');
      await dialog().getByRole('button', { name: /^New customer/ }).click();
      await dialog().getByLabel('Phone (optional)').waitFor();
      await assertPaymentFits(screen, 'Credit, adding a customer');
      await dialog().locator('.credit-item').first().click();
      await dialog().getByLabel(/^Paying now in cash/).waitFor();
      await assertPaymentFits(screen, 'Credit, customer chosen');
      await page.screenshot({ path: shotPath(`fit-payment-${label(screen)}`) });

      // and once saved, with change to give and the receipt printed
      await chooseMethod('Cash');
      await dialog().getByLabel(/^Cash given by customer/).fill('500');
      await dialog().getByLabel(/^Cash given by customer/).press('Enter');
      await dialog().getByText('Receipt printed.').waitFor();
      await assertPaymentFits(screen, 'a saved sale');
      await page.keyboard.press('Enter');
      await dialog().waitFor({ state: 'detached' });
    });

    step(`notices cover no control at ${label(screen)}, two at most`, async () => {
      await page.setViewportSize(screen);
      await openTill();
      for (const q of ['zz1', 'zz2', 'zz3']) await warnTill(q);
      await search().press('Escape');
      const nothing = (q) => `Nothing called “${q}”. Check the spelling or ask the admin to add it.`;
      await assertToastsClear(screen, 'the till', [nothing('zz2'), nothing('zz3')]);
      await page.screenshot({ path: shotPath(`fit-toasts-till-${label(screen)}`) });

      await page.keyboard.press('F9');
      await chooseMethod('Credit');
      await dialog().getByRole('button', { name: /^New customer/ }).click();
      for (let i = 0; i < 3; i++) await dialog().getByRole('button', { name: 'Add', exact: true }).click();
      const first = 'Type the customer name in the search box first.';
      await page.locator('.toast', { hasText: first }).nth(1).waitFor();
      await assertToastsClear(screen, 'the payment dialog', [first, first]);
      await assertPaymentFits(screen, 'Credit with notices');
      await page.screenshot({ path: shotPath(`fit-toasts-payment-${label(screen)}`) });
      await page.keyboard.press('Escape');
      await dialog().waitFor({ state: 'detached' });
    });

    step(`the alerts pop-up and the account menu are readable at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await page.unroute('**/api/alerts');
      // Alerts that never answer: the pop-up must say so, not claim stock is fine.
      await page.route('**/api/alerts', (route) => route.fulfill({ status: 503, json: { error: 'The database is busy. Try again.' } }));
      await openTill();
      await page.reload(); // a new frame: the alerts have not answered yet
      await search().waitFor();
      await page.getByRole('button', { name: 'Account menu' }).click();
      await page.getByText('Admin account, logged in as @ama').waitFor();
      await settled(page);
      assert.deepEqual(await lowContrast(page, '.account-pop'), [], 'account menu');
      await page.keyboard.press('Escape');

      const pop = page.locator('.alerts-pop');
      for (const answered of [false, true]) {
        if (answered) {
          await page.unroute('**/api/alerts');
          await page.route('**/api/alerts', (route) => route.fulfill({ json: lowAlerts }));
          await page.evaluate(() => window.dispatchEvent(new Event('zemora:changed')));
        }
        await page.getByRole('button', { name: /Alerts/ }).click();
        await pop.getByText(answered ? 'Reorder when 5 or fewer are left' : 'The list could not be loaded.').first().waitFor();
        await settled(page);
        assert.deepEqual(await lowContrast(page, '.alerts-pop'), [], `alerts pop-up${answered ? ' with items' : ''}`);
        await page.screenshot({ path: shotPath(`fit-alerts-${answered ? 'low-' : ''}${label(screen)}`) });
        await page.keyboard.press('Escape');
        await pop.waitFor({ state: 'detached' });
      }

      await page.unroute('**/api/alerts');
    });

    step(`every text of the till and the payment dialog is readable at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await openTill();
      await warnTill('zz4');
      await settled(page);
      assert.deepEqual(await lowContrast(page, '#root'), [], 'till');
      await page.keyboard.press('Escape');
      await page.keyboard.press('F9');
      for (const method of METHODS) {
        await chooseMethod(method);
        await settled(page);
        assert.deepEqual(await lowContrast(page, '.modal.pay'), [], `payment dialog, ${method}`);
      }
      await page.keyboard.press('Escape');
      await dialog().waitFor({ state: 'detached' });
    });
  }
});
