// Measuring lists and texts: how many rows a list shows whole, and over how
// many lines a text runs.

// Rows of the first table matching `table` that show whole: inside the window
// and inside every scrolling box around them, with nothing scrolled yet.
export async function wholeRows(page, table) {
  return page.evaluate((sel) => {
    const t = document.querySelector(sel);
    if (!t) return { whole: 0, rows: 0 };
    const limit = { top: 0, bottom: window.innerHeight };
    for (let e = t.parentElement; e; e = e.parentElement) {
      const cs = getComputedStyle(e);
      if (cs.overflowY === 'visible') continue;
      const r = e.getBoundingClientRect();
      limit.top = Math.max(limit.top, r.top);
      limit.bottom = Math.min(limit.bottom, r.bottom);
    }
    const rows = [...t.querySelectorAll('tbody tr')];
    const whole = rows.filter((r) => {
      const b = r.getBoundingClientRect();
      return b.top >= limit.top - 0.5 && b.bottom <= limit.bottom + 0.5;
    });
    return { whole: whole.length, rows: rows.length };
  }, table);
}

// The number of lines each element matching `selector` takes for its text:
// its text boxes grouped by the line they sit on. An element with text of its
// own is measured by that text alone (a name, not the role line under it).
export async function textLines(page, selector) {
  return page.evaluate((sel) => {
    return [...document.querySelectorAll(sel)].map((el) => {
      const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
      const rects = [];
      for (const node of own.length ? own : [el]) {
        const range = document.createRange();
        range.selectNodeContents(node);
        rects.push(...range.getClientRects());
      }
      const tops = new Set();
      for (const r of rects) if (r.width > 0 && r.height > 0) tops.add(Math.round(r.top + r.height / 2));
      // boxes of one line can differ a little in height (a chip, a smaller word)
      const lines = [...tops].sort((a, b) => a - b).filter((t, i, all) => i === 0 || t - all[i - 1] > 6);
      return { text: (own.length ? own.map((n) => n.textContent).join('') : el.textContent).trim(), lines: lines.length };
    });
  }, selector);
}
