// A shop with a day of trade behind it, made through the program's own API:
// enough products, sales, customers and movements that every list is longer
// than a screen, a product with a very long name, staff with and without
// cash-ups, and a stock count in progress.
import assert from 'node:assert/strict';
import { apiClient, launchBrowser, shotPath, startServer } from './harness.mjs';

export const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
export const CASHIER = { full_name: 'Kofi Mensah', username: 'kofi', password: '2468' };
// A name with no space to break at for a long way: the worst case for any head.
export const LONG_NAME = 'Peak Full Cream Evaporated Milk Tin 410g Family-Size-Value-Pack-Promotion-Edition';
export const HELPER = { full_name: 'Abena Akosua Serwaa-Boakye', username: 'abena', password: '1357' };

const PLAIN = 22;

export async function seedShop(base) {
  const admin = apiClient(base);
  await admin.post('/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina, near the market' } });
  await admin.post('/login', { username: ADMIN.username, password: ADMIN.password });
  await admin.post('/users', { ...CASHIER, role: 'sales' });
  await admin.post('/users', { ...HELPER, role: 'sales' });
  const ids = {};
  ids.malta = (
    await admin.post('/products', {
      name: 'Malta Guinness',
      barcode: '6001',
      unit: 'bottle',
      category_name: 'Drinks',
      cost_price: 400,
      sell_price: 500,
      stock: 100,
      reorder_level: 30,
      packs: [{ id: 0, name: 'Crate', qty: 24, sell_price: 11000, barcode: '6002' }],
    })
  ).id;
  ids.long = (await admin.post('/products', { name: LONG_NAME, barcode: '9001', category_name: 'Groceries', cost_price: 900, sell_price: 1200, stock: 40, reorder_level: 5 })).id;
  // running low: the frame warns of it when it starts
  ids.sugar = (await admin.post('/products', { name: 'Sugar cubes', barcode: '6003', category_name: 'Groceries', cost_price: 900, sell_price: 1200, stock: 2, reorder_level: 5 })).id;
  ids.plain = [];
  for (let i = 0; i < PLAIN; i++) {
    const name = `Item ${String(i + 1).padStart(2, '0')} of the shelf`;
    const p = await admin.post('/products', { name, barcode: `70${i}`, category_name: i % 2 ? 'Drinks' : 'Groceries', cost_price: 100, sell_price: 250, stock: 30, reorder_level: 3 });
    ids.plain.push(p.id);
  }

  const cashier = apiClient(base);
  await cashier.post('/login', { username: CASHIER.username, password: CASHIER.password });
  const shift = await cashier.post('/shifts', { opening_float: 10000 });
  ids.sales = [];
  for (let i = 0; i < 12; i++) {
    const sale = await cashier.post('/sales', { items: [{ product_id: ids.plain[i], pack_id: 0, qty: 1 }], cash_given: 250, expected_total: 250 });
    ids.sales.push(sale.sale_id);
  }
  await admin.post(`/sales/${ids.sales[0]}/void`, { reason: 'Wrong item' });
  // 12 sales of 2.50, one of them cancelled with its cash given back: 127.50
  // should be in the drawer; 25.00 short.
  await cashier.post(`/shifts/${shift.id}/close`, { counted_cash: 10250, note: '' });
  // and the next shift under way
  await cashier.post('/shifts', { opening_float: 5000 });

  ids.customers = [];
  for (let i = 0; i < 12; i++) ids.customers.push((await admin.post('/customers', { name: `Customer ${String(i + 1).padStart(2, '0')} Boateng`, phone: `024400000${i % 10}` })).id);
  const crate = (await admin.get(`/products/${ids.malta}`)).product.packs[0].id;
  await admin.post('/stock/deliveries', {
    supplier: 'Kasapreko depot',
    invoice_no: 'W-118',
    note: '',
    cost_mode: 'average',
    items: [{ product_id: ids.malta, pack_id: crate, qty: 2, unit_cost: 9600 }],
  });
  ids.count = (await admin.post('/stock/counts', { title: 'Stock count for the month', category_id: 0 })).id;
  assert.ok(ids.count > 0);
  return { admin, cashier, ids };
}

// The program on a seeded shop and a Chromium page signed in as the owner;
// `close` stops both. The program is a copy built without an online service
// address (an empty ZEMORA_ONLINE_URL leaves it to the build, which has none),
// so the screens show what such a copy shows.
export async function openSeededShop(size = { width: 1366, height: 768 }) {
  const server = await startServer({ env: { ZEMORA_ONLINE_URL: '' } });
  const shop = await seedShop(server.base);
  const browser = await launchBrowser();
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.setDefaultTimeout(15000);
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  await page.setViewportSize(size);
  await signInPage(page, server.base);
  const close = async () => {
    await browser.close();
    await server.stop();
  };
  return { server, shop, page, close };
}

// Checks that stand alone (one failing does not skip the next); a failing
// one leaves a picture named after it.
export function standalone(it, getPage, prefix) {
  return function check(name, fn) {
    it(name, async () => {
      try {
        await fn();
      } catch (e) {
        await getPage()
          ?.screenshot({ path: shotPath(`${prefix}${name.replace(/\W+/g, '-')}`) })
          .catch(() => undefined);
        throw e;
      }
    });
  };
}

// Signs the browser in as `who` and opens the client.
export async function signInPage(page, base, who = ADMIN) {
  await page.request.post(`${base}/api/logout`, { headers: { 'X-Zemora': '1' } }).catch(() => undefined);
  const res = await page.request.post(`${base}/api/login`, { headers: { 'X-Zemora': '1' }, data: { username: who.username, password: who.password } });
  assert.equal(res.status(), 200);
}

// Opens a route and waits until its page has drawn and loaded.
export async function openRoute(page, base, route) {
  const target = `${base}/#${route}`;
  if (page.url() === target) await page.reload();
  else await page.goto(target);
  await page.locator('.page-title').first().waitFor();
  await page.locator('.loading').first().waitFor({ state: 'detached' });
}
