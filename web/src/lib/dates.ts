// Times from the server are local times written YYYY-MM-DD HH:MM:SS.

export type TimeInput = string | Date | null | undefined;

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];

const SERVER_TIME = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$/;

export function parseServerTime(text: string | null | undefined): Date | undefined {
  if (typeof text !== 'string') return undefined;
  const m = SERVER_TIME.exec(text);
  if (!m) return undefined;
  const [y, mo, d, h, mi, s] = m.slice(1).map((x) => Number(x ?? 0));
  const date = new Date(y, mo - 1, d, h, mi, s);
  // Refuse dates that JavaScript would roll over (31 Feb, 25:00 ...).
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) return undefined;
  if (date.getHours() !== h || date.getMinutes() !== mi || date.getSeconds() !== s) return undefined;
  return date;
}

export function toDate(v: TimeInput): Date | undefined {
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? undefined : v;
  return parseServerTime(v);
}

const two = (n: number) => String(n).padStart(2, '0');

export function dayKey(d: Date): string {
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

export function clockText(v: TimeInput): string {
  const d = toDate(v);
  if (!d) return '—';
  const h = d.getHours();
  return `${h % 12 || 12}:${two(d.getMinutes())} ${h < 12 ? 'AM' : 'PM'}`;
}

export function shortDateText(v: TimeInput, withYear = true): string {
  const d = toDate(v);
  if (!d) return '—';
  const base = `${d.getDate()} ${MONTHS[d.getMonth()]}`;
  return withYear ? `${base} ${d.getFullYear()}` : base;
}

export function whenText(v: TimeInput, now: Date = new Date()): string {
  const d = toDate(v);
  if (!d) return '—';
  const day = dayKey(d);
  if (day === dayKey(now)) return `Today, ${clockText(d)}`;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (day === dayKey(yesterday)) return `Yesterday, ${clockText(d)}`;
  return `${shortDateText(d, d.getFullYear() !== now.getFullYear())}, ${clockText(d)}`;
}

export function dayLabel(text: string): string {
  const d = parseServerTime(text);
  if (!d) return text;
  return `${DAYS[d.getDay()]} ${d.getDate()} ${MONTHS[d.getMonth()]}`;
}

export function agoText(v: TimeInput, now: Date = new Date()): string {
  const d = toDate(v);
  if (!d) return 'never';
  const m = Math.round((now.getTime() - d.getTime()) / 60000);
  if (m < 1) return 'just now';
  if (m < 60) return `${m} min ago`;
  const h = Math.round(m / 60);
  if (h < 24) return `${h} ${h === 1 ? 'hour' : 'hours'} ago`;
  const days = Math.round(h / 24);
  return `${days} ${days === 1 ? 'day' : 'days'} ago`;
}

// The date line of a receipt: Tuesday, 05-Mar-2024 2:07:09 PM.
export function receiptDateText(d: Date): string {
  const h = d.getHours();
  return (
    `${WEEKDAYS[d.getDay()]}, ${two(d.getDate())}-${MONTHS[d.getMonth()]}-${d.getFullYear()} ` +
    `${h % 12 || 12}:${two(d.getMinutes())}:${two(d.getSeconds())} ${h < 12 ? 'AM' : 'PM'}`
  );
}
