// When the page opens on the till, the product list is asked for at once,
// beside the sign-in check, instead of after it and the first paint: the
// list is the longest wait before the till can sell.
import type { TillFeed } from './feed';

// An answer older than this is asked for again: the till opened much later.
const FRESH_MS = 10000;

let early: { at: number; answer: Promise<TillFeed | null> } | null = null;

export function askEarly(hash: string): void {
  if (!/^#\/sell(?:[/?]|$)/.test(hash)) return;
  // Plain fetch: signed out, the answer is a refusal that the sign-in screen
  // handles on its own, so it must not count as a lost session here.
  const answer = fetch('/api/till/products', { headers: { 'X-Zemora': '1' }, credentials: 'same-origin' })
    .then((res) => (res.ok ? (res.json() as Promise<TillFeed>) : null))
    .catch(() => null);
  early = { at: Date.now(), answer };
}

// The early answer, once, while fresh; null when there is none to use.
export function takeEarly(): Promise<TillFeed | null> | null {
  const e = early;
  early = null;
  return e && Date.now() - e.at < FRESH_MS ? e.answer : null;
}
