// Browser benchmark of the product list with a big catalogue: seeds 20,000
// products through the API, then measures inside the page the time from
// opening the list to its first painted rows, and from a keystroke in its
// search box to the first paint of the filtered list. Prints each figure
// beside its goal.
//
//   node bench/product-list.mjs           (needs build/zemora-pos, web/dist and e2e's npm ci)
//
// ZEMORA_BIN, ZEMORA_WEB and CHROMIUM work as for the e2e tests; PRODUCTS
// changes the catalogue size.
import { launchBrowser, startServer } from '../e2e/lib/harness.mjs';

const PRODUCTS = Number(process.env.PRODUCTS || 20000);
const OPEN_SAMPLES = 20;
const KEY_SAMPLES = 120;
// A keystroke within one frame; the list open within a blink.
const KEY_GOAL_MS = 16;
const OPEN_GOAL_MS = 150;

const WORDS = ['rice', 'milo', 'sugar', 'soap', 'oil', 'tomato', 'sardine', 'malt', 'tea', 'bread', 'salt', 'omo', 'peak', 'gino', 'biscuit', 'water', 'juice', 'beans', 'gari'];
const SIZES = ['100g', '400g', '1kg', '5kg', '500ml', '1L', 'sachet', 'tin', 'strip'];

function productReq(i) {
  const w = (k) => WORDS[(i * k + k) % WORDS.length];
  const p = {
    name: `${w(7)} ${w(13)} ${SIZES[i % SIZES.length]} ${i}`.replace(/^./, (c) => c.toUpperCase()),
    barcode: String(600100000000 + i),
    category_name: `Shelf ${i % 12}`,
    unit: 'pc',
    cost_price: 100 + (i % 900),
    sell_price: 150 + (i % 1200),
    stock: i % 50,
    reorder_level: 10,
  };
  if (i % 3 === 0) p.packs = [{ id: 0, name: 'Carton', qty: 24, sell_price: 24 * p.sell_price - 100, barcode: String(700100000000 + i) }];
  return p;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

async function main() {
  const server = await startServer();
  let browser;
  try {
    let cookie = '';
    const api = async (method, path, body) => {
      const res = await fetch(`${server.base}/api${path}`, {
        method,
        headers: { 'X-Zemora': '1', 'Content-Type': 'application/json', Cookie: cookie },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const set = res.headers.getSetCookie?.() ?? [];
      if (set.length) cookie = set.map((c) => c.split(';')[0]).join('; ');
      if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${await res.text()}`);
      return res.json();
    };
    await api('POST', '/setup', { full_name: 'Bench Admin', username: 'bench', password: 'bench123', shop: { shop_name: 'Bench shop' } });
    const t0 = Date.now();
    let next = 0;
    const worker = async () => {
      while (next < PRODUCTS) await api('POST', '/products', productReq(next++));
    };
    await Promise.all(Array.from({ length: 8 }, worker));
    console.log(`seeded ${PRODUCTS} products through the API in ${((Date.now() - t0) / 1000).toFixed(1)} s`);

    browser = await launchBrowser();
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    const [name, value] = cookie.split(';')[0].split('=');
    await browser.context.addCookies([{ name, value, url: server.base }]);
    // A light page to come from: the stock counts.
    const away = async () => {
      await page.evaluate(() => (window.location.hash = '#/counts'));
      await page.getByText('No stock counts yet').waitFor();
    };
    await page.goto(`${server.base}/#/counts`);
    await page.getByText('No stock counts yet').waitFor({ timeout: 30000 });

    // Resolves with the time from `t0` to the frame after the list shows `want` rows first.
    await page.evaluate(() => {
      window.__painted = (t0, test) =>
        new Promise((resolve, reject) => {
          const check = () => {
            if (!test()) return false;
            obs.disconnect();
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
            return true;
          };
          const obs = new MutationObserver(check);
          obs.observe(document.body, { childList: true, subtree: true, characterData: true });
          if (!check()) setTimeout(() => reject(new Error('the list never showed')), 60000);
        });
    });

    const openTimes = [];
    for (let n = 0; n < OPEN_SAMPLES; n++) {
      const t = await page.evaluate(() => {
        const t0 = performance.now();
        window.location.hash = '#/products';
        return window.__painted(t0, () => document.querySelectorAll('.product-table tbody tr').length > 0);
      });
      openTimes.push(t);
      await away();
    }

    await page.evaluate(() => (window.location.hash = '#/products'));
    const search = page.getByLabel('Search name or scan barcode');
    await search.waitFor();
    await page.locator('.product-table tbody tr').first().waitFor();

    // A keystroke's time: keydown to the frame painted after the list has
    // drawn its answer. The window hears "input" after the page's own handler,
    // which draws the filtered list before it returns.
    const timedKey = async (key) => {
      await page.evaluate(() => {
        window.__armed = false;
        window.__keyTime = new Promise((resolve) => {
          let t0 = 0;
          window.addEventListener('keydown', () => (t0 = performance.now()), { once: true, capture: true });
          window.addEventListener(
            'input',
            () => {
              // Drawn: the page's handler has put the filtered rows in place.
              // Painted: the next frame is out, which at 60 frames a second
              // adds a wait of up to 16.7 ms whatever the page does.
              const drawn = performance.now() - t0;
              requestAnimationFrame(() => setTimeout(() => resolve({ drawn, painted: performance.now() - t0 }), 0));
            },
            { once: true },
          );
          // A key that changed nothing gives no time rather than a hang.
          setTimeout(() => resolve(null), 5000);
        });
        window.__armed = true;
      });
      await page.waitForFunction(() => window.__armed);
      await page.keyboard.press(key);
      return page.evaluate(() => window.__keyTime);
    };

    const queries = ['rice', 'milo tin', 'sugar 1kg', 'tomato', 'peak', 'gari 5kg', 'juice', '6001000', 'shelf'];
    const keyTimes = [];
    const drawnTimes = [];
    // Most keystrokes change the list; a few rounds more than needed is the
    // most it may take.
    for (let round = 0; keyTimes.length < KEY_SAMPLES; round++) {
      if (round === 10) throw new Error(`only ${keyTimes.length} of ${KEY_SAMPLES} keystrokes changed the list`);
      for (const q of queries) {
        await search.fill('');
        for (const ch of q) {
          const t = await timedKey(ch === ' ' ? 'Space' : ch);
          if (t !== null) {
            keyTimes.push(t.painted);
            drawnTimes.push(t.drawn);
          }
          if (keyTimes.length >= KEY_SAMPLES) break;
        }
        if (keyTimes.length >= KEY_SAMPLES) break;
      }
    }

    const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, p90 ${pct(xs, 0.9).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms (${xs.length} samples)`;
    console.log(`open the list -> first rows painted: ${fmt(openTimes)} (goal: p90 under ${OPEN_GOAL_MS} ms)`);
    console.log(`keystroke -> filtered list painted: ${fmt(keyTimes)} (goal: p90 under ${KEY_GOAL_MS} ms)`);
    console.log(`keystroke -> filtered list drawn, before its frame: ${fmt(drawnTimes)} (no goal)`);
    const missed = [pct(openTimes, 0.9) >= OPEN_GOAL_MS && 'opening p90', pct(keyTimes, 0.9) >= KEY_GOAL_MS && 'keystroke p90'].filter(Boolean);
    console.log(missed.length ? `GOAL MISSED: ${missed.join(', ')}` : 'every goal met');
  } finally {
    await browser?.close();
    await server.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
