// The product import's column matching as the user sees it: every preview
// column names the file's column it is read from and can be changed; and a
// product list exported and imported back updates the same products.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { apiClient, launchBrowser, startServer, stepper } from '../lib/harness.mjs';
import { boxes, inside, lowContrast, SCREENS, settled } from '../lib/layout.mjs';
import { openSignedIn, setUpShop } from '../lib/shop-page.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const FIELDS = ['Name', 'Barcode', 'Category', 'Unit', 'Cost price', 'Selling price', 'Stock', 'Low-stock level'];

let server;
let browser;
let page;
let admin;
let home;
const step = stepper(it, () => page, 'import-columns-failed-');

const dialog = () => page.getByRole('dialog');
const columnFor = (field) => dialog().getByLabel(`Column for ${field}`);
const chosen = (field) => columnFor(field).evaluate((s) => s.selectedOptions[0].textContent);
const previewRows = () => dialog().locator('.import-preview tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));

async function chooseFile(name, text) {
  await dialog().getByLabel('Choose a file').setInputFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(text) });
  await dialog().locator('.import-preview').waitFor();
}

describe('matching the columns of an imported file', () => {
  before(async () => {
    // Exports go to the Documents of a home of the test's own.
    home = mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-home-'));
    server = await startServer({ env: { HOME: home, XDG_CONFIG_HOME: path.join(home, '.config') } });
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(15000);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    admin = apiClient(server.base);
    await setUpShop(admin, ADMIN);
    await admin.post('/products', { name: '-Promo pack', cost_price: 500, sell_price: 700, stock: 4 });
    await admin.post('/products', { name: '=Lucky dip', barcode: '+100', sell_price: 200, stock: 1 });
    await openSignedIn({ page, base: server.base, user: ADMIN, route: '/products', ready: '.product-table' });
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  step('the preview names the column each field comes from', async () => {
    await page.getByRole('button', { name: 'Import from Excel' }).click();
    await chooseFile('list.csv', 'Item Code,Item Name,Unit Price,Qty,Low-stock level,Note\r\nM1,Milo tin,12.00,3,2,x\r\n');
    const matched = [];
    for (const f of FIELDS) matched.push(await chosen(f));
    assert.deepEqual(matched, ['Item Name', 'Item Code', 'Not in file', 'Not in file', 'Not in file', 'Unit Price', 'Qty', 'Low-stock level']);
    await dialog().getByText('Not used: Note.').waitFor();
    assert.deepEqual(await previewRows(), [['Milo tin', 'M1', '—', '—', '—', '12.00', '3', '2']]);
  });

  step('the column choices fit both screens, take the keyboard and can be read', async () => {
    for (const screen of SCREENS) {
      await page.setViewportSize(screen);
      await settled(page);
      const [modal] = await boxes(page, '.modal');
      assert.ok(modal && inside(modal, { x: 0, y: 0, ...screen }), `the dialog fits ${screen.width} x ${screen.height}`);
      for (const f of FIELDS) {
        await columnFor(f).focus();
        assert.equal(await columnFor(f).evaluate((s) => s === document.activeElement), true, `${f} takes the focus`);
        const [box] = await boxes(page, `select[aria-label="Column for ${f}"]`, '.modal');
        assert.ok(box && inside(box, modal), `${f} shows inside the dialog at ${screen.width} x ${screen.height}`);
      }
      assert.deepEqual(await lowContrast(page, '.modal'), []);
    }
    await page.setViewportSize(SCREENS[0]);
  });

  step('changing a column moves it, and the import follows the change', async () => {
    await columnFor('Cost price').focus();
    await columnFor('Cost price').selectOption({ label: 'Unit Price' });
    assert.equal(await chosen('Selling price'), 'Not in file');
    assert.deepEqual(await previewRows(), [['Milo tin', 'M1', '—', '—', '12.00', '—', '3', '2']]);
    await dialog().getByRole('button', { name: 'Import 1 products' }).click();
    await dialog().getByText('1 new products added, 0 updated, 0 skipped.').waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    const milo = (await admin.get('/products')).find((p) => p.name === 'Milo tin');
    assert.equal(milo.barcode, 'M1');
    assert.equal(milo.cost_price, 1200);
    assert.equal(milo.sell_price, 0);
    assert.equal(milo.stock, 3);
    assert.equal(milo.reorder_level, 2);
  });

  step('a list exported and imported back updates the same products', async () => {
    const answer = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/export');
    await page.getByRole('button', { name: 'Export' }).click();
    const saved = await (await answer).json();
    const text = readFileSync(saved.path, 'utf8');
    assert.match(text, /\r\n'-Promo pack,/, 'the export guards the formula sign');
    await page.getByRole('button', { name: 'Import from Excel' }).click();
    await chooseFile(saved.name, text);
    const names = (await previewRows()).map((r) => r[0]);
    assert.deepEqual(names.sort(), ['-Promo pack', '=Lucky dip', 'Milo tin']);
    await dialog().getByRole('button', { name: 'Import 3 products' }).click();
    await dialog().getByText('0 new products added, 3 updated, 0 skipped.').waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    const list = await admin.get('/products');
    assert.deepEqual(list.map((p) => p.name).sort(), ['-Promo pack', '=Lucky dip', 'Milo tin']);
    const promo = list.find((p) => p.name === '-Promo pack');
    assert.equal(promo.sell_price, 700);
    assert.equal(promo.stock, 4);
    assert.equal(list.find((p) => p.name === '=Lucky dip').barcode, '+100');
  });
});
