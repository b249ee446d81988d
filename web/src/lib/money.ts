// Money is always a whole number of minor units (1/100 cedi).

const MAX_EXACT = BigInt(Number.MAX_SAFE_INTEGER);

// One leading money sign, as staff type it: "GH¢", "GHS", "GHc", "GH₵", "GH", "¢", "₵".
const MONEY_MARK = /^(?:gh[s¢₵c]?|[¢₵])/i;

export function parseMoneyText(text: string | null | undefined): number | undefined {
  if (text == null) return undefined;
  let t = text.trim().replace(/[,\s]/g, '').replace(MONEY_MARK, '');
  if (t === '') return undefined;
  let negative = false;
  if (t.startsWith('-')) {
    negative = true;
    t = t.slice(1);
  }
  const m = /^(\d*)(?:\.(\d{0,2}))?$/.exec(t);
  if (!m || (m[1] === '' && (m[2] ?? '') === '')) return undefined;
  const minor = BigInt(m[1] || '0') * 100n + BigInt((m[2] ?? '').padEnd(2, '0'));
  if (minor > MAX_EXACT) return undefined;
  const n = Number(minor);
  return negative && n !== 0 ? -n : n;
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+$)/g, ',');
}

function splitAmount(amount: number): { sign: string; whole: string; minor: string } {
  const n = Math.round(amount);
  const m = Math.abs(n);
  return {
    sign: n < 0 ? '-' : '',
    whole: String(Math.floor(m / 100)),
    minor: String(m % 100).padStart(2, '0'),
  };
}

function isAmount(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v);
}

// Figures without a money sign: 123456 gives 1,234.56.
export function moneyText(amount: number | null | undefined): string {
  if (!isAmount(amount)) return '—';
  const { sign, whole, minor } = splitAmount(amount);
  return `${sign}${groupThousands(whole)}.${minor}`;
}

// For edit boxes: no separators, so the text parses back to the same amount.
export function moneyInputText(amount: number | null | undefined): string {
  if (!isAmount(amount)) return '';
  const { sign, whole, minor } = splitAmount(amount);
  return `${sign}${whole}.${minor}`;
}

function scaled(v: number, unit: number, tenUnits: number, mark: string): string {
  const digits = Math.abs(v) >= tenUnits ? 0 : 1;
  return `${(v / unit).toFixed(digits).replace(/\.0$/, '')}${mark}`;
}

// Short figures for chart axes: 150000 gives 1.5K.
export function shortMoneyText(amount: number): string {
  const v = amount / 100;
  const mag = Math.abs(v);
  if (mag >= 1_000_000) return scaled(v, 1_000_000, 10_000_000, 'M');
  if (mag >= 1_000) return scaled(v, 1_000, 10_000, 'K');
  const r = Math.round(v);
  return String(r === 0 ? 0 : r);
}

export function parseWholeNumber(text: string | null | undefined): number | undefined {
  if (text == null) return undefined;
  const t = text.trim();
  if (!/^-?\d+$/.test(t)) return undefined;
  const b = BigInt(t);
  if (b > MAX_EXACT || b < -MAX_EXACT) return undefined;
  const n = Number(b);
  return n === 0 ? 0 : n;
}
