// Figures and words shared by the cash-up views.

export interface ShiftFigures {
  opening_float?: number;
  sales_count?: number;
  sales_total?: number;
  cash_sales?: number;
  momo_sales?: number;
  card_sales?: number;
  credit_sales?: number;
  refunds?: number;
  payouts?: number;
  collections?: number;
  expected_cash?: number;
  void_count?: number;
}

export type Tone = 'green' | 'red' | 'amber' | '';

export interface CountResult {
  text: string;
  tone: Tone;
}

// Variance = counted − expected: below 0 the drawer is short.
export function countResult(variance: number | null | undefined, money: (v: number) => string): CountResult {
  if (variance === null || variance === undefined) return { text: '—', tone: '' };
  if (variance === 0) return { text: 'Balanced', tone: 'green' };
  if (variance < 0) return { text: `Short ${money(-variance)}`, tone: 'red' };
  return { text: `Over ${money(variance)}`, tone: 'amber' };
}

export interface StatementRow {
  label: string;
  // Text rows (receipts) carry no amount.
  amount?: number;
  text?: string;
  result?: CountResult;
  kind?: 'total' | 'gap' | 'small';
}

// The cash statement of a shift, top to bottom.
export function cashStatement(
  f: ShiftFigures,
  count: { counted: number; variance: number } | null,
  money: (v: number) => string,
): StatementRow[] {
  const rows: StatementRow[] = [{ label: 'Starting float', amount: f.opening_float ?? 0 }];
  rows.push({ label: '+ Cash sales', amount: f.cash_sales ?? 0 });
  if ((f.collections ?? 0) > 0) rows.push({ label: '+ Debts paid in cash', amount: f.collections });
  if ((f.refunds ?? 0) > 0) rows.push({ label: '− Cash given back for cancelled sales', amount: f.refunds });
  if ((f.payouts ?? 0) > 0) rows.push({ label: '− Paid out of the drawer', amount: f.payouts });
  rows.push({ label: 'Cash that should be in the drawer', amount: f.expected_cash ?? 0, kind: 'total' });
  if (count) {
    rows.push({ label: 'Cash counted', amount: count.counted });
    rows.push({ label: 'Difference', result: countResult(count.variance, money) });
  }
  rows.push({ label: '', kind: 'gap' });
  rows.push({ label: 'MoMo received (not in drawer)', amount: f.momo_sales ?? 0, kind: 'small' });
  if ((f.card_sales ?? 0) > 0) rows.push({ label: 'Card', amount: f.card_sales, kind: 'small' });
  if ((f.credit_sales ?? 0) > 0) rows.push({ label: 'Sold on credit', amount: f.credit_sales, kind: 'small' });
  const voids = f.void_count ?? 0;
  rows.push({
    label: 'Receipts',
    text: `${f.sales_count ?? 0}${voids > 0 ? ` (${voids} cancelled)` : ''}`,
    kind: 'small',
  });
  return rows;
}

// Notes and coins, largest first, in minor units.
export const DENOMINATIONS = [20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 1];

export function denominationLabel(value: number, cur: string): string {
  return value >= 100 ? `${cur} ${value / 100}` : `${value}p`;
}

// Typed numbers per denomination; empty or unreadable boxes count 0.
export function countedTotal(counts: Record<number, string>): number {
  let sum = 0;
  for (const d of DENOMINATIONS) {
    const t = (counts[d] ?? '').trim();
    if (/^\d+$/.test(t)) sum += d * Number(t);
  }
  return sum;
}

export function firstName(fullName: string): string {
  return fullName.trim().split(/\s+/)[0] ?? '';
}
