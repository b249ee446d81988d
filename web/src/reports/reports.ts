// Words and sums of the report pages.

const LOSS_WORDS: Record<string, string> = {
  damaged: 'Damaged',
  expired: 'Expired',
  missing: 'Missing / stolen',
  own_use: 'Used in shop / taken home',
  returned: 'Returned to supplier',
  correction: 'Corrections',
  adjust: 'Other adjustments',
  'Stock count shortages': 'Stock count shortages',
};

export function lossWord(reason: string): string {
  return LOSS_WORDS[reason] ?? reason;
}

// Percent with one decimal; 0 without a base.
export function marginPercent(profit: number, base: number): number {
  return base ? Math.round((profit / base) * 1000) / 10 : 0;
}

export function marginText(profit: number, sales: number): string {
  return sales ? `${marginPercent(profit, sales).toFixed(1)}%` : '—';
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const FULL_MONTHS = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
];

// "2026-03" as "Mar 26" under a chart column.
export function monthShort(ym: string): string {
  const [y, m] = ym.split('-').map(Number);
  return MONTHS[m - 1] ? `${MONTHS[m - 1]} ${String(y % 100).padStart(2, '0')}` : ym;
}

export function monthLong(ym: string): string {
  const [y, m] = ym.split('-').map(Number);
  return FULL_MONTHS[m - 1] ? `${FULL_MONTHS[m - 1]} ${y}` : ym;
}

// Every day of a period, first to last, at most `limit` days.
export function periodDays(from: string, to: string, limit = 93): string[] {
  const [fy, fm, fd] = from.split('-').map(Number);
  const out: string[] = [];
  const two = (n: number) => String(n).padStart(2, '0');
  for (let i = 0; out.length < limit; i++) {
    const d = new Date(fy, fm - 1, fd + i);
    const key = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
    if (key > to) break;
    out.push(key);
  }
  return out;
}

export type SortKey = 'qty' | 'revenue' | 'profit' | 'margin';

export interface Sorting {
  key: SortKey;
  desc: boolean;
}

// A new column starts highest first; the same column again turns the order round.
export function nextSort(cur: Sorting, key: SortKey): Sorting {
  return cur.key === key ? { key, desc: !cur.desc } : { key, desc: true };
}

export interface SalesRow {
  qty: number;
  revenue: number;
  profit: number;
}

export function sortValue(r: SalesRow, key: SortKey): number {
  if (key === 'margin') return r.revenue ? r.profit / r.revenue : -Infinity;
  return r[key];
}

export function sortRows<T extends SalesRow>(rows: T[], s: Sorting): T[] {
  const sign = s.desc ? -1 : 1;
  return [...rows].sort((a, b) => sign * (sortValue(a, s.key) - sortValue(b, s.key)));
}
