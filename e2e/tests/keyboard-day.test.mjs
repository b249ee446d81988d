// A whole shop day without the mouse: a cashier signs in, opens the shift,
// sells by scanning, takes a debt payment, pays out, counts stock and closes
// the drawer note by note; then the owner receives a delivery in packs, edits
// a product's price, reads a customer's ledger, prints the day summary and
// saves a setting. Only the keyboard is used; the program's records are read
// back through its API to check each step.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { CASHIER, OWNER as ADMIN, seedShop } from '../lib/shop.mjs';
import { apiClient, launchBrowser, startServer, stepper } from '../lib/harness.mjs';
import { expectFocus, focused, named, railTo, retype, signInByKeyboard, tabTo } from '../lib/keyboard.mjs';

const DENOMINATIONS = [20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 1];
const WAIT = 20000;

let server;
let browser;
let page;
let admin;
const ids = {};
const step = stepper(it, () => page, 'keyboard-day-failed-');

const key = (k) => page.keyboard.press(k);
const type = (t) => page.keyboard.type(t);
const dialog = (name) => page.getByRole('dialog', { name });

// Notes and coins that make up an amount, largest first.
function notesFor(amount) {
  let rest = amount;
  return DENOMINATIONS.map((d) => {
    const n = Math.floor(rest / d);
    rest -= n * d;
    return n;
  });
}

// Tabs to the row that shows `text` and opens its drawer with Enter.
async function openRow(text, heading) {
  await tabTo(page, (f) => f.rowLink && f.text.includes(text), { max: 40 });
  await key('Enter');
  const drawer = page.locator('.drawer');
  await drawer.getByRole('heading', { name: heading }).waitFor();
  return drawer;
}

async function signOutByKeyboard() {
  await tabTo(page, named('Account menu'), { back: true, max: 80 });
  await key('Enter');
  await tabTo(page, named('Lock screen and switch user'), { max: 5 });
  await key('Enter');
}

describe('a shop day by keyboard alone', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    // A mouse press anywhere would break the rule of this test.
    await page.addInitScript(() => {
      window.mousePresses = 0;
      window.addEventListener('mousedown', () => (window.mousePresses += 1), true);
    });

    admin = apiClient(server.base);
    Object.assign(ids, await seedShop(admin));
    ids.milo = (await admin.post('/products', { name: 'Milo 3 in 1 strip', barcode: '6003', cost_price: 250, sell_price: 350, stock: 40, reorder_level: 5 })).id;
    // Yesterday's credit: Yaw owes 50.00 from a sale on the owner's shift.
    const shift = (await admin.post('/shifts', { opening_float: 0 })).id;
    ids.yaw = (await admin.post('/customers', { name: 'Yaw Boateng', phone: '0244000111', credit_limit: 0 })).id;
    await admin.post('/sales', {
      items: [{ product_id: ids.rice, pack_id: 0, qty: 2 }],
      discount: 0,
      cash_given: 0,
      momo: 0,
      card: 0,
      credit: 5000,
      customer_id: ids.yaw,
      expected_total: 5000,
    });
    await admin.post(`/shifts/${shift}/close`, { counted_cash: 0, note: '' });
    ids.count = (await admin.post('/stock/counts', { title: 'Month end', category_id: 0 })).id;
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  step('the cashier signs in and opens the shift', async () => {
    await page.goto(`${server.base}/`);
    await signInByKeyboard(page, CASHIER.full_name, CASHIER.password);
    await page.getByRole('heading', { name: 'Start your shift, Kofi' }).waitFor();
    await expectFocus(page, page.getByLabel('Cash in the drawer now (GH¢)'));
    await retype(page, '200');
    await key('Enter');
    await expectFocus(page, page.getByLabel('Find item'));
    const cur = await admin.get('/shifts?from=&to=');
    ids.shift = cur.find((s) => s.cashier === CASHIER.full_name && s.status === 'open')?.id;
    assert.ok(ids.shift, 'the cashier has an open shift');
    assert.equal((await admin.get(`/shifts/${ids.shift}`)).shift.opening_float, 20000);
  });

  step('sells by scanning a piece and a crate and typing a name, paid in cash', async () => {
    for (const code of ['6001', '6002']) {
      await type(code);
      await key('Enter');
    }
    await type('milo');
    await page.locator('.suggest-on').waitFor();
    await key('Enter');
    await page.getByText('3 lines, 3 items').waitFor();
    await key('Enter'); // an empty search box opens payment
    await expectFocus(page, page.getByLabel('Cash given by customer (GH¢)'));
    await key('Enter');
    await page.locator('.saved-banner').waitFor();
    await page.getByRole('dialog').getByText('Receipt printed.').waitFor();
    await expectFocus(page, page.getByRole('button', { name: /Next customer/ }));
    await key('Enter');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    const sales = (await admin.get('/sales')).sales.filter((s) => s.cashier === CASHIER.full_name);
    assert.deepEqual(
      sales.map((s) => [s.total, s.paid_cash]),
      [[11850, 11850]],
    );
  });

  step("takes a customer's debt payment from the customer's drawer", async () => {
    await expectFocus(page, page.getByLabel('Find item'));
    await railTo(page, 'Customers');
    await page.getByRole('heading', { name: 'Customers', level: 1 }).waitFor();
    const drawer = await openRow('Yaw Boateng', 'Yaw Boateng');
    await tabTo(page, named('Record payment'), { max: 5, forbidden: (f) => !f.inDialog });
    await key('Enter');
    const pay = dialog('Payment from Yaw Boateng');
    await expectFocus(page, pay.getByLabel('Amount paid (GH¢)'));
    await retype(page, '20');
    await key('Enter');
    await pay.waitFor({ state: 'detached' });
    await drawer.getByText('Payment by Cash').waitFor();
    assert.equal((await admin.get(`/customers/${ids.yaw}`)).customer.balance, 3000);
    await key('Escape');
    await drawer.waitFor({ state: 'detached' });
  });

  step('records a pay-out from the drawer', async () => {
    await railTo(page, 'Pay-outs');
    await page.getByRole('heading', { name: 'Money paid out', level: 1 }).waitFor();
    await tabTo(page, named('What for?'), { max: 40 });
    await type('Tr');
    assert.equal(await page.getByLabel('What for?').inputValue(), 'Transport');
    await key('Tab');
    await type('Taxi to the market');
    await key('Tab');
    await type('5');
    await key('Enter');
    await page.locator('table').getByText('Taxi to the market').waitFor();
    const { expenses } = await admin.get('/expenses?from=&to=');
    assert.deepEqual(
      expenses.map((e) => [e.category, e.amount, e.method, e.by_name]),
      [['Transport', 500, 'drawer', CASHIER.full_name]],
    );
  });

  step('enters a stock count', async () => {
    await railTo(page, 'Stock count');
    await page.getByText('Month end is in progress').waitFor();
    await tabTo(page, named('Continue counting'), { max: 40 });
    await key('Enter');
    await expectFocus(page, page.getByLabel('Find or scan the item you are holding'));
    await type('Rice');
    await key('Enter');
    await expectFocus(page, page.getByLabel('Count of Rice 1kg'));
    await type('29');
    await key('Enter');
    await page.getByText('1 of 3 products counted.').waitFor();
    const sheet = await admin.get(`/stock/counts/${ids.count}`);
    assert.equal(sheet.items.find((i) => i.product_id === ids.rice).counted, 29);
  });

  step('counts the drawer note by note and closes the shift', async () => {
    const expected = (await admin.get(`/shifts/${ids.shift}`)).figures.expected_cash;
    // Float 200.00 + cash sale 118.50 + debt paid in cash 20.00 − pay-out 5.00.
    assert.equal(expected, 20000 + 11850 + 2000 - 500);
    await railTo(page, 'My shift');
    await tabTo(page, named('Count cash and close shift'), { max: 40 });
    await key('Enter');
    const count = dialog('Count the cash in the drawer');
    await count.waitFor();
    const notes = notesFor(expected);
    for (const [i, n] of notes.entries()) {
      const f = await focused(page);
      assert.ok(f.name.startsWith('Number of '), `box ${i + 1} of the count has the focus, not ${JSON.stringify(f)}`);
      if (n > 0) await type(String(n));
      await key('Enter');
    }
    await expectFocus(page, count.getByLabel('Note (optional)'));
    await count.getByRole('button', { name: `Close shift with GH¢ ${(expected / 100).toFixed(2)}` }).waitFor();
    await key('Enter');
    const closed = dialog('Shift closed');
    await closed.getByText('The drawer balances to the zemora.').waitFor();
    await expectFocus(page, closed.getByRole('button', { name: 'Done' }));
    await key('Enter');
    await closed.waitFor({ state: 'detached' });
    const s = (await admin.get(`/shifts/${ids.shift}`)).shift;
    assert.deepEqual([s.status, s.counted_cash, s.variance], ['closed', expected, 0]);
    await signOutByKeyboard();
  });

  step('the owner signs in and receives a delivery in packs', async () => {
    await signInByKeyboard(page, ADMIN.full_name, ADMIN.password);
    await railTo(page, 'Stock');
    const picker = page.getByLabel('Find a product or scan its barcode');
    await expectFocus(page, picker);
    await type('6002');
    await key('Enter');
    await tabTo(page, named('Quantity of Malta Guinness'), { max: 4 });
    await retype(page, '2');
    await tabTo(page, named('Save delivery'), { max: 20 });
    await key('Enter');
    await page.getByText('Add the items that arrived').waitFor();
    // 100 − 1 piece − 1 crate sold, then 2 crates of 24 received.
    assert.equal((await admin.get(`/products/${ids.malta}`)).product.stock, 100 - 1 - 24 + 48);
  });

  step('edits a product and its price', async () => {
    await railTo(page, 'Products');
    await expectFocus(page, page.getByLabel('Search name or scan barcode'));
    await type('Milo');
    const drawer = await openRow('Milo', 'Milo 3 in 1 strip');
    await tabTo(page, named('Edit'), { max: 8, forbidden: (f) => !f.inDialog });
    await key('Enter');
    const form = dialog('Edit Milo 3 in 1 strip');
    await expectFocus(page, form.getByLabel('Product name'));
    await tabTo(page, named('Selling price (GH¢)'), { max: 6 });
    await retype(page, '4');
    await tabTo(page, named('Why is the price changing? (optional)'), { max: 20 });
    await type('Supplier increased price');
    await key('Enter');
    await form.waitFor({ state: 'detached' });
    const p = await admin.get(`/products/${ids.milo}`);
    assert.equal(p.product.sell_price, 400);
    assert.equal(p.prices[0]?.reason, 'Supplier increased price');
    await key('Escape');
    await drawer.waitFor({ state: 'detached' });
  });

  step("opens a customer's ledger", async () => {
    await railTo(page, 'Customers');
    const drawer = await openRow('Yaw Boateng', 'Yaw Boateng');
    const ledger = drawer.locator('table');
    await ledger.getByText('Payment by Cash').waitFor();
    await ledger.getByText(CASHIER.full_name).waitFor();
    await key('Escape');
    await drawer.waitFor({ state: 'detached' });
  });

  step('prints the day summary', async () => {
    // Counts the pages sent to the print window, and keeps their text.
    await page.evaluate(() => {
      const plain = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'contentWindow');
      window.printedTexts = [];
      Object.defineProperty(HTMLIFrameElement.prototype, 'contentWindow', {
        configurable: true,
        get() {
          const w = plain.get.call(this);
          if (w && !w.counted) {
            w.counted = true;
            const print = w.print.bind(w);
            w.print = () => {
              window.printedTexts.push(w.document.body.innerText);
              print();
            };
          }
          return w;
        },
      });
    });
    await railTo(page, 'Reports');
    await tabTo(page, named('Day summary'), { max: 40 });
    await key('Enter');
    await page.locator('.day-summary .statement').waitFor();
    await tabTo(page, named('Print day summary'), { max: 10 });
    await key('Enter');
    await page.waitForFunction(() => window.printedTexts.length > 0);
    const text = (await page.evaluate(() => window.printedTexts[0])).replace(/\s+/g, ' ');
    assert.ok(text.includes('Day summary'), text);
    assert.ok(text.includes('118.50'), `the day's cash sale is printed: ${text}`);
  });

  step('saves a setting', async () => {
    await railTo(page, 'Settings');
    await tabTo(page, named('Thank-you message'), { max: 40 });
    await retype(page, 'Thank you. Come again soon!');
    await page.getByText('You have unsaved changes.').waitFor();
    // Enter in the box saves, as the button does.
    await key('Enter');
    await page.getByText('Settings saved.').waitFor();
    assert.equal((await admin.get('/me')).settings.receipt_footer, 'Thank you. Come again soon!');
    assert.equal(await page.evaluate(() => window.mousePresses), 0, 'no mouse press was used');
  });
});
