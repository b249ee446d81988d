import { post } from '../api/client';
import { receiptLogoData } from '../lib/logo';
import { moneyText } from '../lib/money';
import { sampleReceipt } from './build';
import { printPage } from './printPage';
import { isNarrow, paymentLines, receiptCurrency, type Receipt } from './types';

type Settings = Record<string, string | undefined>;

export function escapeHtml(v: unknown): string {
  return String(v ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

function pageOrigin(): string {
  return typeof window !== 'undefined' ? window.location.origin : '';
}

const row = (label: string, value: string, cls = '') =>
  `<div class="row${cls ? ` ${cls}` : ''}"><span>${label}</span><span>${value}</span></div>`;

// The page describes its paper on the root element; printPage turns that into
// an exact page size once the content has been laid out.
function pageShell(opts: {
  title: string;
  paperMm: number;
  marginYmm: number;
  marginXmm: number;
  css: string;
  body: string;
}): string {
  return (
    `<!doctype html><html lang="en" data-paper-width="${opts.paperMm}" data-paper-margin="${opts.marginYmm} ${opts.marginXmm}">` +
    `<head><meta charset="utf-8"><title>${opts.title}</title><style>` +
    `@page{margin:${opts.marginYmm}mm ${opts.marginXmm}mm}` +
    `html,body{margin:0;padding:0;background:#fff}` +
    `body{width:${opts.paperMm - 2 * opts.marginXmm}mm;color:#000}` +
    opts.css +
    `</style></head><body>${opts.body}</body></html>`
  );
}

export function receiptPrintPage(receipt: Receipt, copy: boolean, logo?: string | null, origin = pageOrigin()): string {
  const narrow = isNarrow(receipt);
  const cur = escapeHtml(receiptCurrency(receipt));
  const m = (v: number) => `${cur} ${moneyText(v)}`;
  const e = escapeHtml;
  const fontUrl = `${origin}/fonts/AtkinsonMono.ttf`;
  const css =
    `@font-face{font-family:'Atkinson Mono';src:url('${fontUrl}') format('truetype');font-weight:200 800}` +
    `body{font-family:'Atkinson Mono',Consolas,monospace;font-size:${narrow ? 10.5 : 11.5}px;line-height:1.35}` +
    `.c{text-align:center}.b{font-weight:700}` +
    `.logo{display:block;margin:0 auto 2mm;max-width:60%;max-height:${narrow ? 18 : 22}mm;filter:grayscale(1)}` +
    `.shop{text-align:center;font-size:${narrow ? 14 : 16}px;font-weight:800}` +
    `.rule{border:0;border-top:1px dashed #000;margin:1.2mm 0}` +
    `table{width:100%;border-collapse:collapse}th,td{padding:0;vertical-align:top;text-align:right;font-weight:inherit}` +
    `th{font-weight:700}th+th,td+td{padding-left:1.5mm}th:first-child,td:first-child{text-align:left;padding-right:2mm}` +
    `.row{display:flex;flex-wrap:wrap;justify-content:space-between;column-gap:2mm}.row span:last-child{margin-left:auto;text-align:right}` +
    `.total{font-size:${narrow ? 12.5 : 13.5}px;font-weight:800}` +
    `.words{font-size:${narrow ? 9.5 : 10.5}px}`;

  const parts: string[] = [];
  if (logo) parts.push(`<img class="logo" src="${e(logo)}" alt="">`);
  parts.push(`<div class="shop">${e(receipt.shop_name)}</div>`);
  if (receipt.address) parts.push(`<div class="c">${e(receipt.address)}</div>`);
  if (receipt.phone) parts.push(`<div class="c">${e(receipt.phone)}</div>`);
  if (receipt.tin) parts.push(`<div class="c">TIN No: ${e(receipt.tin)}</div>`);
  if (receipt.status === 'voided') parts.push(`<div class="c b">*** CANCELLED SALE ***</div>`);
  else if (copy) parts.push(`<div class="c">--- COPY ---</div>`);
  if (receipt.customer) parts.push(`<div>Customer: ${e(receipt.customer)}</div>`);
  parts.push('<hr class="rule">');

  const lines = receipt.items
    .map((i) =>
      narrow
        ? `<tr><td>${e(i.name)}<br>&nbsp;&nbsp;${e(i.qty)} x ${moneyText(i.unit_price)}</td><td>${moneyText(i.line_total)}</td></tr>`
        : `<tr><td>${e(i.name)}</td><td>${e(i.qty)}</td><td>${moneyText(i.unit_price)}</td><td>${moneyText(i.line_total)}</td></tr>`,
    )
    .join('');
  const head = narrow
    ? '<tr><th>Product Name</th><th>Amt</th></tr>'
    : '<tr><th>Product Name</th><th>Qty</th><th>Price</th><th>Amt</th></tr>';
  parts.push(`<table><thead>${head}</thead><tbody>${lines}</tbody></table>`);
  parts.push('<hr class="rule">');

  if (receipt.discount > 0) {
    parts.push(row('Subtotal', m(receipt.subtotal)));
    parts.push(row('Discount', `-${m(receipt.discount)}`));
  }
  parts.push(row('Total Sales', m(receipt.total), 'total'));
  parts.push(`<div class="words">${e(receipt.amount_words)}</div>`);
  parts.push('<hr class="rule">');

  const show = paymentLines(receipt);
  if (show.amountGiven) parts.push(row('Amount Given', m(receipt.amount_given)));
  if (show.momo) parts.push(row(`Mobile Money${receipt.momo_ref ? ` (${e(receipt.momo_ref)})` : ''}`, m(receipt.momo)));
  if (show.card) parts.push(row('Card', m(receipt.card)));
  if (show.credit) parts.push(row('On credit', m(receipt.credit)));
  if (show.change) parts.push(row('Change', m(receipt.change)));
  if (show.owes) parts.push(row('Customer now owes', m(receipt.customer_owes ?? 0)));

  if (receipt.tax_note) parts.push(`<div class="c">${e(receipt.tax_note)}</div>`);
  parts.push(row('Sales Date', e(receipt.date)));
  parts.push(row(`Served By: ${e(receipt.served_by)}`, `Rec. No: ${e(receipt.receipt_no ?? '')}`));
  if (receipt.footer) parts.push(`<div class="c">${e(receipt.footer)}</div>`);
  if (receipt.credit_line) parts.push(`<div class="c">${e(receipt.credit_line)}</div>`);

  return pageShell({
    title: `Receipt ${e(receipt.receipt_no ?? '')}`,
    paperMm: narrow ? 58 : 80,
    marginYmm: 2,
    marginXmm: 3,
    css,
    body: parts.join(''),
  });
}

export interface DayShift {
  id: number;
  cashier: string;
  status: string;
  variance: number | null;
  counted_cash?: number | null;
  expected_cash?: number | null;
}

export interface DayReport {
  date: string;
  sales_count?: number;
  gross?: number;
  discount?: number;
  net?: number;
  cash?: number;
  momo?: number;
  card?: number;
  credit?: number;
  cost?: number;
  gross_profit?: number;
  collected?: number;
  expenses?: number;
  void_count?: number;
  void_total?: number;
  shifts?: DayShift[];
}

export function shiftOutcome(s: DayShift, m: (v: number | undefined | null) => string): string {
  if (s.status === 'open') return 'still open';
  const v = s.variance ?? 0;
  if (v === 0) return 'balanced';
  return v < 0 ? `short ${m(-v)}` : `over ${m(v)}`;
}

export function daySummaryPrintPage(report: DayReport, shopName: string, cur: string, logo?: string | null): string {
  const e = escapeHtml;
  const m = (v: number | undefined | null) => `${e(cur)} ${moneyText(v ?? 0)}`;
  const css =
    `body{font-family:Consolas,monospace;font-size:11.5px;line-height:1.35}` +
    `h1{font-size:15px;text-align:center;margin:0 0 1mm}.c{text-align:center}.b{font-weight:700}` +
    `.logo{display:block;margin:0 auto 2mm;max-width:60%;max-height:20mm;filter:grayscale(1)}` +
    `.rule{border:0;border-top:1px dashed #000;margin:1.2mm 0}` +
    `.row{display:flex;flex-wrap:wrap;justify-content:space-between;column-gap:2mm}.row span:last-child{margin-left:auto;text-align:right}`;
  const p: string[] = [];
  if (logo) p.push(`<img class="logo" src="${e(logo)}" alt="">`);
  p.push(`<h1>${e(shopName)}<br>Day summary</h1>`);
  p.push(`<div class="c">${e(report.date)}</div>`);
  p.push('<hr class="rule">');
  p.push(row('Receipts', e(report.sales_count ?? 0)));
  p.push(row('Gross sales', m(report.gross)));
  p.push(row('Discounts', m(report.discount)));
  p.push(row('Net sales', m(report.net), 'b'));
  p.push(row('Cancelled', `${e(report.void_count ?? 0)} (${m(report.void_total)})`));
  p.push('<hr class="rule">');
  p.push(row('Cash', m(report.cash)));
  p.push(row('Mobile Money', m(report.momo)));
  p.push(row('Card', m(report.card)));
  p.push(row('Credit given', m(report.credit)));
  p.push(row('Debt collected', m(report.collected)));
  p.push(row('Expenses', m(report.expenses)));
  p.push('<hr class="rule">');
  p.push(row('Cost of goods', m(report.cost)));
  p.push(row('Gross profit', m(report.gross_profit), 'b'));
  p.push('<hr class="rule">');
  for (const s of report.shifts ?? []) p.push(row(e(s.cashier), shiftOutcome(s, m)));
  return pageShell({ title: 'Day summary', paperMm: 80, marginYmm: 3, marginXmm: 3, css, body: p.join('') });
}

// Prints a sale's receipt the way the shop prints: through the print dialog,
// or straight to the receipt printer by the program.
export async function printSaleReceipt(settings: Settings, saleId: number, receipt: Receipt): Promise<void> {
  const copy = (receipt.print_count ?? 0) > 0;
  if (settings.print_mode === 'escpos') {
    await post(`/print/sale/${saleId}`, {});
    return;
  }
  const logo = await receiptLogoData(settings as Record<string, string>);
  await printPage(receiptPrintPage(receipt, copy, logo));
  await post(`/sales/${saleId}/printed`, {});
}

export async function printSampleReceipt(settings: Settings, width: number, servedBy: string): Promise<void> {
  const receipt = { ...sampleReceipt(settings, servedBy), width };
  const logo = await receiptLogoData(settings as Record<string, string>);
  await printPage(receiptPrintPage(receipt, false, logo));
}

export async function printDaySummary(report: DayReport, settings: Settings, cur: string): Promise<void> {
  const logo = await receiptLogoData(settings as Record<string, string>);
  await printPage(daySummaryPrintPage(report, settings.shop_name ?? '', cur, logo));
}
