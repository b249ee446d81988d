import { receiptDateText } from '../lib/dates';
import { parseWholeNumber } from '../lib/money';
import { amountInWords } from '../lib/words';
import type { Receipt } from './types';

type Settings = Record<string, string | undefined>;

export interface DraftLine {
  name: string;
  qty: number;
  unit_price: number;
}

export interface DraftInput {
  settings: Settings;
  servedBy: string;
  lines: DraftLine[];
  discount?: number;
  cashGiven?: number;
  momo?: number;
  card?: number;
  credit?: number;
  momoRef?: string;
  customer?: string;
  now?: Date;
}

function widthSetting(settings: Settings): number {
  return parseWholeNumber(settings.receipt_width) ?? 48;
}

function shopPart(settings: Settings) {
  return {
    shop_name: settings.shop_name ?? '',
    address: settings.shop_address ?? '',
    phone: settings.shop_phone ?? '',
    tin: settings.shop_tin ?? '',
    tax_note: settings.receipt_tax_note ?? '',
    footer: settings.receipt_footer ?? '',
    credit_line: settings.receipt_credit ?? '',
  };
}

// The receipt as it will look, drawn live while the payment is taken.
export function draftReceipt(input: DraftInput): Receipt {
  const items = input.lines.map((l) => ({
    name: l.name,
    qty: l.qty,
    unit_price: l.unit_price,
    line_total: l.qty * l.unit_price,
  }));
  const subtotal = items.reduce((s, i) => s + i.line_total, 0);
  const discount = input.discount ?? 0;
  const total = subtotal - discount;
  const momo = input.momo ?? 0;
  const card = input.card ?? 0;
  const credit = input.credit ?? 0;
  const given = input.cashGiven ?? 0;
  const cash = Math.max(0, total - (momo + card + credit));
  return {
    ...shopPart(input.settings),
    receipt_no: null,
    date: receiptDateText(input.now ?? new Date()),
    served_by: input.servedBy,
    customer: input.customer ?? '',
    items,
    subtotal,
    discount,
    total,
    cash,
    momo,
    card,
    credit,
    amount_given: given > 0 || cash > 0 ? given : 0,
    change: Math.max(0, given - cash),
    momo_ref: input.momoRef ?? '',
    amount_words: amountInWords(total),
    currency: input.settings.currency ?? '',
    status: 'completed',
    width: widthSetting(input.settings),
  };
}

// A made-up sale that shows how the shop's receipt will look.
export function sampleReceipt(settings: Settings, servedBy: string, now: Date = new Date()): Receipt {
  const total = 14350;
  return {
    ...shopPart(settings),
    receipt_no: parseWholeNumber(settings.receipt_start_no) ?? 1,
    date: receiptDateText(now),
    served_by: servedBy,
    customer: '',
    items: [
      { name: 'Rice 5kg', qty: 1, unit_price: 8000, line_total: 8000 },
      { name: 'Milo 3 in 1 strip', qty: 1, unit_price: 3800, line_total: 3800 },
      { name: 'Tomato paste 200g sachet', qty: 3, unit_price: 850, line_total: 2550 },
    ],
    subtotal: total,
    discount: 0,
    total,
    cash: total,
    momo: 0,
    card: 0,
    credit: 0,
    amount_given: 15000,
    change: 650,
    momo_ref: '',
    amount_words: amountInWords(total),
    currency: settings.currency || 'GH¢',
    status: 'completed',
    width: widthSetting(settings),
  };
}
