// When the page opens on the till, the start-up check, the sign-in and the
// product list are asked for at once as the script starts, instead of one
// after the other and after the first paint: they are the longest waits
// before the till can sell.
import type { TillFeed } from './feed';

// An answer older than this is asked for again: the till opened much later.
const FRESH_MS = 10000;

// An answer's body is read only when it is taken: reading the list's
// megabytes holds up the page's main thread, which first has the sign-in to
// finish and the till to draw.
interface Early {
  at: number;
  answer: Promise<Response | null>;
  taken: boolean;
}

// By the path asked for.
const early = new Map<string, Early>();

// Plain fetch: signed out, the answer is a refusal that the sign-in screen
// handles on its own, so it must not count as a lost session here. An
// answer nobody takes while it is fresh is let go, so that the program is
// not left sending a list that is never read.
function ask(path: string): Early {
  const answer = fetch(`/api${path}`, { headers: { 'X-Zemora': '1' }, credentials: 'same-origin' }).catch(() => null);
  const e: Early = { at: Date.now(), answer, taken: false };
  setTimeout(() => {
    if (!e.taken) void answer.then((res) => res?.body?.cancel()).catch(() => undefined);
  }, FRESH_MS);
  return e;
}

// Only a full answer is used, once, while fresh; anything else is asked
// again the usual way.
function take<T>(path: string): Promise<T | null> | null {
  const e = early.get(path);
  early.delete(path);
  if (!e || Date.now() - e.at >= FRESH_MS) return null;
  e.taken = true;
  return e.answer.then((res) => (res?.ok ? (res.json() as Promise<T>) : null)).catch(() => null);
}

export function askEarly(hash: string): void {
  if (!/^#\/sell(?:[/?]|$)/.test(hash)) return;
  for (const path of ['/status', '/me', '/till/products']) early.set(path, ask(path));
}

// The early answers; null when there is none to use.
export const takeEarly = (): Promise<TillFeed | null> | null => take<TillFeed>('/till/products');
export const takeEarlyStatus = <T>(): Promise<T | null> | null => take<T>('/status');
export const takeEarlyMe = <T>(): Promise<T | null> | null => take<T>('/me');
