// Driving the client with the keyboard alone, and asking where the focus is.
import assert from 'node:assert/strict';

// A short description of the focused element, for checks and messages.
export async function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return { tag: 'body', name: '', inDialog: false, inRail: false, text: '' };
    const name = (el.getAttribute('aria-label') || el.labels?.[0]?.querySelector('.field-label')?.textContent || el.textContent || '').trim();
    return {
      tag: el.tagName.toLowerCase(),
      name: name.slice(0, 80),
      text: (el.textContent || '').trim().slice(0, 80),
      role: el.getAttribute('role') || '',
      inDialog: !!el.closest('[role="dialog"][aria-modal="true"]'),
      dialog: el.closest('[role="dialog"]')?.getAttribute('aria-label') ?? '',
      inRail: !!el.closest('.rail'),
      railLabel: el.querySelector('.rail-label')?.textContent ?? '',
      rowLink: el.matches('tr.row-link'),
    };
  });
}

// Waits until the focus is on the element the locator finds.
export async function expectFocus(page, locator, timeout = 20000) {
  const handle = await locator.elementHandle({ timeout });
  try {
    await page.waitForFunction((el) => document.activeElement === el, handle, { timeout });
  } catch {
    assert.fail(`focus is on ${JSON.stringify(await focused(page))}, not on the expected element`);
  }
}

// Presses Tab (or Shift+Tab) until `wanted` holds for the focused element;
// fails when it does not within `max` presses, or when `forbidden` holds first.
export async function tabTo(page, wanted, { max = 30, back = false, forbidden = () => false } = {}) {
  const seen = [];
  for (let i = 0; i < max; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    const f = await focused(page);
    seen.push(f.name || f.tag);
    if (wanted(f)) return f;
    if (forbidden(f)) assert.fail(`Tab reached ${JSON.stringify(f)} first, after: ${seen.join(' | ')}`);
  }
  assert.fail(`Tab did not reach the element within ${max} presses: ${seen.join(' | ')}`);
}

export const named = (name) => (f) => f.name === name || f.text === name;

// Types text into the focused box, replacing what it holds.
export async function retype(page, text) {
  await page.keyboard.press('Control+A');
  if (text === '') await page.keyboard.press('Delete');
  else await page.keyboard.type(text);
}

// The sign-in screen, by keyboard: the person's tile, the PIN and Enter.
export async function signInByKeyboard(page, fullName, password) {
  await page.getByRole('heading', { name: 'Who is working?' }).waitFor();
  await tabTo(page, (f) => f.text.includes(fullName), { max: 10 });
  await page.keyboard.press('Enter');
  await expectFocus(page, page.getByLabel('Password or PIN'));
  await page.keyboard.type(password);
  await page.keyboard.press('Enter');
  await page.locator('.rail').waitFor();
}

// Opens a rail entry by keyboard: Tab or Shift+Tab to it from wherever the
// focus is, then Enter.
export async function railTo(page, label) {
  const labels = await page.locator('.rail .rail-label').allInnerTexts();
  const target = labels.indexOf(label);
  assert.ok(target >= 0, `no rail entry "${label}" in ${labels.join(', ')}`);
  for (let i = 0; i < 80; i++) {
    const f = await focused(page);
    if (f.inRail && f.railLabel === label) {
      await page.keyboard.press('Enter');
      return;
    }
    // The rail comes before the page: from the page go back, from nowhere go on.
    const back = f.inRail ? labels.indexOf(f.railLabel) > target : f.tag !== 'body';
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
  }
  assert.fail(`the rail entry "${label}" was not reached`);
}

// Whether all of an element shows: inside the window and inside every
// scrolling box around it.
export async function inView(page, locator) {
  return locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    let [x1, y1, x2, y2] = [0, 0, window.innerWidth, window.innerHeight];
    for (let e = el.parentElement; e; e = e.parentElement) {
      const cs = getComputedStyle(e);
      if (cs.overflowX === 'visible' && cs.overflowY === 'visible') continue;
      const c = e.getBoundingClientRect();
      [x1, y1, x2, y2] = [Math.max(x1, c.left), Math.max(y1, c.top), Math.min(x2, c.right), Math.min(y2, c.bottom)];
    }
    const whole = r.height > 0 && r.top >= y1 - 0.5 && r.bottom <= y2 + 0.5 && r.left >= x1 - 0.5 && r.right <= x2 + 0.5;
    return { whole, top: Math.round(r.top), bottom: Math.round(r.bottom), shownTop: Math.round(y1), shownBottom: Math.round(y2) };
  });
}
