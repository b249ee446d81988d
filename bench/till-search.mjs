// Browser benchmark of the till with a big catalogue: seeds 20,000 products
// through the API, opens the till in Chromium and measures, inside the page,
// keystroke -> suggestions updated and scanned code + Enter -> line on the
// bill. Prints each figure beside its goal.
//
//   node bench/till-search.mjs            (needs build/zemora-pos, web/dist and e2e's npm ci)
//
// ZEMORA_BIN, ZEMORA_WEB and CHROMIUM work as for the e2e tests; PRODUCTS
// changes the catalogue size.
import { launchBrowser, startServer } from '../e2e/lib/harness.mjs';

const PRODUCTS = Number(process.env.PRODUCTS || 20000);
const KEY_SAMPLES = 240;
const SCAN_SAMPLES = 120;
const READY_SAMPLES = 15;
// Sign-in to a till that finds any product; a keystroke to its suggestions;
// a scan to its line on the bill.
const READY_GOAL_MS = 250;
const KEY_GOAL_MS = 8;
const SCAN_GOAL_MS = 16;

const WORDS = [
  'rice', 'milo', 'sugar', 'soap', 'oil', 'tomato', 'sardine', 'malt', 'tea', 'bread', 'mackerel', 'salt', 'omo',
  'key', 'peak', 'ideal', 'gino', 'indomie', 'biscuit', 'water', 'juice', 'cola', 'butter', 'beans', 'gari',
  'noodles', 'cream', 'powder', 'spaghetti', 'corned', 'beef', 'chicken', 'yoghurt', 'candle', 'matches', 'tissue',
];
const SIZES = ['100g', '200g', '400g', '500g', '1kg', '2kg', '5kg', '330ml', '500ml', '1L', 'sachet', 'tin', 'strip'];

function productReq(i) {
  const w = (k) => WORDS[(i * k + k) % WORDS.length];
  const name = `${w(7)} ${w(13)} ${SIZES[i % SIZES.length]} ${i}`.replace(/^./, (c) => c.toUpperCase());
  const p = {
    name,
    barcode: String(600100000000 + i),
    unit: 'pc',
    cost_price: 100 + (i % 900),
    sell_price: 150 + (i % 1200),
    stock: 100000,
    reorder_level: 10,
  };
  if (i % 3 === 0) {
    p.packs = [
      { id: 0, name: 'Carton', qty: 24, sell_price: 24 * p.sell_price - 100, barcode: String(700100000000 + i) },
      { id: 0, name: 'Pack', qty: 6, sell_price: 6 * p.sell_price - 20, barcode: '' },
    ];
  }
  return p;
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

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
    await api('PUT', '/settings', { require_shift: '0', auto_print: '0' });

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
    // From opening the till (signed in) until a product's own barcode finds
    // it: the whole list is in. Timed inside the page, from the start of the
    // navigation to the frame painted with the suggestion; the code is
    // entered the moment the field shows, as a scanner would. A driver that
    // waits for the field and then fills it adds its own checks and round
    // trips (about 100 ms here), so its time is printed apart, without a
    // goal. A few times over, as the machine is shared.
    const search = page.getByLabel('Find item');
    const lastCode = String(600100000000 + PRODUCTS - 1);
    await page.addInitScript((code) => {
      if (location.protocol !== 'http:') return;
      window.__ready = new Promise((resolve) => {
        setTimeout(() => resolve(null), 60000);
        let typed = false;
        const check = () => {
          if (!typed) {
            const input = document.querySelector('input[aria-label="Find item"]');
            if (!input) return;
            typed = true;
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, code);
            input.dispatchEvent(new Event('input', { bubbles: true }));
          }
          if (!document.querySelector('.suggest-item')) return;
          obs.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
        };
        const obs = new MutationObserver(check);
        obs.observe(document, { childList: true, subtree: true });
      });
    }, lastCode);
    const readyTimes = [];
    const driverTimes = [];
    for (let n = 0; n < READY_SAMPLES; n++) {
      await page.goto('about:blank');
      const tLoad = Date.now();
      await page.goto(`${server.base}/#/sell`);
      const painted = await page.evaluate(() => window.__ready);
      if (painted === null) throw new Error('the till did not show the scanned product within a minute');
      readyTimes.push(painted);
      driverTimes.push(Date.now() - tLoad);
    }
    const readyMs = median(readyTimes);
    console.log(
      `till ready with the whole list, in the page: median ${readyMs.toFixed(0)} ms, max ${Math.max(...readyTimes).toFixed(0)} ms (${READY_SAMPLES} openings; goal: median under ${READY_GOAL_MS} ms)`,
    );
    console.log(
      `till ready as the driver sees it (navigation to the answer read back): median ${median(driverTimes)} ms, max ${Math.max(...driverTimes)} ms (no goal)`,
    );
    await search.fill('');

    // Timers inside the page: from the keydown to the DOM that shows the
    // answer. Only the suggestions and the bill are watched: a notice or the
    // product list loading again elsewhere on the screen is no answer.
    await page.evaluate(() => {
      const w = window;
      w.__bench = { t0: 0, done: null, ready: () => true };
      window.addEventListener('keydown', () => (w.__bench.t0 = performance.now()), true);
      const obs = new MutationObserver(() => {
        if (w.__bench.t0 && w.__bench.done && w.__bench.ready()) {
          w.__bench.done(performance.now() - w.__bench.t0);
          w.__bench.done = null;
        }
      });
      for (const part of ['.till-search', '.till-bill']) {
        obs.observe(document.querySelector(part), { childList: true, subtree: true, characterData: true });
      }
      // Resolves with the time once `ready` holds after a change; null when
      // nothing of the kind happens within `most` milliseconds.
      w.__arm = (ready, most) =>
        new Promise((resolve) => {
          w.__bench.ready = ready;
          w.__bench.done = resolve;
          setTimeout(() => {
            if (w.__bench.done === resolve) {
              w.__bench.done = null;
              resolve(null);
            }
          }, most);
        });
      w.__billLines = () => document.querySelectorAll('.bill-table tbody tr').length;
    });

    // A keystroke: any change to the suggestions (or none within a second:
    // a key that changes nothing on screen gives no time).
    const timedKey = async (key) => {
      const wait = page.evaluate(() => window.__arm(() => true, 1000));
      await page.waitForFunction(() => window.__bench.done !== null);
      await page.keyboard.press(key);
      return wait;
    };
    // A scan: the bill has one line more. Every code scanned is a product
    // not yet on the bill.
    const timedScan = async (code) => {
      const lines = await page.evaluate(() => window.__billLines());
      const wait = page.evaluate((want) => window.__arm(() => window.__billLines() >= want, 30000), lines + 1);
      await page.waitForFunction(() => window.__bench.done !== null);
      await page.keyboard.press('Enter');
      const t = await wait;
      if (t === null) {
        // What the screen showed, so that a miss explains itself.
        const seen = await page.evaluate(() => ({
          field: document.querySelector('input[aria-label="Find item"]')?.value,
          focus: document.activeElement?.outerHTML.slice(0, 120),
          notes: [...document.querySelectorAll('[role="status"], [role="alert"]')].map((n) => n.textContent).join(' | '),
        }));
        throw new Error(`scanning ${code} added no line to the bill within 30 s: ${JSON.stringify(seen)}`);
      }
      return t;
    };

    const queries = ['rice', 'milo tin', 'sugar 1kg', 'tomato', 'sardine oil', 'peak', 'indomie', 'gari 5kg', 'cola', 'beef'];
    const keyTimes = [];
    // Most keystrokes change the suggestions; a few rounds more than needed
    // is the most it may take.
    for (let round = 0; keyTimes.length < KEY_SAMPLES; round++) {
      if (round === 10) throw new Error(`only ${keyTimes.length} of ${KEY_SAMPLES} keystrokes changed the suggestions`);
      for (const q of queries) {
        await search.fill('');
        for (const ch of q) {
          // A space alone leaves the same words to look for.
          if (ch === ' ') {
            await page.keyboard.press('Space');
            continue;
          }
          const t = await timedKey(ch);
          if (t !== null) keyTimes.push(t);
          if (keyTimes.length >= KEY_SAMPLES) break;
        }
        if (keyTimes.length >= KEY_SAMPLES) break;
      }
    }
    await search.fill('');

    const scanTimes = [];
    for (let n = 0; n < SCAN_SAMPLES; n++) {
      const i = (n * 157) % PRODUCTS;
      const code = String((i % 3 === 0 && n % 2 ? 700100000000 : 600100000000) + i);
      await page.keyboard.type(code);
      scanTimes.push(await timedScan(code));
      // A fresh bill now and then: real bills are short.
      if (n % 25 === 24) {
        await page.evaluate(() => window.__bench && (window.__bench.t0 = 0));
        await page.getByRole('button', { name: 'Clear bill' }).click();
        await page.getByRole('dialog').getByRole('button', { name: 'Clear bill' }).click();
        await page.getByText('Start a new bill').waitFor();
        await search.focus();
      }
    }

    const fmt = (xs) => `median ${median(xs).toFixed(2)} ms, p90 ${pct(xs, 0.9).toFixed(2)} ms, max ${Math.max(...xs).toFixed(2)} ms (${xs.length} samples)`;
    console.log(`keystroke -> suggestions: ${fmt(keyTimes)} (goal: p90 under ${KEY_GOAL_MS} ms)`);
    console.log(`scan + Enter -> bill line: ${fmt(scanTimes)} (goal: median under ${SCAN_GOAL_MS} ms)`);
    const missed = [
      readyMs >= READY_GOAL_MS && 'till ready',
      pct(keyTimes, 0.9) >= KEY_GOAL_MS && 'keystroke p90',
      median(scanTimes) >= SCAN_GOAL_MS && 'scan median',
    ].filter(Boolean);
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
