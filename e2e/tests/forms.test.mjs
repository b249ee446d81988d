// Forms, dialogs and tables in real use: an error shows where the user is
// looking, nothing typed is dropped without a question, dialogs keep the
// focus and start where Enter works, and every row that opens something is
// reached and opened from the keyboard.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { CASHIER, OWNER as ADMIN, seedShop } from '../lib/shop.mjs';
import { apiClient, launchBrowser, shotPath, startServer } from '../lib/harness.mjs';
import { expectFocus, focused, inView, named, retype, tabTo } from '../lib/keyboard.mjs';
import { SCREENS, settled } from '../lib/layout.mjs';

const WAIT = 20000;

let server;
let browser;
let page;
let admin;
const ids = {};

// A fresh page on the route: nothing left open by the test before.
async function open(route) {
  const left = await page.locator('[aria-modal="true"]').count();
  await page.goto(`${server.base}/#${route}`);
  if (left > 0) await page.reload();
  await page.locator('.page-title').first().waitFor();
}

const dialog = (name) => page.getByRole('dialog', { name });

async function shot(name) {
  await page.screenshot({ path: shotPath(`forms-${name}`) }).catch(() => undefined);
}

// The form error is whole on screen, inside what its dialog or page shows,
// and it (or a field) has the focus.
async function expectErrorInView(text, where) {
  const box = page.locator('.error-box', { hasText: text });
  await box.waitFor({ timeout: WAIT });
  await settled(page);
  const seen = await inView(page, box);
  assert.ok(seen.whole, `${where}: "${text}" is not whole on screen: ${JSON.stringify(seen)}`);
  const f = await focused(page);
  assert.ok(f.role === 'alert' && f.text.includes(text), `${where}: the focus is on ${JSON.stringify(f)}, not on the error`);
}

describe('forms, dialogs and tables by keyboard', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));

    admin = apiClient(server.base);
    Object.assign(ids, await seedShop(admin));

    const cashier = apiClient(server.base);
    await cashier.post('/login', { username: CASHIER.username, password: CASHIER.password });
    ids.shift = (await cashier.post('/shifts', { opening_float: 5000 })).id;
    ids.yaw = (await cashier.post('/customers', { name: 'Yaw Boateng', phone: '0244000111', credit_limit: 0 })).id;
    const sale = (items, pay) => cashier.post('/sales', { items, discount: 0, cash_given: 0, momo: 0, card: 0, credit: 0, customer_id: 0, ...pay });
    await sale([{ product_id: ids.malta, pack_id: 0, qty: 3 }], { cash_given: 1500, expected_total: 1500 });
    await sale([{ product_id: ids.rice, pack_id: 0, qty: 2 }], { credit: 5000, customer_id: ids.yaw, expected_total: 5000 });
    await cashier.post(`/shifts/${ids.shift}/close`, { counted_cash: 6000, note: '' });
    for (const [category, amount] of [
      ['Transport', 500],
      ['Electricity', 2000],
    ]) {
      await admin.post('/expenses', { spent_on: '', category, description: '', amount, method: 'other' });
    }

    const res = await page.request.post(`${server.base}/api/login`, {
      headers: { 'X-Zemora': '1' },
      data: { username: ADMIN.username, password: ADMIN.password },
    });
    assert.equal(res.status(), 200);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  for (const size of SCREENS) {
    const at = `${size.width}x${size.height}`;
    it(`at ${at}, the product form's errors come into view with the focus`, async () => {
      await page.setViewportSize(size);
      await open('/products');
      await page.getByRole('button', { name: 'Add product' }).click();
      const form = dialog('Add a product');
      await form.getByLabel('Product name').fill('Malta Gold');
      await form.getByLabel('Barcode (optional)').fill('6001');
      await form.getByLabel('Selling price (GH¢)').fill('6');
      await form.getByRole('button', { name: 'Add a pack size' }).click();
      await form.getByRole('button', { name: 'Add a pack size' }).click();
      const names = form.getByLabel('Pack name');
      const qtys = form.getByLabel('Pieces in it');
      const prices = form.getByLabel('Pack price');
      await names.nth(0).fill('Crate');
      await qtys.nth(0).fill('24');
      await prices.nth(0).fill('120');
      await names.nth(1).fill('Six');
      await qtys.nth(1).fill('1');
      // Enter in the last price, far down the form (the barcode boxes keep
      // Enter for the scanner).
      const last = prices.nth(1);
      await last.focus();
      await page.keyboard.press('Enter');
      await expectErrorInView('A pack must hold 2 or more pieces.', `${at} pack size`);
      await shot(`pack-error-${at}`);

      await qtys.nth(1).fill('6');
      await last.focus();
      await page.keyboard.press('Enter');
      await expectErrorInView('Enter the price of every pack size.', `${at} pack price`);

      await prices.nth(1).fill('30');
      await page.keyboard.press('Enter');
      await expectErrorInView('The barcode 6001 is already used by Malta Guinness.', `${at} barcode`);
      await shot(`barcode-error-${at}`);
      await page.keyboard.press('Escape');
      await dialog('Discard your changes?').getByRole('button', { name: 'Discard changes' }).click();
      await form.waitFor({ state: 'detached' });
    });
  }

  it('errors of other forms come into view with the focus too', async () => {
    await page.setViewportSize(SCREENS[1]);
    const cases = [
      {
        where: 'the customer form',
        go: async () => {
          await open('/customers');
          await page.getByRole('button', { name: 'Add customer' }).click();
          await dialog('Add a customer').getByLabel('Name').fill('Y');
          await dialog('Add a customer').getByLabel('Note').focus();
          await page.keyboard.press('Enter');
        },
        text: "Enter the customer's name.",
      },
      {
        where: 'the shop settings',
        go: async () => {
          await open('/settings/shop');
          const name = page.getByLabel('Shop name');
          await name.fill('');
          await page.getByRole('button', { name: 'Save changes' }).click();
        },
        text: 'The shop name cannot be empty.',
      },
      {
        where: 'a delivery',
        go: async () => {
          await open('/stock/receive');
          const picker = page.getByLabel('Find a product or scan its barcode');
          for (const code of ['6001', '6002']) {
            await picker.fill(code);
            await page.keyboard.press('Enter');
          }
          await page.getByLabel('Quantity of Malta Guinness').first().fill('');
          await page.getByRole('button', { name: 'Save delivery' }).click();
        },
        text: 'Every line needs a quantity of 1 or more.',
      },
    ];
    const faults = [];
    for (const c of cases) {
      try {
        await c.go();
        await expectErrorInView(c.text, c.where);
      } catch (e) {
        faults.push(`${c.where}: ${e.message.split('\n')[0]}`);
      }
      // Leave without saving: the next case starts clean.
      await page.goto(`${server.base}/#/sell`);
      await page.reload();
    }
    await page.setViewportSize(SCREENS[0]);
    assert.deepEqual(faults, []);
  });

  it('Escape closes the category suggestions first, then asks before dropping the product form', async () => {
    await open('/products');
    const add = page.getByRole('button', { name: 'Add product' });
    await add.focus();
    await page.keyboard.press('Enter');
    const form = dialog('Add a product');
    await expectFocus(page, form.getByLabel('Product name'));
    await page.keyboard.type('Club beer');
    await tabTo(page, named('Category'), { max: 3 });
    await page.keyboard.type('Bev');
    const option = form.getByRole('option', { name: 'Beverages' });
    await option.waitFor();
    await page.keyboard.press('Escape');
    await option.waitFor({ state: 'detached' });
    assert.ok(await form.isVisible(), 'the form stays open');
    assert.equal(await form.getByLabel('Product name').inputValue(), 'Club beer');
    assert.equal(await form.getByLabel('Category').inputValue(), 'Bev');

    await page.keyboard.press('Escape');
    const ask = dialog('Discard your changes?');
    await expectFocus(page, ask.getByRole('button', { name: 'Discard changes' }));
    await page.keyboard.press('Escape');
    await ask.waitFor({ state: 'detached' });
    await expectFocus(page, form.getByLabel('Category'));
    assert.equal(await form.getByLabel('Product name').inputValue(), 'Club beer');

    await page.keyboard.press('Escape');
    await expectFocus(page, ask.getByRole('button', { name: 'Discard changes' }));
    await page.keyboard.press('Enter');
    await form.waitFor({ state: 'detached' });
    await expectFocus(page, add);
  });

  it('every dialog with a form asks before its changes are dropped', async () => {
    const cases = [
      { route: '/customers', button: 'Add customer', title: 'Add a customer', field: 'Name' },
      { route: '/users', button: 'Add staff', title: 'Add a staff member', field: 'Full name' },
      { route: `/customers/${ids.yaw}`, button: 'Record payment', title: 'Payment from Yaw Boateng', field: 'Note (optional)' },
    ];
    for (const c of cases) {
      await open(c.route);
      await page.getByRole('button', { name: c.button }).click();
      const d = dialog(c.title);
      await d.getByLabel(c.field).fill('Something typed');
      await d.getByRole('button', { name: 'Cancel' }).click();
      const ask = dialog('Discard your changes?');
      await ask.waitFor();
      await ask.getByRole('button', { name: 'Keep editing' }).click();
      assert.equal(await d.getByLabel(c.field).inputValue(), 'Something typed', c.title);
      await page.keyboard.press('Escape');
      await ask.getByRole('button', { name: 'Discard changes' }).click();
      await d.waitFor({ state: 'detached' });
    }
  });

  it('leaving a settings tab with unsaved changes asks first', async () => {
    await open('/settings/shop');
    const name = page.getByLabel('Shop name');
    await name.focus();
    await page.keyboard.press('End');
    await page.keyboard.type(' Ltd');
    await page.getByText('You have unsaved changes.').waitFor();
    const ask = dialog('Discard your changes?');

    // Another tab: stay.
    const printing = page.getByRole('link', { name: 'Printing' });
    await printing.focus();
    await page.keyboard.press('Enter');
    await ask.waitFor();
    await page.keyboard.press('Escape');
    await ask.waitFor({ state: 'detached' });
    assert.equal(new URL(page.url()).hash, '#/settings/shop');
    assert.equal(await name.inputValue(), 'Mensah Provisions Ltd');
    await page.getByText('You have unsaved changes.').waitFor();

    // A rail entry: leave.
    await page.locator('.rail').getByRole('link', { name: 'Customers' }).click();
    await ask.getByRole('button', { name: 'Discard changes' }).click();
    await page.getByRole('heading', { name: 'Customers', level: 1 }).waitFor();
    assert.equal(new URL(page.url()).hash, '#/customers');
    assert.equal((await admin.get('/me')).settings.shop_name, 'Mensah Provisions');

    // Nothing changed: no question.
    await open('/settings/shop');
    await page.locator('.rail').getByRole('link', { name: 'Sales' }).click();
    await page.getByRole('heading', { name: 'Sales', level: 1 }).waitFor();
    assert.equal(await ask.count(), 0);
  });

  const rowCases = [
    { route: '/customers', start: 'Name or phone', opens: () => page.locator('.drawer').getByRole('heading', { name: 'Yaw Boateng' }) },
    { route: '/cash', start: 'To', opens: () => page.locator('.drawer').getByRole('heading', { name: "Kofi Mensah's shift" }) },
    { route: '/reports/products', start: 'Filter', opens: () => page.locator('.drawer').getByRole('heading', { name: /Malta Guinness|Rice 1kg/ }) },
    { route: '/reports/stock', start: 'Filter', opens: () => page.locator('.drawer').getByRole('heading', { name: /Malta Guinness|Rice 1kg/ }) },
  ];
  for (const c of rowCases) {
    it(`the rows of ${c.route} are reached by Tab and open on Enter`, async () => {
      await open(c.route);
      await page.getByLabel(c.start, { exact: true }).first().focus();
      await tabTo(page, (f) => f.rowLink, { forbidden: (f) => f.inRail || f.tag === 'body' });
      // The arrows move on between the rows of the table.
      const rows = await page.locator('tr.row-link').count();
      if (rows > 1) {
        await page.keyboard.press('ArrowDown');
        assert.ok((await focused(page)).rowLink, 'ArrowDown stays on the rows');
        await page.keyboard.press('ArrowUp');
      }
      await page.keyboard.press('Enter');
      await c.opens().waitFor();
      // The drawer keeps the focus until it closes.
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press('Tab');
        assert.ok((await focused(page)).inDialog, `Tab ${i + 1} stays in the drawer`);
      }
      await page.keyboard.press('Escape');
      await c.opens().waitFor({ state: 'detached' });
    });
  }

  it('the sortable headings of the products report sort on Enter', async () => {
    await open('/reports/products');
    await page.getByLabel('Filter', { exact: true }).focus();
    await tabTo(page, named('Qty sold'), { forbidden: (f) => f.inRail || f.rowLink });
    const heading = page.locator('th', { hasText: 'Qty sold' });
    const names = () => page.locator('tbody tr td:first-child').allInnerTexts();
    await page.keyboard.press('Enter');
    await page.waitForFunction((th) => th.getAttribute('aria-sort') === 'descending', await heading.elementHandle());
    assert.deepEqual(await names(), ['Malta Guinness', 'Rice 1kg']);
    await page.keyboard.press('Enter');
    await page.waitForFunction((th) => th.getAttribute('aria-sort') === 'ascending', await heading.elementHandle());
    assert.deepEqual(await names(), ['Rice 1kg', 'Malta Guinness']);
  });

  it('a dialog keeps Tab and Shift+Tab inside until it closes', async () => {
    await open('/products');
    await page.getByRole('button', { name: 'Add product' }).click();
    const form = dialog('Add a product');
    await expectFocus(page, form.getByLabel('Product name'));
    for (const back of [false, true]) {
      for (let i = 0; i < 25; i++) {
        await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
        const f = await focused(page);
        assert.ok(f.inDialog && f.dialog === 'Add a product', `${back ? 'Shift+Tab' : 'Tab'} ${i + 1} left the dialog: ${JSON.stringify(f)}`);
      }
    }
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
  });

  it('the customer form saves on Enter in its last field', async () => {
    await open('/customers');
    await page.getByRole('button', { name: 'Add customer' }).click();
    const form = dialog('Add a customer');
    await expectFocus(page, form.getByLabel('Name'));
    await page.keyboard.type('Esi Nyarko');
    await page.keyboard.press('Tab');
    await page.keyboard.type('0200000000');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Teacher');
    await tabTo(page, named('Credit limit'), { max: 2 });
    await retype(page, '50');
    await page.keyboard.press('Enter');
    await form.waitFor({ state: 'detached' });
    const esi = (await admin.get('/customers?q=Esi')).find((c) => c.name === 'Esi Nyarko');
    assert.ok(esi, 'the customer is saved');
    assert.equal(esi.credit_limit, 5000);
    assert.notEqual((await focused(page)).tag, 'body');
  });

  it('counting the drawer starts in the first box, Enter goes on, and "Shift closed" focuses Done', async () => {
    await admin.post('/shifts', { opening_float: 0 });
    await open('/cash');
    const count = page.getByRole('button', { name: 'Count cash and close shift' });
    await count.focus();
    await page.keyboard.press('Enter');
    const d = dialog('Count the cash in the drawer');
    await expectFocus(page, d.getByLabel('Number of GH¢ 200', { exact: true }));
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await expectFocus(page, d.getByLabel('Number of GH¢ 100', { exact: true }));
    await page.keyboard.type('2');
    await d.getByLabel('Number of 1p', { exact: true }).focus();
    await page.keyboard.press('Enter');
    await expectFocus(page, d.getByLabel('Note (optional)'));
    await page.keyboard.type('End of day');
    await page.keyboard.press('Enter');
    const closed = dialog('Shift closed');
    await expectFocus(page, closed.getByRole('button', { name: 'Done' }));
    await closed.getByText('There is GH¢ 400.00 more than expected.').waitFor();
    await page.keyboard.press('Enter');
    await closed.waitFor({ state: 'detached' });
    assert.notEqual((await focused(page)).tag, 'body', 'the focus is somewhere Tab goes on from');
  });

  it('after deleting an expense the focus goes to the next one, not to nowhere', async () => {
    await open('/expenses');
    const first = page.getByRole('button', { name: /^Delete / }).first();
    const name = await first.getAttribute('aria-label');
    await first.focus();
    await page.keyboard.press('Enter');
    const ask = dialog('Delete this expense?');
    await expectFocus(page, ask.getByRole('button', { name: 'Delete' }));
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name }).waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.matches('.row-delete, .expense-form select'));
    const f = await focused(page);
    assert.match(f.name, /^Delete |What for\?/);
  });
});
