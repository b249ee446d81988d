// Dates as the shop writes them, day first (15/12/2026), whatever language
// the browser or the computer is set to; the program itself takes day keys
// (YYYY-MM-DD).

import { dayKey, parseServerTime } from './dates';

const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

const two = (n: number) => String(n).padStart(2, '0');

function dateOf(key: string | null | undefined): Date | undefined {
  return typeof key === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(key) ? parseServerTime(key) : undefined;
}

// 15/12/2026 for the day key 2026-12-15; the empty text for anything else.
export function dayFirstText(key: string | null | undefined): string {
  const d = dateOf(key);
  return d ? `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}` : '';
}

// Tuesday, 15 December 2026; a text that is not a day key is returned as it is.
export function longDateText(key: string): string {
  const d = dateOf(key);
  return d ? `${WEEKDAYS[d.getDay()]}, ${d.getDate()} ${MONTHS[d.getMonth()]} ${d.getFullYear()}` : key;
}

export function monthTitle(year: number, month: number): string {
  return `${MONTHS[month]} ${year}`;
}

// Reads a typed date, day first: 15/12/2026, 15-12-2026, 15.12.2026,
// 15 12 2026, 15/12/26 (this century) or 15122026. Gives its day key, or
// nothing when the text is not a real date.
export function parseDayFirst(text: string): string | undefined {
  const t = text.trim();
  let m = /^(\d{1,2})[/.\- ]+(\d{1,2})[/.\- ]+(\d{2}|\d{4})$/.exec(t);
  if (!m) m = /^(\d{2})(\d{2})(\d{4})$/.exec(t);
  if (!m) return undefined;
  const day = Number(m[1]);
  const month = Number(m[2]);
  const year = m[3].length === 2 ? 2000 + Number(m[3]) : Number(m[3]);
  if (year < 1000) return undefined;
  const key = `${year}-${two(month)}-${two(day)}`;
  return dateOf(key) ? key : undefined;
}

// The day key n days after `key` (before it for a negative n).
export function addDays(key: string, n: number): string {
  const d = dateOf(key)!;
  return dayKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
}

// The same day of the month n months later, or that month's last day when it
// is shorter (31 January plus one month is 28 or 29 February).
export function addMonths(key: string, n: number): string {
  const d = dateOf(key)!;
  const first = new Date(d.getFullYear(), d.getMonth() + n, 1);
  const last = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
  return dayKey(new Date(first.getFullYear(), first.getMonth(), Math.min(d.getDate(), last)));
}

// A day key kept within the earliest and latest allowed days (day keys compare as text).
export function clampDay(key: string, min?: string, max?: string): string {
  if (min && key < min) return min;
  if (max && key > max) return max;
  return key;
}

export function inRange(key: string, min?: string, max?: string): boolean {
  return (!min || key >= min) && (!max || key <= max);
}

// The weeks of a month (month 0 to 11) as day keys, Monday first, with the
// days of the months before and after that fill its first and last week.
export function monthWeeks(year: number, month: number): string[][] {
  const first = new Date(year, month, 1);
  const back = (first.getDay() + 6) % 7;
  const start = new Date(year, month, 1 - back);
  const weeks: string[][] = [];
  for (let w = 0; w < 6; w++) {
    const week: string[] = [];
    for (let i = 0; i < 7; i++) week.push(dayKey(new Date(start.getFullYear(), start.getMonth(), start.getDate() + w * 7 + i)));
    if (w > 0 && Number(week[0].slice(5, 7)) !== month + 1) break;
    weeks.push(week);
  }
  return weeks;
}
