// The till end to end: a cashier sells with the keyboard only, and the
// program's records are checked against what the screen showed.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { apiClient, launchBrowser, shotPath, startServer, stepper, WAIT, waitUntil } from '../lib/harness.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const CASHIER = { full_name: 'Kofi Mensah', username: 'kofi', password: '2468' };

let server;
let browser;
let page;
let admin; // the admin's own API session, beside the cashier's browser
const ids = {};
const saleBodies = [];
const step = stepper(it, () => page, 'till-failed-');

const keys = async (...list) => {
  for (const k of list) await page.keyboard.press(k);
};
const typeAndEnter = async (text) => {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const search = () => page.getByLabel('Find item');
const billRows = () => page.locator('.bill-table tbody tr');
const dialog = () => page.getByRole('dialog');

async function billNames() {
  return page.locator('.bill-table .bill-name').allInnerTexts();
}

async function expectFocus(locator) {
  await page.waitForFunction((el) => document.activeElement === el, await locator.elementHandle());
}

async function product(id) {
  return (await admin.get(`/products/${id}`)).product;
}

async function saleOf(id) {
  return admin.get(`/sales/${id}`);
}

async function openPayment() {
  await expectFocus(search());
  await page.keyboard.press('F9');
  await dialog().getByText('Take payment').first().waitFor();
}

async function finishSale() {
  const banner = page.locator('.saved-banner');
  await banner.waitFor();
  const text = await banner.innerText();
  const receiptNo = Number(/receipt (\d+)/.exec(text)[1]);
  const sale = (await admin.get('/sales')).sales.find((s) => s.receipt_no === receiptNo);
  assert.ok(sale, `sale ${receiptNo} is stored`);
  return { receiptNo, id: sale.id };
}

async function nextCustomer() {
  // "auto_print" is on: the receipt goes through the print dialog first.
  await dialog().getByText('Receipt printed.').waitFor();
  await expectFocus(page.getByRole('button', { name: /Next customer/ }));
  await page.keyboard.press('Enter');
  await dialog().waitFor({ state: 'detached' });
  await expectFocus(search());
}

describe('the till against the shop program', () => {
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    page.on('request', (r) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/sales') saleBodies.push(JSON.parse(r.postData()));
    });

    admin = apiClient(server.base);
    await admin.post('/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina' } });
    await admin.post('/users', { ...CASHIER, role: 'sales' });
    ids.malta = (
      await admin.post('/products', {
        name: 'Malta Guinness',
        barcode: '6001',
        unit: 'bottle',
        cost_price: 400,
        sell_price: 500,
        stock: 100,
        reorder_level: 30,
        packs: [{ id: 0, name: 'Crate', qty: 24, sell_price: 11000, barcode: '6002' }],
      })
    ).id;
    ids.milo = (
      await admin.post('/products', {
        name: 'Milo 3 in 1 strip',
        barcode: '6003',
        cost_price: 250,
        sell_price: 350,
        stock: 40,
        reorder_level: 5,
      })
    ).id;
    ids.sugar = (
      await admin.post('/products', { name: 'Sugar cubes', cost_price: 900, sell_price: 1200, stock: 8, reorder_level: 7 })
    ).id;
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  step('a cashier starts a shift with a float', async () => {
    const res = await page.request.post(`${server.base}/api/login`, {
      headers: { 'X-Zemora': '1' },
      data: { username: CASHIER.username, password: CASHIER.password },
    });
    assert.equal(res.status(), 200);
    await page.goto(`${server.base}/#/sell`);
    await page.getByRole('heading', { name: 'Start your shift, Kofi' }).waitFor();
    await expectFocus(page.getByLabel('Cash in the drawer now (GH¢)'));
    await page.keyboard.press('Control+A');
    await typeAndEnter('200');
    await search().waitFor();
    await expectFocus(search());
    const cur = await page.request.get(`${server.base}/api/shifts/current`).then((r) => r.json());
    assert.equal(cur.shift.opening_float, 20000);
    await page.getByText('No shift open').waitFor({ state: 'detached' });
  });

  step('scans a piece and a crate, types a name, and pays exact cash with Enter', async () => {
    await typeAndEnter('6001');
    await typeAndEnter('6002');
    await page.keyboard.type('milo');
    await page.locator('.suggest-on').waitFor();
    await page.screenshot({ path: shotPath('till-suggestions') });
    await page.keyboard.press('Enter');
    assert.deepEqual(await billNames(), ['Malta Guinness', 'Malta Guinness (Crate)', 'Milo 3 in 1 strip']);
    assert.equal(await page.getByTestId('till-total').innerText(), 'GH¢ 118.50');
    await page.getByText('3 lines, 3 items').waitFor();
    await page.screenshot({ path: shotPath('till') });

    await page.keyboard.press('Enter'); // empty search box: payment
    await dialog().getByText('Take payment').first().waitFor();
    await expectFocus(page.getByLabel('Cash given by customer (GH¢)'));
    await page.screenshot({ path: shotPath('payment-dialog') });
    await page.keyboard.press('Enter');
    const sale = await finishSale();
    const paper = dialog().locator('.paper');
    for (const text of ['Malta Guinness (Crate)', 'Milo 3 in 1 strip', 'GH¢ 118.50', 'One hundred and eighteen', 'PAID']) {
      await paper.getByText(text, { exact: false }).first().waitFor();
    }
    assert.match(await paper.innerText(), /Change\s+GH¢ 0\.00/);
    await page.screenshot({ path: shotPath('payment-saved') });

    const s = await saleOf(sale.id);
    assert.equal(s.sale.total, 11850);
    assert.equal(s.sale.paid_cash, 11850);
    assert.equal(s.sale.change_given, 0);
    assert.deepEqual(
      s.items.map((i) => [i.name, i.qty, i.unit_price]),
      [['Malta Guinness', 1, 500], ['Malta Guinness (Crate)', 1, 11000], ['Milo 3 in 1 strip', 1, 350]],
    );
    assert.equal((await product(ids.malta)).stock, 75);
    assert.equal((await product(ids.milo)).stock, 39);
    await nextCustomer();
    assert.equal(await billRows().count(), 0);
    await page.getByText('Start a new bill').waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('zemora.bill.2')), null);
  });

  step('takes Cash + MoMo with the change to give', async () => {
    await typeAndEnter('4*6001');
    assert.equal(await page.getByTestId('till-total').innerText(), 'GH¢ 20.00');
    await openPayment();
    await keys('Shift+Tab', 'ArrowRight', 'ArrowRight', 'Tab');
    await expectFocus(page.getByLabel('Paid by MoMo (GH¢)'));
    await typeAndEnter('5');
    await expectFocus(page.getByLabel('Cash given for the remaining GH¢ 15.00'));
    await page.keyboard.type('20');
    await page.locator('.change-give', { hasText: 'GH¢ 5.00' }).waitFor();
    await page.keyboard.press('Enter');
    const sale = await finishSale();
    await page.locator('.change-give', { hasText: 'Give change' }).getByText('5.00').waitFor();
    const s = (await saleOf(sale.id)).sale;
    assert.deepEqual([s.total, s.paid_momo, s.paid_cash, s.amount_given, s.change_given], [2000, 500, 1500, 2000, 500]);
    await nextCustomer();
  });

  step('takes a card payment', async () => {
    await typeAndEnter('2*sugar');
    await openPayment();
    await keys('Shift+Tab', 'ArrowRight', 'ArrowRight', 'ArrowRight');
    await dialog().getByText('Charge GH¢ 24.00 on the card machine, then press Complete.').waitFor();
    await page.keyboard.press('Enter');
    const sale = await finishSale();
    const s = (await saleOf(sale.id)).sale;
    assert.deepEqual([s.total, s.paid_card, s.paid_cash, s.change_given], [2400, 2400, 0, 0]);
    // Sugar is now at its reorder level: the warning follows the sale.
    await page.getByText('Sugar cubes is running low: 6 left.').waitFor();
    await nextCustomer();
  });

  step('sells on credit to a new customer and shows the limit the program enforces', async () => {
    await typeAndEnter('10*milo');
    await openPayment();
    await keys('Shift+Tab', 'ArrowLeft', 'Tab');
    await expectFocus(page.getByLabel('Who is buying on credit?'));
    await page.keyboard.type('Yaw Boateng');
    await dialog().getByText('No customer found.').waitFor();
    await keys('Tab', 'Enter');
    await expectFocus(page.getByLabel('Phone (optional)'));
    await typeAndEnter('0244000111');
    await expectFocus(page.getByLabel('Paying now in cash (GH¢)'));
    await dialog().getByText('The rest, GH¢ 35.00, is added to what Yaw Boateng owes.').waitFor();
    await page.keyboard.press('Enter');
    const sale = await finishSale();
    const s = (await saleOf(sale.id)).sale;
    assert.deepEqual([s.total, s.paid_credit, s.paid_cash], [3500, 3500, 0]);
    const customers = await admin.get('/customers');
    const yaw = customers.find((c) => c.name === 'Yaw Boateng');
    assert.equal(yaw.balance, 3500);
    assert.equal(yaw.phone, '0244000111');
    assert.equal(s.customer_id, yaw.id);
    await nextCustomer();

    await admin.put(`/customers/${yaw.id}`, { name: 'Yaw Boateng', phone: '0244000111', credit_limit: 5000 });
    await typeAndEnter('10*milo');
    await openPayment();
    await keys('Shift+Tab', 'ArrowLeft', 'Tab');
    await page.keyboard.type('yaw');
    await dialog().getByRole('button', { name: /Yaw Boateng.*owes GH¢ 35\.00/ }).waitFor();
    await keys('Tab', 'Enter');
    await dialog().getByText('Owes GH¢ 35.00 now, limit GH¢ 50.00').waitFor();
    await expectFocus(page.getByLabel('Paying now in cash (GH¢)'));
    await page.keyboard.press('Enter');
    await dialog().getByRole('alert').getByText("Yaw Boateng's credit limit is 50.00. They already owe 35.00.").waitFor();
    await typeAndEnter('20');
    await finishSale();
    assert.equal((await admin.get('/customers')).find((c) => c.id === yaw.id).balance, 5000);
    await nextCustomer();
  });

  step('reprices the bill after a price change and never stores a repeated sale twice', async () => {
    await typeAndEnter('3*milo');
    await openPayment();
    await admin.post(`/products/${ids.milo}/price`, { sell_price: 400, reason: 'New price list' });
    const before = (await admin.get('/sales')).sales.length;
    saleBodies.length = 0;

    await page.keyboard.press('Enter');
    await dialog().getByRole('alert').getByText(/Prices changed while you were selling\. The correct total is GH¢ 12\.00/).waitFor();
    await page.getByText('Price updated: Milo 3 in 1 strip is now GH¢ 4.00').waitFor();
    assert.equal(await page.getByTestId('pay-total').innerText(), 'GH¢ 12.00');

    // The program stores the sale but its answer is lost on the way back.
    // The loss is made inside the page, where the client meets the network,
    // not by intercepting the request in the browser: with the request
    // paused there and sent on by the test driver, the page now and then
    // never learned of the failure and the step waited out its time.
    await page.evaluate(() => {
      const real = window.fetch;
      window.fetch = async (input, init) => {
        const url = new URL(typeof input === 'string' ? input : input.url, location.href);
        if (url.pathname !== '/api/sales' || init?.method !== 'POST') return real(input, init);
        window.fetch = real;
        const res = await real(input, init);
        await res.text();
        window.lostAnswerStatus = res.status;
        throw new TypeError('Failed to fetch');
      };
    });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.lostAnswerStatus !== undefined);
    assert.equal(await page.evaluate(() => window.lostAnswerStatus), 200, 'the program stored the sale whose answer was lost');
    await dialog().getByRole('alert').getByText('Cannot reach the shop program. Make sure Zemora POS is still open.').waitFor();

    await page.getByLabel('Cash given by customer (GH¢)').focus();
    await page.keyboard.press('Enter');
    const sale = await finishSale();
    assert.equal(saleBodies.length, 3);
    assert.equal(new Set(saleBodies.map((b) => b.client_ref)).size, 1);
    assert.deepEqual(saleBodies.map((b) => b.expected_total), [1050, 1200, 1200]);
    const sales = (await admin.get('/sales')).sales;
    assert.equal(sales.length, before + 1);
    assert.equal((await saleOf(sale.id)).sale.total, 1200);
    await nextCustomer();
  });

  step('holds a bill, serves another customer, and brings the first back after a reload', async () => {
    await typeAndEnter('2*milo');
    await typeAndEnter('6001');
    await page.keyboard.press('F8');
    await expectFocus(page.getByLabel('Who is it for? (optional)'));
    await typeAndEnter('lady in red');
    await page.getByText('Bill is on hold. Press F8 to bring it back.').waitFor();
    assert.equal(await billRows().count(), 0);
    await page.getByRole('button', { name: 'Held bills (1)' }).waitFor();

    await typeAndEnter('6001');
    await page.keyboard.press('Enter');
    await dialog().getByText('Take payment').first().waitFor();
    await page.keyboard.press('Enter');
    await finishSale();
    await nextCustomer();

    await page.keyboard.press('F8');
    await dialog().getByRole('cell', { name: 'lady in red' }).waitFor();
    await expectFocus(dialog().getByRole('button', { name: 'Bring back' }));
    await page.keyboard.press('Enter');
    await dialog().waitFor({ state: 'detached' });
    assert.deepEqual(await billNames(), ['Milo 3 in 1 strip', 'Malta Guinness']);
    assert.equal(await page.getByTestId('till-total').innerText(), 'GH¢ 13.00');
    assert.equal((await admin.get('/held')).length, 0);

    await page.reload();
    await page.getByText('Your unfinished bill was kept. Carry on selling.').waitFor();
    assert.deepEqual(await billNames(), ['Milo 3 in 1 strip', 'Malta Guinness']);
    await expectFocus(search());
  });

  step('lowers, removes and clears lines with the keys, and reports them', async () => {
    await keys('ArrowUp'); // selects the last line
    await keys('-'); // Malta 1 -> removed
    assert.deepEqual(await billNames(), ['Milo 3 in 1 strip']);
    await keys('ArrowUp', '+', '+', '-');
    await page.getByText('1 line, 3 items').waitFor();
    assert.equal(await page.getByLabel('Quantity').inputValue(), '3');
    await keys('Delete');
    await page.getByText('Start a new bill').waitFor();
    // The client reports what was taken off the bill as it goes.
    await waitUntil('the removal in the activity log', async () =>
      (await admin.get('/audit?limit=50')).some((e) => e.action === 'cart.remove_item'),
    );
  });

  step('shift strip counts the sales', async () => {
    await page.getByText(/Shift since .*: 7 sales, GH¢ 249\.50/).waitFor();
  });

  step("Escape in a line's quantity box puts the old number back and reports nothing", async () => {
    const events = [];
    const seen = (r) => {
      if (new URL(r.url()).pathname === '/api/cart-events') events.push(JSON.parse(r.postData()));
    };
    page.on('request', seen);
    try {
      await typeAndEnter('3*milo');
      const qty = page.getByLabel('Quantity');
      await qty.click();
      await page.keyboard.type('1');
      await page.keyboard.press('Escape');
      await expectFocus(search());
      assert.equal(await qty.inputValue(), '3');
      await page.getByText('1 line, 3 items').waitFor();

      // Enter still commits, once
      await qty.click();
      await page.keyboard.type('2');
      await page.keyboard.press('Enter');
      await expectFocus(search());
      await page.getByText('1 line, 2 items').waitFor();
      await keys('Delete');
      await page.getByText('Start a new bill').waitFor();
      await waitUntil('two cart events', () => events.length >= 2);
      assert.deepEqual(
        events.map((e) => [e.action, e.details.from ?? e.details.qty, e.details.to]),
        [
          ['reduce_qty', 3, 2],
          ['remove_item', 2, undefined],
        ],
      );
    } finally {
      page.off('request', seen);
    }
  });

  step('takes the first Enter after saving while the receipt is being printed', async () => {
    // Counts the calls of the print frame's print, to press Enter right after one.
    await page.evaluate(() => {
      const plain = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'contentWindow');
      window.printed = 0;
      Object.defineProperty(HTMLIFrameElement.prototype, 'contentWindow', {
        configurable: true,
        get() {
          const w = plain.get.call(this);
          if (w && !w.counted) {
            w.counted = true;
            const print = w.print.bind(w);
            w.print = () => {
              print();
              window.printed += 1;
            };
          }
          return w;
        },
      });
    });
    await typeAndEnter('6001');
    await page.keyboard.press('Enter');
    await dialog().getByText('Take payment').first().waitFor();
    await page.keyboard.press('Enter');
    await finishSale();
    await page.waitForFunction(() => window.printed > 0);
    await page.keyboard.press('Enter');
    await dialog().waitFor({ state: 'detached' });
    await expectFocus(search());
  });

  step('asks the program to print when the shop prints on a receipt printer', async () => {
    await admin.put('/settings', { print_mode: 'escpos' });
    await page.reload();
    await search().waitFor();
    const printCalls = [];
    page.on('request', (r) => {
      if (/\/api\/print\/sale\/\d+$/.test(r.url())) printCalls.push(r.method());
    });
    await typeAndEnter('6001');
    await page.keyboard.press('Enter');
    await dialog().getByText('Take payment').first().waitFor();
    await page.keyboard.press('Enter');
    const sale = await finishSale();
    // Whatever the program answers, a failed print is shown and the sale stays saved.
    const box = dialog().getByRole('alert');
    await box.waitFor();
    const message = await box.innerText();
    await page.locator('.toast-error', { hasText: message }).waitFor();
    assert.deepEqual(printCalls, ['POST']);
    assert.equal((await saleOf(sale.id)).sale.status, 'completed');
    await expectFocus(page.getByRole('button', { name: /Next customer/ }));
    await page.keyboard.press('Enter');
    await expectFocus(search());
  });

  step('a scanner faster than the page draws loses no key and leaves no code behind', async () => {
    // Products of their own, so that stock never runs short here.
    for (const [name, barcode] of [['Kalypo juice', '6101'], ['Fanta can', '6102']]) {
      await admin.post('/products', { name, barcode, cost_price: 300, sell_price: 400, stock: 1000 });
    }
    await page.reload();
    await expectFocus(search());
    const errors = [];
    const onError = (e) => errors.push(e.message);
    page.on('pageerror', onError);
    try {
      // A scanner's keys come in a burst: each is handled before the next, as
      // the browser does, but the page gets no turn for its own deferred work
      // in between. Sixteen codes are some eighty keys in a row.
      await page.evaluate(async (codes) => {
        const box = document.querySelector('input[aria-label="Find item"]');
        const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
        for (const code of codes) {
          for (const ch of code) {
            setValue.call(box, box.value + ch);
            box.dispatchEvent(new Event('input', { bubbles: true }));
            await Promise.resolve();
          }
          box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
          await Promise.resolve();
        }
      }, Array.from({ length: 16 }, (_, i) => (i % 2 ? '6102' : '6101')));
      await page.getByText('2 lines, 16 items').waitFor();
      assert.deepEqual(await billNames(), ['Kalypo juice', 'Fanta can']);
      assert.equal(await search().inputValue(), '');
      assert.deepEqual(errors, []);
    } finally {
      page.off('pageerror', onError);
    }
  });
});
