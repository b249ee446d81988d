// The back-office screens end to end: receiving, adjusting, counting and
// cancelling sales in Chromium, with the program's records checked after each.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { apiClient, clearOfMidnight, launchBrowser, shotPath, startServer, stepper, WAIT } from '../lib/harness.mjs';
import { boxes, inside, overlaps, SCREENS, settled } from '../lib/layout.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };

let server;
let browser;
let page;
let admin;
const ids = {};
const step = stepper(it, () => page, 'backoffice-failed-');

const dialog = () => page.getByRole('dialog');
const toast = (text) => page.locator('.toast', { hasText: text });
const product = async (id) => (await admin.get(`/products/${id}`)).product;

async function go(route) {
  await page.evaluate((r) => {
    window.location.hash = r;
  }, route);
}

async function expectFocus(locator) {
  await page.waitForFunction((el) => document.activeElement === el, await locator.elementHandle());
}

async function sell(productId, qty, price) {
  const total = qty * price;
  const res = await admin.post('/sales', { items: [{ product_id: productId, pack_id: 0, qty }], cash_given: total, expected_total: total });
  return res.sale_id;
}

describe('the back-office screens against the shop program', () => {
  before(async () => {
    // The sales list and the stock history show today's.
    await clearOfMidnight();
    server = await startServer();
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));

    admin = apiClient(server.base);
    await admin.post('/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina' } });
    await admin.post('/login', { username: ADMIN.username, password: ADMIN.password });
    await admin.post('/shifts', { opening_float: 10000 });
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
    ids.milo = (await admin.post('/products', { name: 'Milo 3 in 1 strip', barcode: '6003', cost_price: 250, sell_price: 350, stock: 40, reorder_level: 5 })).id;
    ids.sugar = (await admin.post('/products', { name: 'Sugar cubes', cost_price: 900, sell_price: 1200, stock: 8, reorder_level: 7 })).id;

    const res = await page.request.post(`${server.base}/api/login`, { headers: { 'X-Zemora': '1' }, data: { username: ADMIN.username, password: ADMIN.password } });
    assert.equal(res.status(), 200);
    await page.goto(`${server.base}/#/stock/receive`);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  step('a delivery received in crates raises the stock and sets the cost', async () => {
    const picker = page.getByLabel('Find a product or scan its barcode');
    await expectFocus(picker);
    await picker.fill('malta');
    await page.locator('.picker-item', { hasText: 'Malta Guinness' }).waitFor();
    await picker.press('Enter');
    await expectFocus(picker);
    // the same product again adds one to its line
    await picker.fill('6002');
    await picker.press('Enter');
    const qty = page.getByLabel('Quantity of Malta Guinness');
    assert.equal(await qty.inputValue(), '2');
    assert.equal(await page.getByLabel('Size of Malta Guinness').locator('option:checked').innerText(), 'Crate (24)');
    // the cost of a crate starts at 24 bottles at the stored cost
    const cost = page.getByLabel('Cost of Malta Guinness');
    assert.equal(await cost.inputValue(), '96.00');
    await cost.fill('120');
    await page.getByRole('radio', { name: 'This delivery’s price' }).click();
    await page.getByLabel('Supplier').fill('Kasapreko depot');
    await page.getByRole('button', { name: 'Save delivery' }).click();
    await toast('Delivery saved: 48 pieces added to stock.').waitFor();
    await page.getByText('Add the items that arrived').waitFor();
    const malta = await product(ids.malta);
    assert.equal(malta.stock, 148);
    assert.equal(malta.cost_price, 500);
    await page.locator('.panel', { hasText: 'Deliveries in the last 30 days' }).getByText('Kasapreko depot').waitFor();
  });

  step('an emptied quantity blocks saving a delivery', async () => {
    const picker = page.getByLabel('Find a product or scan its barcode');
    await picker.fill('sugar');
    await picker.press('Enter');
    await page.getByLabel('Quantity of Sugar cubes').fill('');
    await page.getByRole('button', { name: 'Save delivery' }).click();
    await page.getByRole('alert').getByText('Every line needs a quantity of 1 or more.').waitFor();
    assert.equal((await product(ids.sugar)).stock, 8);
    await page.getByRole('button', { name: 'Remove Sugar cubes' }).click();
  });

  step('stock adjusted with a reason shows in the stock history', async () => {
    await page.getByRole('tab', { name: 'Adjust stock' }).click();
    const picker = page.getByLabel('Find a product or scan its barcode');
    await expectFocus(picker);
    await picker.fill('6003');
    await picker.press('Enter');
    await dialog().getByText('Adjust stock: Milo 3 in 1 strip').waitFor();
    await dialog().getByLabel('What happened?').selectOption('expired');
    await dialog().getByPlaceholder('0').fill('3');
    await dialog().getByLabel('Note (optional)').fill('Past the date on the box');
    await dialog().getByText('Stock now: 40. After: 37.').waitFor();
    await dialog().getByText('Value lost: GH¢ 7.50.').waitFor();
    await dialog().getByRole('button', { name: 'Remove 3' }).click();
    await toast('Milo 3 in 1 strip: -3. Now 37 in stock.').waitFor();
    // the dialog hands the focus back to the picker
    await expectFocus(picker);
    assert.equal((await product(ids.milo)).stock, 37);

    await page.getByRole('tab', { name: 'Stock history' }).click();
    await page.getByLabel('What happened').selectOption('adjust');
    await page.waitForFunction(() => document.querySelectorAll('tbody tr').length === 1);
    const row = page.locator('tr', { hasText: 'Milo 3 in 1 strip' });
    await row.getByText('Past the date on the box').waitFor();
    assert.match(await row.innerText(), /Adjusted/);
    assert.match(await row.innerText(), /(^|\s)-3(\s|$)/);
  });

  step('a count entered after a sale does not call the sold items missing', async () => {
    await go('/counts');
    await page.getByRole('button', { name: 'Start a stock count' }).click();
    await dialog().getByRole('button', { name: 'Start counting' }).click();
    await page.getByText('0 of 3 products counted.').waitFor();

    // a sale while the count runs
    ids.sale = await sell(ids.milo, 2, 350);
    assert.equal((await product(ids.milo)).stock, 35);

    const search = page.getByLabel('Find or scan the item you are holding');
    await search.fill('6003');
    await search.press('Enter');
    const box = page.getByLabel('Count of Milo 3 in 1 strip');
    await expectFocus(box);
    await box.fill('x');
    await box.press('Tab');
    await toast('Enter a number of 0 or more.').waitFor();
    await box.fill('34');
    await box.press('Enter');
    await page.getByText('1 of 3 products counted.').waitFor();
    const row = page.locator('tr', { hasText: 'Milo 3 in 1 strip' });
    assert.match(await row.innerText(), /(^|\s)-1(\s|$)/);

    await page.getByRole('button', { name: 'Finish count' }).click();
    await dialog().getByText('Stock for the 1 counted product will be set to what you counted. 2 products were not counted and will not change.', { exact: false }).waitFor();
    await dialog().getByRole('button', { name: 'Finish count' }).click();
    await dialog().getByText('Stock updated for 1 product.').waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    assert.equal((await product(ids.milo)).stock, 34);
    assert.equal((await product(ids.malta)).stock, 148);
  });

  step('a sale cancelled from the history puts its stock back', async () => {
    await go('/sales');
    const row = page.locator('.sales-table tbody tr').first();
    await row.click();
    const drawer = page.locator('.drawer');
    await drawer.getByText('Sold by').waitFor();
    await drawer.getByRole('button', { name: 'Cancel sale' }).click();
    const confirm = page.locator('.modal');
    await confirm.getByText(/Give the customer back GH¢ 7\.00 cash/).waitFor();
    const go_ = confirm.getByRole('button', { name: 'Cancel sale' });
    await confirm.getByLabel('Reason (required)').fill('  a ');
    assert.ok(await go_.isDisabled(), 'two letters and spaces are not a reason');
    await confirm.getByLabel('Reason (required)').fill('Customer returned the items');
    await go_.click();
    await toast(/Receipt \d+ cancelled\. Items are back in stock\./).waitFor();
    await drawer.getByText(/Cancelled by Ama Owusu/).waitFor();
    assert.equal((await product(ids.milo)).stock, 36);
    await page.keyboard.press('Escape');
    await page.locator('.drawer').waitFor({ state: 'detached' });
    await page.locator('.sale-void').getByText('Cancelled').waitFor();
  });

  step('the product list opens on running low from its address and filters by search', async () => {
    await go('/products?filter=low');
    await page.getByText('No product matches').waitFor();
    assert.equal(await page.getByRole('radio', { name: 'Running low' }).getAttribute('aria-checked'), 'true');
    await page.getByRole('radio', { name: 'All' }).click();
    assert.deepEqual(await page.locator('.product-table .name-wrap').allInnerTexts(), ['Malta Guinness', 'Milo 3 in 1 strip', 'Sugar cubes']);
    await page.getByLabel('Search name or scan barcode').fill('6002');
    assert.deepEqual(await page.locator('.product-table .name-wrap').allInnerTexts(), ['Malta Guinness']);
    await page.getByLabel('Search name or scan barcode').fill('');
  });

  step('a product added with a pack size by the form', async () => {
    await page.getByRole('button', { name: 'Add product' }).click();
    await dialog().getByLabel('Product name').fill('Voltic water 500ml');
    await dialog().getByLabel('Selling price (GH¢)').fill('2');
    await dialog().getByRole('button', { name: 'Add a pack size' }).click();
    await dialog().getByLabel('Pieces in it').fill('24');
    await dialog().getByRole('button', { name: 'Add half pack (12)' }).waitFor();
    await dialog().getByLabel('Pack price').first().fill('40');
    await dialog().getByRole('button', { name: 'Add product' }).click();
    await toast('Voltic water 500ml added.').waitFor();
    const row = page.locator('.product-table tr', { hasText: 'Voltic water 500ml' });
    await row.waitFor();
    assert.match(await row.innerText(), /Pack 40\.00/);
  });

  step('the product drawer shows the stock history and changes a price', async () => {
    await page.locator('.product-table tr', { hasText: 'Milo 3 in 1 strip' }).click();
    const drawer = page.locator('.drawer');
    await drawer.getByText('Stock count').first().waitFor();
    await drawer.getByText('Past the date on the box').waitFor();
    await drawer.getByRole('button', { name: 'Change price' }).click();
    const price = dialog().getByLabel('Selling price (GH¢)');
    await expectFocus(price);
    await price.fill('4');
    await price.press('Enter');
    await toast('New price for Milo 3 in 1 strip: GH¢ 4.00').waitFor();
    assert.equal((await product(ids.milo)).sell_price, 400);
    await drawer.getByRole('tab', { name: 'Price changes' }).click();
    await drawer.getByText('3.50 → 4.00').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('.drawer').waitFor({ state: 'detached' });
  });

  for (const screen of SCREENS) {
    step(`the screens fit ${screen.width}x${screen.height}`, async () => {
      await page.setViewportSize(screen);
      for (const route of ['/products', '/sales', '/stock/receive', '/stock/history', '/counts']) {
        await go(route);
        await page.locator('.page-title').waitFor();
        await page.waitForLoadState('networkidle');
        await settled(page);
        const main = (await boxes(page, '.main'))[0];
        const heads = await boxes(page, '.page-head');
        assert.ok(heads.length === 1 && inside(heads[0], main), `${route}: the heading fits`);
        const controls = await boxes(page, '.filter-bar > *, .page-actions > *', '.main');
        for (const c of controls) assert.ok(inside(c, main), `${route}: ${c.name} is inside the window`);
        for (let i = 0; i < controls.length; i++)
          for (let j = i + 1; j < controls.length; j++) assert.ok(!overlaps(controls[i], controls[j]), `${route}: ${controls[i].name} and ${controls[j].name} overlap`);
        await page.screenshot({ path: shotPath(`backoffice${route.replace(/\//g, '-')}-${screen.width}`) });
      }
      await page.setViewportSize({ width: 1366, height: 768 });
    });
  }
});
