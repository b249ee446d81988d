// How a bill is paid: the amounts sent with the sale, worked out from the
// method and what the cashier typed.
import { moneyText } from '../lib/money';
import { countText } from '../lib/text';
import type { BillLine } from './bill';

export type PayMethod = 'cash' | 'momo' | 'mixed' | 'card' | 'credit';

export const PAY_METHODS: { value: PayMethod; label: string }[] = [
  { value: 'cash', label: 'Cash' },
  { value: 'momo', label: 'MoMo' },
  { value: 'mixed', label: 'Cash + MoMo' },
  { value: 'card', label: 'Card' },
  { value: 'credit', label: 'Credit' },
];

// What the cashier typed; undefined while a box is empty.
export interface PayInput {
  method: PayMethod;
  total: number;
  cashTyped?: number;
  momoTyped?: number;
  payNowTyped?: number;
  typedName: string;
  customer?: { id: number; name: string } | null;
}

export interface PayFigures {
  cashGiven: number;
  momo: number;
  card: number;
  credit: number;
  customerName: string;
  cashDue: number;
  change: number;
}

export function payFigures(p: PayInput): PayFigures {
  const t = p.total;
  let cashGiven = 0;
  let momo = 0;
  let card = 0;
  let credit = 0;
  let customerName = p.typedName;
  switch (p.method) {
    case 'cash':
      cashGiven = p.cashTyped ?? t;
      break;
    case 'momo':
      momo = t;
      break;
    case 'mixed':
      momo = Math.min(p.momoTyped ?? 0, t);
      cashGiven = p.cashTyped ?? Math.max(0, t - momo);
      break;
    case 'card':
      card = t;
      break;
    case 'credit': {
      cashGiven = Math.min(p.payNowTyped ?? 0, t);
      credit = t - cashGiven;
      customerName = p.customer?.name ?? '';
      break;
    }
  }
  const cashDue = t - (momo + card + credit);
  return { cashGiven, momo, card, credit, customerName, cashDue, change: cashGiven - cashDue };
}

export function canComplete(p: PayInput, f: PayFigures): boolean {
  if (p.method === 'credit') return !!p.customer && (p.payNowTyped ?? 0) <= p.total;
  if (p.method === 'mixed' && (p.momoTyped ?? 0) > p.total) return false;
  return f.cashDue <= 0 || f.cashGiven >= f.cashDue;
}

const QUICK_STEPS = [500, 1000, 2000, 5000, 10000, 20000];
const MAX_QUICK = 5;

// "Exact", then the due rounded up to notes the customer is likely to hand over.
export function quickCashAmounts(due: number): number[] {
  if (due <= 0) return [];
  const out = [due];
  for (const step of QUICK_STEPS) {
    if (out.length >= MAX_QUICK) break;
    const up = Math.ceil(due / step) * step;
    if (up > due && !out.includes(up)) out.push(up);
  }
  return out;
}

export function quickCashLabel(amount: number, first: boolean): string {
  return first ? 'Exact' : moneyText(amount).replace(/\.00$/, '');
}

// One reference per payment dialog: repeating an attempt after a lost answer
// finds the sale the first attempt stored.
export function newClientRef(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

export interface SaleRequest {
  client_ref: string;
  items: { product_id: number; pack_id: number; qty: number }[];
  discount: number;
  cash_given: number;
  momo: number;
  card: number;
  credit: number;
  momo_ref: string;
  customer_id: number;
  customer_name: string;
  expected_total: number;
}

export function saleRequest(
  clientRef: string,
  lines: readonly BillLine[],
  discount: number,
  total: number,
  input: PayInput,
  f: PayFigures,
  momoRef: string,
): SaleRequest {
  return {
    client_ref: clientRef,
    items: lines.map((l) => ({ product_id: l.pid, pack_id: l.packId, qty: l.qty })),
    discount,
    cash_given: f.cashGiven,
    momo: f.momo,
    card: f.card,
    credit: f.credit,
    momo_ref: input.method === 'momo' || input.method === 'mixed' ? momoRef.trim() : '',
    customer_id: input.method === 'credit' ? (input.customer?.id ?? 0) : 0,
    customer_name: f.customerName.trim(),
    expected_total: total,
  };
}

export function isPriceChange(err: unknown): boolean {
  const e = err as { status?: number; message?: string } | null;
  return !!e && e.status === 409 && typeof e.message === 'string' && e.message.includes('Prices changed');
}

export interface StockAlert {
  id: number;
  name: string;
  stock: number;
  unit?: string | null;
}

export function stockAlertText(a: StockAlert, packs: { name: string; qty: number }[] | undefined): string {
  if (a.stock <= 0) return `${a.name} is finished. Time to restock.`;
  return `${a.name} is running low: ${countText({ unit: a.unit, packs: packs ?? [] }, a.stock)} left.`;
}
