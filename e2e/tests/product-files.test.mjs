// Product files end to end: importing a CSV through the preview, and exporting
// a list and reading the saved file back.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import Papa from '../../web/node_modules/papaparse/papaparse.js';
import { launchBrowser, startServer, stepper, WAIT } from '../lib/harness.mjs';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };

let server;
let browser;
let page;
let cookie = '';
let home;
const step = stepper(it, () => page, 'files-failed-');

async function api(method, path, body) {
  const res = await fetch(`${server.base}/api${path}`, {
    method,
    headers: { 'X-Zemora': '1', 'Content-Type': 'application/json', Cookie: cookie },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const set = res.headers.getSetCookie?.() ?? [];
  if (set.length) cookie = set.map((c) => c.split(';')[0]).join('; ');
  const text = await res.text();
  assert.ok(res.ok, `${method} ${path} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

const dialog = () => page.getByRole('dialog');
const toast = (text) => page.locator('.toast', { hasText: text });

describe('product files against the shop program', () => {
  before(async () => {
    // The program saves exports in the user's Documents: a home of the test's own.
    home = mkdtempSync(path.join(os.tmpdir(), 'zemora-e2e-home-'));
    const real = { HOME: process.env.HOME, XDG_CONFIG_HOME: process.env.XDG_CONFIG_HOME };
    Object.assign(process.env, { HOME: home, XDG_CONFIG_HOME: path.join(home, '.config') });
    try {
      server = await startServer();
    } finally {
      for (const [k, v] of Object.entries(real)) {
        if (v === undefined) delete process.env[k];
        else process.env[k] = v;
      }
    }
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    await api('POST', '/setup', { ...ADMIN, shop: { shop_name: 'Mensah Provisions' } });
    await api('POST', '/login', { username: ADMIN.username, password: ADMIN.password });
    await api('POST', '/products', { name: 'Key soap', barcode: '7001', cost_price: 800, sell_price: 1000, stock: 20, reorder_level: 3 });
    const res = await page.request.post(`${server.base}/api/login`, { headers: { 'X-Zemora': '1' }, data: { username: ADMIN.username, password: ADMIN.password } });
    assert.equal(res.status(), 200);
    await page.goto(`${server.base}/#/products`);
    await page.locator('.product-table').waitFor();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  step('a spreadsheet file is refused with a way out', async () => {
    await page.getByRole('button', { name: 'Import from Excel' }).click();
    await dialog().getByLabel('Choose a file').setInputFiles({ name: 'List.XLSX', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
    await dialog().getByText('Open the file in Excel, choose File › Save As › CSV, then pick the CSV file here.').waitFor();
  });

  step('a semicolon file with a bad row: the preview and the answers', async () => {
    const csv = ['Item;Barcode;Price;Qty', 'Key soap;7001;12,50;30', 'Omo small;7002;1.234,50;5', 'Bad row;7009;-5;1', ';7003;3;1', 'Gino tin;;"7";4', ''].join('\r\n');
    await dialog().getByLabel('Choose a file').setInputFiles({ name: 'list.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
    const rows = dialog().locator('.import-preview tbody tr');
    await rows.first().waitFor();
    const cells = await rows.evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    // Name, Barcode, Category, Unit, Cost price, Selling price, Stock, Low-stock level
    assert.deepEqual(cells, [
      ['Key soap', '7001', '—', '—', '—', '12.50', '30', '—'],
      ['Bad row', '7009', '—', '—', '—', '-5.00', '1', '—'],
      ['Gino tin', '—', '—', '—', '—', '7.00', '4', '—'],
    ]);
    // A price that does not read is its row's problem, not a price left out.
    await dialog().getByText('Row 3 (Omo small): selling price “1.234,50” is not a number').waitFor();
    await dialog().getByRole('button', { name: 'Import 3 products' }).click();
    await dialog().getByText('1 new products added, 1 updated, 2 skipped.').waitFor();
    await dialog().getByRole('alert').getByText(/Bad row\): negative price skipped/).waitFor();
    await dialog().getByRole('alert').getByText(/Omo small\): selling price/).waitFor();
    await toast('1 added, 1 updated.').waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    const list = await api('GET', '/products');
    const soap = list.find((p) => p.name === 'Key soap');
    assert.equal(soap.sell_price, 1250);
    assert.equal(soap.stock, 20, 'existing stock stays without the option');
    assert.equal(list.find((p) => p.name === 'Omo small'), undefined);
    assert.equal(list.find((p) => p.name === 'Gino tin').stock, 4);
    await page.locator('.product-table .name-wrap', { hasText: 'Gino tin' }).waitFor();
  });

  step('the product list exported reads back as shown', async () => {
    const answer = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/export');
    await page.getByRole('button', { name: 'Export' }).click();
    const res = await (await answer).json();
    assert.ok(res.path.startsWith(home), `${res.path} is in the test's home`);
    await toast(`Saved ${res.name} in Documents › Zemora POS Exports`).waitFor();
    const parsed = Papa.parse(readFileSync(res.path, 'utf8').replace(/^\uFEFF/, ''), { skipEmptyLines: true }).data;
    assert.deepEqual(parsed[0], ['Name', 'Barcode', 'Category', 'Unit', 'Cost price', 'Selling price', 'Stock', 'Low-stock level']);
    const shown = await page.locator('.product-table .name-wrap').allInnerTexts();
    assert.deepEqual(
      parsed.slice(1).map((r) => r[0]),
      shown,
    );
    const soap = parsed.find((r) => r[0] === 'Key soap');
    assert.deepEqual(soap.slice(1), ['7001', '', 'pc', '8.00', '12.50', '20', '3']);
  });
});
