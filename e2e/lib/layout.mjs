// Measuring what the screen shows: element boxes, overlaps and text contrast.

// The window sizes shops use: a common laptop and a small netbook or tablet.
export const SCREENS = [
  { width: 1366, height: 768 },
  { width: 1024, height: 600 },
];

// Waits until no animation or transition is running, so boxes and colours are final.
export async function settled(page) {
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))));
}

export function overlaps(a, b, slack = 0.5) {
  return a.x + a.width > b.x + slack && b.x + b.width > a.x + slack && a.y + a.height > b.y + slack && b.y + b.height > a.y + slack;
}

export function inside(inner, outer, slack = 0.5) {
  return (
    inner.x >= outer.x - slack &&
    inner.y >= outer.y - slack &&
    inner.x + inner.width <= outer.x + outer.width + slack &&
    inner.y + inner.height <= outer.y + outer.height + slack
  );
}

// Boxes of the visible elements matching a selector, with a short name for
// messages: each box cut to what its scrolling ancestors let show, and left
// out when nothing shows. A notice's own button is not counted as something
// it covers.
export async function boxes(page, selector, within = 'body') {
  return (await boxesAtOnce(page, [[selector, within]]))[0];
}

// Several sets of boxes measured in one go, so that nothing moves in between
// (a notice that times out, say).
export async function boxesAtOnce(page, queries) {
  return page.evaluate((list) => {
    const shown = (el) => {
      const r = el.getBoundingClientRect();
      let [x1, y1, x2, y2] = [r.left, r.top, r.right, r.bottom];
      for (let e = el.parentElement; e; e = e.parentElement) {
        const cs = getComputedStyle(e);
        if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
        const c = e.getBoundingClientRect();
        [x1, y1, x2, y2] = [Math.max(x1, c.left), Math.max(y1, c.top), Math.min(x2, c.right), Math.min(y2, c.bottom)];
      }
      return { x: x1, y: y1, width: x2 - x1, height: y2 - y1 };
    };
    return list.map(([sel, root]) => {
      const top = document.querySelector(root);
      if (!top) return [];
      return [...top.querySelectorAll(sel)]
        .filter((el) => {
          if (!sel.startsWith('.toast') && el.closest('.toast')) return false;
          const cs = getComputedStyle(el);
          return cs.visibility !== 'hidden' && cs.display !== 'none';
        })
        .map((el) => {
          const name = (el.getAttribute('aria-label') || el.textContent || el.className || el.tagName).trim();
          return { name: `${el.tagName.toLowerCase()} "${name.slice(0, 40)}"`, text: name, ...shown(el) };
        })
        .filter((b) => b.width > 0 && b.height > 0);
    });
  }, queries);
}

export const CONTROLS = 'button, a[href], input, select, textarea, [role="radio"], [tabindex="0"]';

// Texts under a root whose contrast against what is behind them is below the
// minimum. Colours are blended through every half-transparent background and
// opacity on the way up; disabled controls are left out, as the rule allows.
export async function lowContrast(page, root, minimum = 4.5) {
  return page.evaluate(
    ([rootSel, min]) => {
      const parse = (c) => {
        const m = /rgba?\(([^)]+)\)/.exec(c);
        if (!m) return [0, 0, 0, 0];
        const p = m[1].split(/[,\s/]+/).filter(Boolean).map(Number);
        return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
      };
      const over = (top, under) => {
        const a = top[3];
        return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a)).concat(1);
      };
      const lum = (c) => {
        const f = (v) => {
          v /= 255;
          return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        };
        return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
      };
      const ratio = (a, b) => {
        const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
      };
      // What lies behind an element: its own background and its ancestors', blended.
      const behind = (el) => {
        const layers = [];
        for (let e = el; e; e = e.parentElement) {
          const bg = parse(getComputedStyle(e).backgroundColor);
          if (bg[3] > 0) layers.push(bg);
          if (bg[3] >= 1) break;
        }
        let c = [255, 255, 255, 1];
        for (const l of layers.reverse()) c = over(l, c);
        return c;
      };
      const opacity = (el) => {
        let o = 1;
        for (let e = el; e; e = e.parentElement) o *= Number(getComputedStyle(e).opacity);
        return o;
      };
      const out = [];
      const check = (el, text, color) => {
        const r = el.getBoundingClientRect();
        const cs = getComputedStyle(el);
        if (r.width === 0 || r.height === 0 || cs.visibility === 'hidden') return;
        if (el.closest(':disabled, [aria-disabled="true"], .visually-hidden')) return;
        const bg = behind(el);
        const fg = parse(color);
        fg[3] *= opacity(el);
        const got = ratio(over(fg, bg), bg);
        if (got < min) out.push(`${text.slice(0, 50)} (${color} on rgb(${bg.slice(0, 3).map(Math.round)})): ${got.toFixed(2)}`);
      };
      const top = document.querySelector(rootSel);
      if (!top) return [`nothing matches ${rootSel}`];
      const walker = document.createTreeWalker(top, NodeFilter.SHOW_TEXT);
      const seen = new Set();
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const el = n.parentElement;
        if (!el || seen.has(el) || !n.textContent.trim()) continue;
        seen.add(el);
        check(el, n.textContent.trim(), getComputedStyle(el).color);
      }
      for (const input of top.querySelectorAll('input, textarea')) {
        if (input.value) check(input, input.value, getComputedStyle(input).color);
        else if (input.placeholder) check(input, input.placeholder, getComputedStyle(input, '::placeholder').color);
      }
      return out;
    },
    [root, minimum],
  );
}
