// What a typed count means: nothing (not counted), a number, or a mistake.
export type CountEntry = { kind: 'empty' } | { kind: 'value'; n: number } | { kind: 'bad' };

export const BAD_COUNT = 'Enter a number of 0 or more.';

export function readCountEntry(text: string): CountEntry {
  const t = text.trim();
  if (t === '') return { kind: 'empty' };
  const m = /^(\d+)/.exec(t);
  if (!m) return { kind: 'bad' };
  const n = Number(m[1]);
  return Number.isSafeInteger(n) ? { kind: 'value', n } : { kind: 'bad' };
}

export function defaultCountTitle(now: Date = new Date()): string {
  return `Stock count ${now.toLocaleString('en-GB', { month: 'long' })} ${now.getFullYear()}`;
}

export interface CountItem {
  product_id: number;
  name: string;
  barcode: string | null;
  category: string | null;
  unit: string;
  counted: number | null;
  counted_by_name: string | null;
  expected?: number;
  unit_cost?: number;
  current_stock?: number;
  variance?: number | null;
}

export interface CountTotals {
  counted: number;
  items: number;
  shortValue: number;
  overValue: number;
}

export function countTotals(items: CountItem[]): CountTotals {
  const t: CountTotals = { counted: 0, items: items.length, shortValue: 0, overValue: 0 };
  for (const i of items) {
    if (i.counted === null || i.counted === undefined) continue;
    t.counted++;
    const v = i.variance ?? 0;
    const cost = i.unit_cost ?? 0;
    if (v < 0) t.shortValue += -v * cost;
    else if (v > 0) t.overValue += v * cost;
  }
  return t;
}

export type CountFilter = 'all' | 'todo' | 'done' | 'diff';

export function countFilterMatches(i: CountItem, f: CountFilter): boolean {
  const done = i.counted !== null && i.counted !== undefined;
  if (f === 'todo') return !done;
  if (f === 'done') return done;
  if (f === 'diff') return done && (i.variance ?? 0) !== 0;
  return true;
}
