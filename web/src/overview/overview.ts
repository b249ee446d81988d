// Figures of the overview worked out from the dashboard answer.
import { dayKey } from '../lib/dates';

export interface Totals {
  count: number;
  gross: number;
  discount: number;
  net: number;
  cost: number;
  profit: number;
  cash: number;
  momo: number;
  card: number;
  credit: number;
  items: number;
}

export interface Comparison {
  text: string;
  // Up or down against yesterday; none when there is nothing to compare with.
  trend: 'up' | 'down' | null;
}

// Yesterday's net of 0 (no sales, or every sale fully discounted) gives no
// percentage: there is nothing to divide by.
export function compareWithYesterday(today: number, yesterday: number): Comparison {
  if (!yesterday) return { text: 'No sales yesterday to compare', trend: null };
  const pct = Math.round(((today - yesterday) / Math.abs(yesterday)) * 100);
  const up = today >= yesterday;
  return { text: `${up ? '▲' : '▼'} ${Math.abs(pct)}% vs yesterday`, trend: up ? 'up' : 'down' };
}

export function greeting(hour: number): string {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

export function percentOf(part: number, whole: number): number {
  return whole ? Math.round((part / whole) * 100) : 0;
}

export interface HourRow {
  hour: number;
  receipts: number;
  sales: number;
}

// Hours shown: from the earlier of 7 and the first hour with sales to the
// later of the current hour, 20 and the last hour with sales.
export function hourSpan(rows: HourRow[], nowHour: number): [number, number] {
  const hours = rows.map((r) => r.hour);
  const first = Math.min(7, ...hours);
  const last = Math.max(nowHour, 20, ...hours);
  return [first, last];
}

export interface DayRow {
  day: string;
  receipts: number;
  sales: number;
  profit: number;
}

// The 14 days up to today; a day without sales counts 0.
export function fourteenDays(rows: DayRow[], now: Date = new Date()): DayRow[] {
  const byDay = new Map(rows.map((r) => [r.day, r]));
  const out: DayRow[] = [];
  for (let i = 13; i >= 0; i--) {
    const key = dayKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() - i));
    out.push(byDay.get(key) ?? { day: key, receipts: 0, sales: 0, profit: 0 });
  }
  return out;
}

export function hoursSince(at: string | null | undefined, now: Date = new Date()): number {
  if (!at) return Infinity;
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?/.exec(at);
  if (!m) return Infinity;
  const d = new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +(m[6] ?? 0));
  return (now.getTime() - d.getTime()) / 3_600_000;
}
