// The back office at the window sizes shops use, on a shop with a day of
// trade: the whole rail shows, lists show eight rows or more, nothing that
// belongs on one line wraps, a very long name never pushes a drawer's buttons
// out, and notices shown over a drawer or dialog cover none of it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { shotPath } from '../lib/harness.mjs';
import { boxes, boxesAtOnce, inside, overlaps, SCREENS, settled } from '../lib/layout.mjs';
import { wholeRows, textLines } from '../lib/rows.mjs';
import { CASHIER, HELPER, LONG_NAME, openRoute, openSeededShop, standalone } from '../lib/trade-day.mjs';

let server;
let page;
let shop;
let close;
const step = standalone(it, () => page, 'layout-failed-');
const label = ({ width, height }) => `${width}×${height}`;
const view = (s) => ({ x: 0, y: 0, width: s.width, height: s.height });
const open = (route) => openRoute(page, server.base, route);

const RAIL = ['Sell', 'Overview', 'Sales', 'Products', 'Stock', 'Stock count', 'Customers', 'Expenses', 'Cash-ups', 'Reports', 'Activity', 'Staff', 'Settings'];

// The lists of the back office, each with a table of more than eight rows in
// the seeded shop.
const LISTS = () => [
  ['/products', '.product-table'],
  [`/counts/${shop.ids.count}`, '.count-table'],
  ['/sales', '.table'],
  ['/customers', '.table'],
  ['/stock/history', '.table'],
  ['/activity', '.activity-table'],
  ['/reports/products', '.table'],
  ['/reports/stock', '.table'],
];

describe('the back office at the sizes shops use', () => {
  before(async () => {
    ({ server, shop, page, close } = await openSeededShop());
  });

  after(async () => {
    await close?.();
  });

  for (const screen of SCREENS) {
    step(`every rail entry shows without scrolling the rail at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open('/products');
      await settled(page);
      const where = label(screen);
      const entries = await boxes(page, '.rail-items .rail-item', '.rail');
      const names = await page.locator('.rail-items .rail-label').allInnerTexts();
      assert.deepEqual(names, RAIL, `${where}: the rail lists`);
      assert.equal(entries.length, RAIL.length, `${where}: some rail entries do not show at all`);
      const [foot] = await boxes(page, '.rail-foot', '.rail');
      for (const [i, e] of entries.entries()) {
        const full = await page.locator('.rail-items .rail-item').nth(i).boundingBox();
        assert.ok(inside(full, view(screen)), `${where}: ${e.name} is below the fold ${JSON.stringify(full)}`);
        assert.ok(!overlaps(full, foot), `${where}: ${e.name} lies under the rail's foot`);
        assert.ok(Math.abs(full.height - e.height) < 1, `${where}: ${e.name} is cut off by the rail`);
      }
      const scroll = await page.evaluate(() => {
        const r = document.querySelector('.rail-items');
        return { sh: r.scrollHeight, ch: r.clientHeight };
      });
      assert.ok(scroll.sh <= scroll.ch, `${where}: the rail scrolls ${JSON.stringify(scroll)}`);
      for (const name of ['Alerts', 'Account menu']) {
        const b = await page.getByRole('button', { name }).boundingBox();
        assert.ok(inside(b, view(screen)), `${where}: ${name} leaves the window`);
      }
    });

    step(`lists show eight rows or more at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      // measured with no notice showing (a notice takes room under the page for a while)
      await page.route('**/api/alerts', (route) => route.fulfill({ json: { low_count: 0, low_stock: [], open_count: 1 } }));
      try {
        await listsShowRows(screen);
      } finally {
        await page.unroute('**/api/alerts');
      }
    });

    step(`a product row's buttons sit on one line at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open('/products');
      await page.locator('.product-table tbody tr').nth(8).waitFor();
      const rowButtons = await page.evaluate(() =>
        [...document.querySelectorAll('.product-table tbody tr')].slice(0, 8).map((tr) => {
          const bs = [...tr.querySelectorAll('td:last-child button')].map((b) => b.getBoundingClientRect());
          // on one line: every button reaches across the same height
          return { n: bs.length, oneLine: Math.max(...bs.map((b) => b.top)) < Math.min(...bs.map((b) => b.bottom)) };
        }),
      );
      for (const r of rowButtons) {
        assert.equal(r.n, 3, 'Price, Stock and Edit on every row');
        assert.ok(r.oneLine, `${label(screen)}: a row's buttons sit on more than one line`);
      }
    });

    step(`the count sheet's tiles share one low row at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open(`/counts/${shop.ids.count}`);
      await page.locator('.count-table tbody tr').first().waitFor();
      await settled(page);
      const tiles = await boxes(page, '.tile', '.page');
      assert.equal(tiles.length, 3);
      assert.ok(tiles.every((t) => Math.abs(t.y - tiles[0].y) < 1), `${label(screen)}: the tiles wrap ${JSON.stringify(tiles)}`);
    });

    step(`the staff report keeps names and figures on one line at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open('/reports/staff');
      const row = page.locator('.table tbody tr', { hasText: CASHIER.full_name });
      await row.waitFor();
      await settled(page);
      const cells = await textLines(page, '.table tbody td');
      for (const c of cells) assert.equal(c.lines, 1, `${label(screen)}: “${c.text}” runs over ${c.lines} lines`);
      assert.ok(cells.some((c) => c.text === HELPER.full_name), 'the long name is measured');
      assert.ok(cells.some((c) => /^1 \(GH¢ 2\.50\)$/.test(c.text)), `the cancelled sale is measured: ${cells.map((c) => c.text).join(' | ')}`);
      assert.ok(cells.some((c) => c.text === 'Short GH¢ 25.00'), 'the shortage is measured');
      const wide = await page.evaluate(() => [...document.querySelectorAll('.table-wrap')].map((w) => w.scrollWidth - w.clientWidth));
      assert.ok(wide.every((d) => d <= 1), `${label(screen)}: the report scrolls sideways ${wide}`);
    });

    step(`a very long product name leaves the drawer's buttons in place at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open(`/products/${shop.ids.long}`);
      const drawer = page.locator('.drawer');
      await drawer.getByRole('button', { name: 'Sell in pieces too' }).waitFor();
      await settled(page);
      const d = await drawer.boundingBox();
      const head = await drawer.locator('.drawer-head').boundingBox();
      const title = drawer.locator('.drawer-title');
      const t = await title.boundingBox();
      assert.ok(inside(d, view(screen)), `${label(screen)}: the drawer leaves the window`);
      for (const b of await boxes(page, 'button', '.drawer-head')) {
        assert.ok(inside(b, d) && inside(b, head), `${label(screen)}: ${b.name} ${JSON.stringify(b)} sticks out of the drawer ${JSON.stringify(d)}`);
        assert.ok(!overlaps(b, t), `${label(screen)}: ${b.name} covers the title`);
      }
      assert.ok(t.width >= 240, `${label(screen)}: the title is squeezed to ${t.width} px`);
      assert.ok(head.height <= 130, `${label(screen)}: the head grows to ${head.height} px`);
      assert.equal(await title.getAttribute('title'), LONG_NAME, 'the whole name in the tooltip');
      await page.keyboard.press('Escape');
      await drawer.waitFor({ state: 'detached' });
    });

    step(`boxes meant to be narrow stay narrow at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open('/activity');
      const what = await page.getByLabel('What', { exact: true }).boundingBox();
      assert.ok(what.width < 400, `${label(screen)}: the Activity filter is ${what.width} px wide`);
      await open('/reports/day');
      const day = await page.getByLabel('Day', { exact: true }).boundingBox();
      assert.ok(day.width < 400, `${label(screen)}: the day box is ${day.width} px wide`);
    });

    step(`a date box's calendar opens whole inside the window at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      await open('/reports/staff');
      // the last box of the heading, at the window's right edge
      await page.getByRole('button', { name: 'To: choose on a calendar' }).click();
      await page.getByRole('grid').waitFor();
      await settled(page);
      const cal = await page.locator('.calendar').boundingBox();
      assert.ok(inside(cal, view(screen)), `${label(screen)}: the calendar ${JSON.stringify(cal)} leaves the window`);
      await page.keyboard.press('Escape');
      await page.getByRole('grid').waitFor({ state: 'detached' });
    });

    step(`notices over a drawer and a dialog cover neither at ${label(screen)}`, async () => {
      await page.setViewportSize(screen);
      // The alerts' first answer, which brings a notice, is held back until
      // a drawer and a dialog over it are open.
      let release;
      const held = new Promise((r) => (release = r));
      await page.route('**/api/alerts', async (route) => {
        await held;
        await route.continue();
      });
      try {
        await open(`/products/${shop.ids.long}`);
        await page.reload(); // a new frame, which warns of low stock once
        await page.locator('.drawer').getByRole('button', { name: 'Adjust stock' }).click();
        const dialog = page.getByRole('dialog', { name: /^Adjust stock/ });
        await dialog.waitFor();
        await settled(page);
        release();
        await page.locator('.toast', { hasText: /running low/ }).waitFor();
        await assertNoticesClear(screen, 'a drawer and a dialog');
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
        await assertNoticesClear(screen, 'a drawer');
        await page.screenshot({ path: shotPath(`layout-notice-drawer-${label(screen)}`) });
        await page.keyboard.press('Escape');
      } finally {
        await page.unroute('**/api/alerts');
      }
    });
  }
});

async function listsShowRows(screen) {
  for (const [route, table] of LISTS()) {
    await open(route);
    await page.locator(`${table} tbody tr`).nth(8).waitFor();
    await settled(page);
    const { whole, rows } = await wholeRows(page, table);
    await page.screenshot({ path: shotPath(`layout${route.replace(/\W+/g, '-')}-${label(screen)}`) });
    assert.ok(whole >= 8, `${route} at ${label(screen)}: ${whole} of ${rows} rows show whole`);
    const wide = await page.evaluate(() => {
      const m = document.querySelector('.main');
      return { sw: m.scrollWidth, cw: m.clientWidth };
    });
    assert.ok(wide.sw <= wide.cw + 1, `${route} at ${label(screen)}: the page scrolls sideways`);
  }
}

// Every notice lies in the window's bottom left corner, over no open dialog
// or drawer.
async function assertNoticesClear(screen, what) {
  await settled(page);
  const [notices, layers] = await boxesAtOnce(page, [
    ['.toast', 'body'],
    ['.backdrop > [role="dialog"]', 'body'],
  ]);
  assert.ok(notices.length > 0, `${what}: a notice shows`);
  assert.ok(layers.length > 0, `${what}: still open`);
  for (const n of notices) {
    assert.ok(inside(n, view(screen)), `${what} at ${label(screen)}: a notice leaves the window`);
    assert.ok(n.x < screen.width / 2 && n.y + n.height > screen.height / 2, `${what} at ${label(screen)}: a notice is not at the bottom left ${JSON.stringify(n)}`);
    for (const l of layers) assert.ok(!overlaps(n, l), `${what} at ${label(screen)}: a notice ${JSON.stringify(n)} covers ${l.name} ${JSON.stringify(l)}`);
  }
}
