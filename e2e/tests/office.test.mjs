// The back office after a day of trade: the overview and the day summary
// show exactly what the program's reports answer, a customer settles part of
// a debt, and a cashier sees only their own shift and pay-outs.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { apiClient, clearOfMidnight, launchBrowser, shotPath, startServer, stepper, WAIT } from '../lib/harness.mjs';
import { boxes, CONTROLS, inside, overlaps, SCREENS, settled } from '../lib/layout.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const CASHIER = { full_name: 'Kofi Mensah', username: 'kofi', password: '2468' };

let server;
let browser;
let page;
let admin;
let cashier;
let home;
const ids = {};
const step = stepper(it, () => page, 'backoffice-failed-');

// Figures as the screen writes them.
const money = (v) => {
  const n = Math.round(v);
  const m = Math.abs(n);
  const whole = String(Math.floor(m / 100)).replace(/\B(?=(\d{3})+$)/g, ',');
  return `${n < 0 ? '-' : ''}${whole}.${String(m % 100).padStart(2, '0')}`;
};
const cedis = (v) => `GH¢ ${money(v)}`;
const flat = (t) => t.replace(/\s+/g, ' ').trim();

async function signIn(who) {
  await page.request.post(`${server.base}/api/logout`, { headers: { 'X-Zemora': '1' } }).catch(() => undefined);
  const res = await page.request.post(`${server.base}/api/login`, {
    headers: { 'X-Zemora': '1' },
    data: { username: who.username, password: who.password },
  });
  assert.equal(res.status(), 200);
  // The client reads who is signed in when the page loads, then moves to
  // the person's first screen: a screen opened before that would be left.
  await page.goto(`${server.base}/`);
  await page.reload();
  await page.locator('.rail').waitFor();
  await page.waitForFunction(() => !['', '#', '#/'].includes(location.hash));
}

async function open(route) {
  await page.goto(`${server.base}/#${route}`);
  await page.locator('.page-title').first().waitFor();
}

const tile = (name) => page.locator(`[data-tile="${name}"]`);

// The value beside a label in a statement.
async function statementValue(root, label) {
  const row = root.locator('.statement-row').filter({ has: page.locator('.statement-label', { hasText: new RegExp(`^${label.replace(/[()+]/g, '\\$&')}$`) }) });
  return flat(await row.locator('.statement-value').innerText());
}

async function sale(client, items, pay) {
  const products = { [ids.malt]: 800, [ids.rice]: 2500 };
  const total = items.reduce((s, [id, qty]) => s + products[id] * qty, 0) - (pay.discount ?? 0);
  const body = {
    items: items.map(([product_id, qty]) => ({ product_id, pack_id: 0, qty })),
    discount: pay.discount ?? 0,
    cash_given: pay.cash ?? 0,
    momo: pay.momo ?? 0,
    card: pay.card ?? 0,
    credit: pay.credit ?? 0,
    customer_id: pay.customer_id ?? 0,
    expected_total: total,
  };
  return client.post('/sales', body);
}

describe('the back office after a day of trade', () => {
  before(async () => {
    // The day's trade, the overview and the reports must fall on one day
    // (and in one month).
    await clearOfMidnight();
    // Exports go to the Documents folder of the user running the program:
    // here a home of its own, never the real one.
    home = mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-home-'));
    process.env.HOME = home;
    delete process.env.XDG_CONFIG_HOME;
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));

    admin = apiClient(server.base);
    await admin.post('/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina' } });
    await admin.post('/users', { ...CASHIER, role: 'sales' });
    await admin.put('/settings', { sales_can_discount: '1' });
    ids.malt = (await admin.post('/products', { name: 'Malta Guinness', unit: 'bottle', cost_price: 500, sell_price: 800, stock: 100, reorder_level: 10 })).id;
    ids.rice = (await admin.post('/products', { name: 'Rice 1kg', cost_price: 1800, sell_price: 2500, stock: 6, reorder_level: 5 })).id;

    cashier = apiClient(server.base);
    await cashier.post('/login', { username: CASHIER.username, password: CASHIER.password });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  step('a day of trade is made through the program', async () => {
    ids.shift = (await cashier.post('/shifts', { opening_float: 10000 })).id;
    await sale(cashier, [[ids.malt, 3]], { cash: 2400 });
    await sale(cashier, [[ids.rice, 2]], { momo: 5000 });
    await sale(cashier, [[ids.malt, 2], [ids.rice, 1]], { cash: 5000, discount: 100 });
    const voided = await sale(cashier, [[ids.malt, 1]], { cash: 800 });
    ids.voided = voided.sale_id;
    await admin.post(`/sales/${ids.voided}/void`, { reason: 'Wrong item' });
    ids.yaw = (await cashier.post('/customers', { name: 'Yaw Boateng', phone: '0244000111', credit_limit: 0 })).id;
    await sale(cashier, [[ids.rice, 2]], { credit: 5000, customer_id: ids.yaw });
    await cashier.post(`/customers/${ids.yaw}/payments`, { amount: 1000, method: 'cash', note: '' });
    await cashier.post('/expenses', { spent_on: '', category: 'Transport', description: 'Taxi to the market', amount: 500, method: 'drawer' });
    const cur = await admin.get(`/shifts/${ids.shift}`);
    ids.expected = cur.figures.expected_cash;
    const closed = await cashier.post(`/shifts/${ids.shift}/close`, { counted_cash: ids.expected - 250, note: 'Short' });
    assert.equal(closed.variance, -250);
  });

  step('an admin settles part of a debt from the customer drawer', async () => {
    await signIn(ADMIN);
    await open(`/customers/${ids.yaw}`);
    const drawer = page.locator('.drawer');
    await drawer.getByRole('heading', { name: 'Yaw Boateng' }).waitFor();
    await drawer.getByText('Payment by Cash').waitFor();
    await drawer.getByRole('button', { name: 'Record payment' }).click();
    const dialog = page.getByRole('dialog', { name: 'Payment from Yaw Boateng' });
    await dialog.getByText('Owes GH¢ 40.00.').waitFor();
    const amount = dialog.getByLabel('Amount paid (GH¢)');
    await amount.fill('50');
    assert.ok(await dialog.getByRole('button', { name: 'Record payment' }).isDisabled(), 'more than the balance is refused');
    await amount.fill('15');
    await dialog.getByRole('radio', { name: 'MoMo' }).click();
    await dialog.getByRole('button', { name: 'Record payment' }).click();
    await page.getByText('Payment recorded. Yaw Boateng now owes GH¢ 25.00.').waitFor();
    await drawer.getByText('Payment by MoMo').waitFor();
    const yaw = (await admin.get(`/customers/${ids.yaw}`)).customer;
    assert.equal(yaw.balance, 2500);
  });

  step('every figure of the overview matches the dashboard answer', async () => {
    const d = await admin.get('/reports/dashboard');
    await open('/dashboard');
    await tile('sales').waitFor();
    assert.equal(flat(await tile('sales').locator('.tile-value').innerText()), cedis(d.today.net));
    assert.equal(d.yesterday.net, 0);
    assert.equal(flat(await tile('sales').locator('.tile-sub').innerText()), 'No sales yesterday to compare');
    assert.equal(flat(await tile('profit').locator('.tile-value').innerText()), cedis(d.today.profit));
    assert.equal(
      flat(await tile('profit').locator('.tile-sub').innerText()),
      `${Math.round((d.today.profit / d.today.net) * 100)}% of sales, after cost of goods`,
    );
    assert.equal(flat(await tile('receipts').locator('.tile-value').innerText()), String(d.today.count));
    assert.equal(
      flat(await tile('receipts').locator('.tile-sub').innerText()),
      `${d.today.items} items, average ${cedis(Math.round(d.today.net / d.today.count))}`,
    );
    assert.equal(
      flat(await page.locator('[data-figure="month"]').innerText()),
      `This month: ${cedis(d.month.net)} sales, ${cedis(d.month_net_profit)} net profit`,
    );
    const voided = d.watch.find((w) => w.kind === 'void');
    await page.getByText(`Receipt ${voided.receipt_no} cancelled`).waitFor();
    await page.getByText(`Cash short at ${CASHIER.full_name}'s cash-up`).waitFor();
    for (const t of d.top) await page.getByText(`${t.name} (${t.qty})`).waitFor();
    await page.getByText('Nobody has a shift open.').waitFor();
    const owed = page.locator('.link-row', { hasText: 'Customers owe you' });
    assert.match(flat(await owed.innerText()), new RegExp(`${cedis(d.owed).replace(/[.$]/g, '\\$&')}$`));
    const shelves = page.locator('.link-row', { hasText: 'Stock on the shelves' });
    assert.ok(flat(await shelves.innerText()).includes(`Worth ${cedis(d.stock_value.at_price)} at selling price`));
    assert.ok(flat(await shelves.innerText()).includes(`${cedis(d.stock_value.at_cost)} at cost`));
    assert.ok(d.low_stock.some((p) => p.name === 'Rice 1kg'));
    await page.locator('.link-row', { hasText: 'Rice 1kg' }).getByText(/left|Finished/).waitFor();
    await page.getByText(d.last_backup ? /^Last backup / : 'No backup yet').waitFor();
    // Two charts: the last 14 days and today's hours.
    assert.equal(await page.locator('svg.chart-svg').count(), 2);
    assert.equal(await page.locator('svg[aria-label="Sales, last 14 days"] .chart-col').count(), 1);
    await page.setViewportSize({ width: 1366, height: 768 });
    await settled(page);
    await page.screenshot({ path: shotPath('overview-1366x768') });
  });

  step('the day summary shows the day report', async () => {
    const d = await admin.get('/reports/day');
    await open('/reports/day');
    const root = page.locator('.day-summary');
    await root.getByRole('heading', { name: d.date }).waitFor();
    const want = {
      Receipts: String(d.sales_count),
      'Gross sales': cedis(d.gross),
      Discounts: cedis(-d.discount),
      'Net sales': cedis(d.net),
      'Cancelled sales': `${d.void_count} (${cedis(d.void_total)})`,
      Cash: cedis(d.cash),
      'Mobile Money': cedis(d.momo),
      Card: cedis(d.card),
      'Given on credit': cedis(d.credit),
      'Debts collected': cedis(d.collected),
      Expenses: cedis(d.expenses),
      'Cost of goods sold': cedis(d.cost),
      'Gross profit': cedis(d.gross_profit),
    };
    for (const [label, value] of Object.entries(want)) assert.equal(await statementValue(root, label), value, label);
    assert.equal(d.shifts.length, 1);
    await root.locator('.link-row', { hasText: CASHIER.full_name }).getByText(`Short ${cedis(250)}`).waitFor();
  });

  step('the cash-up list and drawer show the shortage', async () => {
    await open(`/cash/${ids.shift}`);
    const drawer = page.locator('.drawer');
    await drawer.getByRole('heading', { name: `${CASHIER.full_name}'s shift` }).waitFor();
    assert.equal(await statementValue(drawer, 'Cash that should be in the drawer'), cedis(ids.expected));
    assert.equal(await statementValue(drawer, 'Difference'), `Short ${cedis(250)}`);
    await drawer.getByText('Taxi to the market').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('.table tr', { hasText: CASHIER.full_name }).getByText(`Short ${cedis(250)}`).waitFor();
  });

  step('the activity page words what happened', async () => {
    await open('/activity');
    await page.getByText(`Closed a shift: counted ${cedis(ids.expected - 250)}, expected ${cedis(ids.expected)}, SHORT ${cedis(250)}`).waitFor();
    const voidRow = page.locator('tr.activity-check', { hasText: /Cancelled receipt \d+ \(GH¢ 8\.00\)\. Reason: Wrong item/ });
    await voidRow.getByText('Check').waitFor();
    await page.getByLabel('Search names, items, receipts').fill('taxi');
    await page.getByText('Recorded GH¢ 5.00 for Transport (Taxi to the market) from the drawer').waitFor();
    assert.equal(await page.locator('.activity-table tbody tr').count(), 1);
  });

  step('"Export" hands the rows of the page to the program', async () => {
    const sent = [];
    await page.route('**/api/export', async (route) => {
      const body = JSON.parse(route.request().postData());
      sent.push(body);
      await route.fulfill({ json: { name: `${body.filename}.csv`, path: `/tmp/${body.filename}.csv`, folder: '/tmp' } });
    });
    try {
      const now = new Date();
      const day = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
      const s = await admin.get(`/reports/summary?from=${day(new Date(now.getFullYear(), now.getMonth(), 1))}&to=${day(now)}`);
      await open('/reports/pnl');
      await page.getByRole('button', { name: 'Export' }).click();
      await page.getByText(/^Saved profit and loss .* in Documents › Zemora POS Exports$/).waitFor();
      const pnl = sent.pop();
      assert.equal(pnl.filename, `profit and loss ${s.from} to ${s.to}`);
      assert.deepEqual(pnl.headers, ['Line', 'Amount (GH¢)']);
      assert.deepEqual(pnl.rows[0], ['Sales before discounts', money(s.sales.gross)]);
      assert.deepEqual(pnl.rows.find((r) => r[0] === 'Expense: Transport'), ['Expense: Transport', money(-500)]);
      assert.deepEqual(pnl.rows[pnl.rows.length - 1], ['Net profit', money(s.net_profit)]);

      await open('/customers');
      await page.locator('.table td', { hasText: 'Yaw Boateng' }).waitFor();
      await page.getByRole('button', { name: 'Export' }).click();
      await page.getByText('Saved customers.csv in Documents › Zemora POS Exports').waitFor();
      const customers = sent.pop();
      assert.deepEqual(customers.headers, ['Name', 'Phone', 'Owes', 'Credit limit', 'Last purchase', 'Last payment']);
      assert.deepEqual(customers.rows[0].slice(0, 4), ['Yaw Boateng', '0244000111', '25.00', '0.00']);
    } finally {
      await page.unroute('**/api/export');
    }
  });

  step('the program saves an export as a file in the Documents folder', async () => {
    await open('/expenses');
    await page.locator('.table td', { hasText: 'Taxi to the market' }).waitFor();
    const answer = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/export');
    await page.getByRole('button', { name: 'Export' }).click();
    const res = await answer;
    assert.equal(res.status(), 200);
    const saved = await res.json();
    await page.getByText(`Saved ${saved.name} in Documents › Zemora POS Exports`).waitFor();
    assert.ok(saved.path.startsWith(path.join(home, 'Documents')), saved.path);
    const lines = readFileSync(saved.path, 'utf8').replace(/^\uFEFF/, '').trim().split(/\r?\n/);
    assert.equal(lines[0], 'Date,Category,Description,Amount,Paid with,Recorded by');
    assert.ok(lines.some((l) => l.includes('Transport,Taxi to the market,5.00,Cash from drawer,Kofi Mensah')), lines.join('\n'));
  });

  step('back-office pages fit the shop screens', async () => {
    for (const screen of SCREENS) {
      await page.setViewportSize(screen);
      for (const route of ['/dashboard', '/reports/pnl', '/reports/products', '/reports/staff', '/reports/stock', '/reports/day', '/reports/monthly', '/customers', '/expenses', '/cash', '/activity']) {
        await open(route);
        await page.locator('.loading').waitFor({ state: 'detached' });
        await settled(page);
        const where = `${route} at ${screen.width}×${screen.height}`;
        await page.screenshot({ path: shotPath(`backoffice${route.replace(/\W+/g, '-')}-${screen.width}x${screen.height}`) });
        const wide = await page.evaluate(() => {
          const m = document.querySelector('.main');
          return { sw: m.scrollWidth, cw: m.clientWidth };
        });
        assert.ok(wide.sw <= wide.cw + 1, `${where}: the page scrolls sideways ${JSON.stringify(wide)}`);
        const view = { x: 0, y: 0, width: screen.width, height: screen.height };
        const head = await boxes(page, CONTROLS, '.page-head');
        for (const c of head) assert.ok(inside(c, view), `${where}: ${c.name} leaves the window`);
        const controls = await boxes(page, CONTROLS, '.page');
        for (let i = 0; i < controls.length; i++)
          for (let j = i + 1; j < controls.length; j++)
            if (!inside(controls[i], controls[j], 0) && !inside(controls[j], controls[i], 0))
              assert.ok(!overlaps(controls[i], controls[j], 1), `${where}: ${controls[i].name} covers ${controls[j].name}`);
      }
    }
    await page.setViewportSize({ width: 1366, height: 768 });
  });

  step('a cashier starts and counts their own shift without seeing the expected cash', async () => {
    await signIn(CASHIER);
    await open('/cash');
    await page.getByRole('heading', { name: 'My shift' }).waitFor();
    await page.getByText('You do not have a shift open').waitFor();
    await page.getByLabel('Cash in the drawer (GH¢)').fill('400');
    await page.getByRole('button', { name: 'Start shift' }).click();
    await page.getByText('Shift started.').waitFor();
    await page.getByRole('heading', { name: 'Your shift, Kofi' }).waitFor();
    assert.equal(await page.getByText('Cash expected').count(), 0);
    assert.equal(await page.getByLabel('Period').count(), 0, 'no cash-up list for a cashier');

    await page.getByRole('button', { name: 'Count cash and close shift' }).click();
    const dialog = page.getByRole('dialog', { name: 'Count the cash in the drawer' });
    await dialog.getByLabel('Number of GH¢ 200').fill('2');
    await dialog.getByLabel('Number of 50p').fill('3');
    await dialog.getByRole('button', { name: 'Close shift with GH¢ 401.50' }).click();
    const done = page.getByRole('dialog', { name: 'Shift closed' });
    await done.getByText(`There is ${cedis(150)} more than expected.`).waitFor();
    assert.equal(await statementValue(done, 'Cash that should be in the drawer'), cedis(40000));
    assert.equal(await statementValue(done, 'Difference'), `Over ${cedis(150)}`);
    await done.getByRole('button', { name: 'Done' }).click();
    await page.getByText('You do not have a shift open').waitFor();
  });

  step('a cashier records a pay-out: today, from the drawer', async () => {
    await cashier.post('/shifts', { opening_float: 5000 });
    await signIn(CASHIER);
    await open('/expenses');
    await page.getByRole('heading', { name: 'Money paid out' }).waitFor();
    assert.equal(await page.getByLabel('Date').count(), 0);
    assert.equal(await page.getByLabel('Paid with').count(), 0);
    assert.equal(await page.getByLabel('Period').count(), 0);
    await page.getByLabel('What for?').selectOption('Food');
    await page.getByLabel('Details (optional)').fill('Water sachets');
    await page.getByLabel('Amount (GH¢)').fill('3');
    await page.getByRole('button', { name: 'Save expense' }).click();
    await page.getByText('GH¢ 3.00 for Food recorded.').waitFor();
    await page.locator('.table td', { hasText: 'Water sachets' }).waitFor();
    const list = (await admin.get('/expenses')).expenses;
    const mine = list.find((e) => e.description === 'Water sachets');
    assert.equal(mine.method, 'drawer');
    assert.equal(mine.amount, 300);
  });
});
