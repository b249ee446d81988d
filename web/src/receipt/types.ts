export interface ReceiptItem {
  name: string;
  qty: number;
  unit_price: number;
  line_total: number;
}

// The receipt of a sale as the server builds it; drafts and samples made by the
// client use the same keys.
export interface Receipt {
  sale_id?: number;
  shop_name: string;
  address: string;
  phone: string;
  tin: string;
  receipt_no?: number | null;
  date: string;
  served_by: string;
  customer: string;
  items: ReceiptItem[];
  subtotal: number;
  discount: number;
  total: number;
  cash: number;
  momo: number;
  card: number;
  credit: number;
  amount_given: number;
  change: number;
  momo_ref: string;
  amount_words: string;
  tax_note: string;
  footer: string;
  credit_line: string;
  currency: string;
  status: string;
  print_count?: number;
  width?: number;
  customer_owes?: number;
}

export const DEFAULT_WIDTH = 48;

export function receiptWidth(r: Pick<Receipt, 'width'>): number {
  return typeof r.width === 'number' && Number.isFinite(r.width) ? r.width : DEFAULT_WIDTH;
}

// Below 40 characters a line, the receipt is for 58 mm paper.
export function isNarrow(r: Pick<Receipt, 'width'>): boolean {
  return receiptWidth(r) < 40;
}

export function receiptCurrency(r: Pick<Receipt, 'currency'>): string {
  return r.currency || 'GH¢';
}

// Which payment lines a receipt shows.
export function paymentLines(r: Receipt) {
  const cashShown = r.amount_given > 0 || r.cash > 0;
  return {
    amountGiven: cashShown,
    momo: r.momo > 0,
    card: r.card > 0,
    credit: r.credit > 0,
    change: cashShown,
    owes: r.credit > 0 && (r.customer_owes ?? 0) > 0,
  };
}
