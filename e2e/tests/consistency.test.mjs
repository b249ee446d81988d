// The back office says the same things the same way everywhere: dates day
// first, Export only when there is something to export, a notice for every
// change, the singular for one, one minus sign, and a sentence wherever
// something cannot be done.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { lowContrast, settled } from '../lib/layout.mjs';
import { CASHIER, openRoute, openSeededShop, standalone } from '../lib/trade-day.mjs';

let server;
let page;
let shop;
let close;
const open = (route) => openRoute(page, server.base, route);
const toast = (text) => page.locator('.toast', { hasText: text });
const dialog = (name) => page.getByRole('dialog', { name });

const two = (n) => String(n).padStart(2, '0');
const key = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
const dayFirst = (d) => `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}`;

const check = standalone(it, () => page, 'consistency-failed-');

// A customer who bought one item (2.50) on credit from the cashier.
async function buyOnCredit(customer, product) {
  await shop.cashier.post('/sales', { items: [{ product_id: product, pack_id: 0, qty: 1 }], credit: 250, customer_id: customer, expected_total: 250 });
}

// The query of the next GET to `path` the page makes.
function nextQuery(path) {
  return page
    .waitForRequest((r) => r.method() === 'GET' && new URL(r.url()).pathname === `/api${path}`)
    .then((r) => Object.fromEntries(new URL(r.url()).searchParams));
}

describe('the back office says things one way', () => {
  before(async () => {
    ({ server, shop, page, close } = await openSeededShop());
  });

  after(async () => {
    await close?.();
  });

  check('date boxes show and take the day first, by keyboard too', async () => {
    const now = new Date();
    const first = new Date(now.getFullYear(), now.getMonth(), 1);
    await open('/activity');
    const from = page.getByLabel('From', { exact: true });
    const to = page.getByLabel('To', { exact: true });
    await page.getByLabel('Period').selectOption('month');
    assert.equal(await from.inputValue(), dayFirst(first));
    assert.equal(await to.inputValue(), dayFirst(now));

    // typed day first, sent to the program as a day key
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
    let sent = nextQuery('/audit');
    await from.fill(dayFirst(yesterday));
    assert.deepEqual(await sent, { from: key(yesterday), to: key(now) });
    // month first is refused, and nothing is sent
    await from.fill('12/31/2026');
    assert.equal(await from.getAttribute('aria-invalid'), 'true');
    await from.press('Tab');
    assert.equal(await from.inputValue(), dayFirst(yesterday));

    // the arrows step a day; the calendar picks one by keyboard
    sent = nextQuery('/audit');
    await from.press('ArrowDown');
    const dayBefore = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 2);
    assert.equal(await from.inputValue(), dayFirst(dayBefore));
    assert.deepEqual(await sent, { from: key(dayBefore), to: key(now) });
    await from.press('Alt+ArrowDown');
    const grid = page.getByRole('grid');
    await grid.waitFor();
    await settled(page);
    assert.deepEqual(await lowContrast(page, '.calendar'), [], 'the calendar is readable');
    await page.keyboard.press('ArrowRight');
    sent = nextQuery('/audit');
    await page.keyboard.press('Enter');
    await grid.waitFor({ state: 'detached' });
    assert.deepEqual(await sent, { from: key(yesterday), to: key(now) });
    assert.equal(await from.inputValue(), dayFirst(yesterday));
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'From');

    // the day summary: its box and its heading, day first
    await open('/reports/day');
    assert.equal(await page.getByLabel('Day', { exact: true }).inputValue(), dayFirst(now));
    const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    const weekday = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'][now.getDay()];
    await page.getByRole('heading', { name: `${weekday}, ${now.getDate()} ${months[now.getMonth()]} ${now.getFullYear()}` }).waitFor();
    // the expense form's date box too
    await open('/expenses');
    assert.equal(await page.getByLabel('Date', { exact: true }).inputValue(), dayFirst(now));
  });

  check('Export waits until a list has rows', async () => {
    const cases = [
      ['/customers', () => page.getByPlaceholder('Name or phone').fill('nobody like this')],
      ['/activity', () => page.getByPlaceholder('Search names, items, receipts').fill('nobody like this')],
      ['/reports/products', () => page.getByPlaceholder('Filter').fill('nothing like this')],
      ['/reports/stock', () => page.getByPlaceholder('Filter').fill('nothing like this')],
      // no expenses in the seeded shop at all
      ['/expenses', null],
    ];
    for (const [route, empty] of cases) {
      await open(route);
      const exp = page.getByRole('button', { name: 'Export', exact: true });
      if (empty) {
        await page.locator('.table tbody tr').first().waitFor();
        assert.ok(await exp.isEnabled(), `${route}: Export works with rows`);
        await empty();
      }
      await page.locator('.table tbody tr').first().waitFor({ state: 'detached' });
      assert.ok(await exp.isDisabled(), `${route}: Export with nothing to export`);
    }
  });

  check('adding and saving a customer and deleting an expense each say so', async () => {
    await open('/customers');
    await page.getByRole('button', { name: 'Add customer' }).click();
    const form = dialog('Add a customer');
    await form.getByLabel('Name').fill('  Efua   Mansa ');
    await form.getByRole('button', { name: 'Add customer' }).click();
    await toast('Efua Mansa added.').waitFor();
    const efua = (await shop.admin.get('/customers?q=Efua')).find((c) => c.name === 'Efua Mansa');
    await open(`/customers/${efua.id}`);
    await page.locator('.drawer').getByRole('button', { name: 'Edit' }).click();
    await dialog('Edit Efua Mansa').getByLabel('Phone').fill('0244111222');
    await dialog('Edit Efua Mansa').getByRole('button', { name: 'Save' }).click();
    await toast('Efua Mansa saved.').waitFor();
    await page.keyboard.press('Escape');

    await shop.admin.post('/expenses', { spent_on: '', category: 'Transport', description: 'Taxi', amount: 1500, method: 'other' });
    await open('/expenses');
    await page.getByRole('button', { name: 'Delete Transport 15.00' }).click();
    await dialog('Delete this expense?').getByRole('button', { name: 'Delete' }).click();
    await toast('Expense deleted: Transport, GH¢ 15.00.').waitFor();
  });

  check('one is one: a receipt, a line, pieces counted as pieces', async () => {
    const sale = (await shop.admin.get(`/sales/${shop.ids.sales[3]}`)).sale;
    await open('/sales');
    await page.getByPlaceholder('Receipt number, customer or item').fill(String(sale.receipt_no));
    await page.locator('.tile', { hasText: /^Sales/ }).getByText('1 receipt', { exact: true }).waitFor();

    await open('/stock/receive');
    const picker = page.getByLabel('Find a product or scan its barcode');
    await picker.fill('6002');
    await picker.press('Enter');
    await page.getByLabel('Quantity of Malta Guinness').fill('2');
    await page.locator('.lines-foot').getByText('48 pieces').waitFor();
    await page.getByLabel('Supplier').fill('Guinness Ghana');
    await page.getByRole('button', { name: 'Save delivery' }).click();
    await toast('Delivery saved: 48 pieces added to stock.').waitFor();
    // the deliveries list counts the same delivery the same way
    await page.locator('.panel', { hasText: 'Deliveries in the last 30 days' }).locator('tr', { hasText: 'Guinness Ghana' }).getByText('48', { exact: true }).waitFor();

    await open('/activity');
    await page.getByText('Received a delivery from Guinness Ghana: 1 line, cost', { exact: false }).waitFor();
  });

  check('negative figures carry one minus sign', async () => {
    await open('/stock/history');
    await page.locator('.table tbody tr').first().waitFor();
    const text = await page.locator('.table').innerText();
    assert.match(text, /(^|\s)-1(\s|$)/, 'a sale takes one off');
    assert.match(text, /-2\.50|-1\.00/, 'its value');
    assert.ok(!text.includes('\u2212'), 'no other minus sign');
  });

  check('a debt paid by MoMo reads MoMo in the activity', async () => {
    const customer = shop.ids.customers[1];
    await buyOnCredit(customer, shop.ids.plain[20]);
    await shop.admin.post(`/customers/${customer}/payments`, { amount: 100, method: 'momo', note: '' });
    await open('/activity');
    // exact: a match that ignores case would take momo for MoMo
    await page.getByText('Customer 02 Boateng paid GH¢ 1.00 by MoMo. Now owes GH¢ 1.50', { exact: true }).waitFor();
  });

  check('the staff report tells people without cash-ups from balanced ones', async () => {
    await open('/reports/staff');
    const row = (name) => page.locator('.table tbody tr', { hasText: name });
    await row('Ama Owusu').getByText('No cash-ups').waitFor();
    await row(CASHIER.full_name).getByText('Short GH¢ 25.00').waitFor();
    assert.equal(await page.locator('.table tbody').getByText('Balanced').count(), 0);
  });

  check('a payment over the balance says why it cannot be recorded', async () => {
    const customer = shop.ids.customers[2];
    await buyOnCredit(customer, shop.ids.plain[21]);
    await open(`/customers/${customer}`);
    await page.locator('.drawer').getByRole('button', { name: 'Record payment' }).click();
    const pay = dialog('Payment from Customer 03 Boateng');
    await pay.getByLabel('Amount paid (GH¢)').fill('3');
    await pay.getByText('That is more than Customer 03 Boateng owes. The most you can record is GH¢ 2.50.').waitFor();
    assert.ok(await pay.getByRole('button', { name: 'Record payment' }).isDisabled());
    await pay.getByLabel('Amount paid (GH¢)').fill('2.50');
    assert.equal(await pay.getByText(/That is more than/).count(), 0);
    assert.ok(await pay.getByRole('button', { name: 'Record payment' }).isEnabled());
    await page.keyboard.press('Escape');
  });

  check('an unreachable program is not an empty list', async () => {
    await page.route('**/api/customers?*', (route) => route.abort('connectionrefused'));
    await page.route('**/api/customers', (route) => route.abort('connectionrefused'));
    try {
      await page.goto(`${server.base}/#/customers`);
      await page.reload();
      await page.getByRole('alert').getByText('Cannot reach the shop program. Make sure Zemora POS is still open.').waitFor();
      assert.equal(await page.getByText('No customers yet').count(), 0);
    } finally {
      await page.unroute('**/api/customers?*');
      await page.unroute('**/api/customers');
    }
  });

  check('the Online tab says when the service is not in this copy', async () => {
    assert.equal((await shop.admin.get('/online')).available, false);
    await open('/settings/online');
    await page.getByText('Zemora POS Online is not available in this copy of the program.', { exact: false }).waitFor();
  });
});
