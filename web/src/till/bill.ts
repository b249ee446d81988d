// The bill being rung up. It lives only in this window until payment: kept in
// browser storage per user, parked on the server as a held bill's payload.
import { billKey, storageGet, storageRemove, storageSet } from '../lib/storage';

export interface BillLine {
  pid: number;
  packId: number;
  size: number;
  name: string;
  price: number;
  qty: number;
  stock: number;
  reorder: number;
  unit: string;
}

export interface Bill {
  lines: BillLine[];
  discount: number;
}

export const EMPTY_BILL: Bill = { lines: [], discount: 0 };

export function subtotalOf(lines: readonly BillLine[]): number {
  return lines.reduce((s, l) => s + l.qty * l.price, 0);
}

export function totalOf(bill: Bill): number {
  return subtotalOf(bill.lines) - bill.discount;
}

export function itemCount(lines: readonly BillLine[]): number {
  return lines.reduce((s, l) => s + l.qty, 0);
}

export function piecesInBill(lines: readonly BillLine[], pid: number): number {
  return lines.reduce((s, l) => (l.pid === pid ? s + l.qty * l.size : s), 0);
}

export function findLine(lines: readonly BillLine[], pid: number, packId: number): number {
  return lines.findIndex((l) => l.pid === pid && l.packId === packId);
}

// A discount never stays above what the lines add up to.
export function withLines(bill: Bill, lines: BillLine[]): Bill {
  const discount = subtotalOf(lines) < bill.discount ? 0 : bill.discount;
  return { lines, discount };
}

export function setLineQty(bill: Bill, index: number, qty: number): Bill {
  const lines = bill.lines.map((l, i) => (i === index ? { ...l, qty } : l));
  return withLines(bill, lines);
}

export function removeLine(bill: Bill, index: number): Bill {
  return withLines(
    bill,
    bill.lines.filter((_, i) => i !== index),
  );
}

// The selection after removing the line at index: the line now at the same
// place, else the new last line, else none.
export function selectionAfterRemove(index: number, remaining: number): number | null {
  if (remaining === 0) return null;
  return Math.min(index, remaining - 1);
}

// Percent discounts: p above 100 counts as 100; halves round up.
export function percentDiscount(subtotal: number, text: string): number | undefined {
  const t = text.trim();
  if (!/^(\d+(\.\d*)?|\.\d+)$/.test(t)) return undefined;
  const p = Math.min(Number(t), 100);
  if (!Number.isFinite(p) || p < 0) return undefined;
  return Math.floor((subtotal * p) / 100 + 0.5);
}

function int(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isSafeInteger(v) ? v : undefined;
}

function readLine(v: unknown): BillLine | undefined {
  if (!v || typeof v !== 'object') return undefined;
  const o = v as Record<string, unknown>;
  const pid = int(o.pid);
  const packId = int(o.packId);
  const size = int(o.size);
  const price = int(o.price);
  const qty = int(o.qty);
  if (pid === undefined || packId === undefined || size === undefined || price === undefined || qty === undefined)
    return undefined;
  if (typeof o.name !== 'string' || qty < 1 || size < 1) return undefined;
  return {
    pid,
    packId,
    size,
    name: o.name,
    price,
    qty,
    stock: int(o.stock) ?? 0,
    reorder: int(o.reorder) ?? 0,
    unit: typeof o.unit === 'string' ? o.unit : 'pc',
  };
}

// A stored or held bill as text; anything unreadable is an empty bill, and
// lines that do not read are left out.
export function parseBill(text: string | null | undefined): Bill {
  if (!text) return { lines: [], discount: 0 };
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return { lines: [], discount: 0 };
  }
  if (!data || typeof data !== 'object' || !Array.isArray((data as { lines?: unknown }).lines))
    return { lines: [], discount: 0 };
  const lines = ((data as { lines: unknown[] }).lines.map(readLine).filter(Boolean) as BillLine[]) ?? [];
  const d = int((data as { discount?: unknown }).discount) ?? 0;
  const discount = d > 0 && d <= subtotalOf(lines) ? d : 0;
  return { lines, discount };
}

export function billText(bill: Bill): string {
  return JSON.stringify({ lines: bill.lines, discount: bill.discount });
}

export function loadStoredBill(userId: number): Bill {
  return parseBill(storageGet(billKey(userId)));
}

export function storeBill(userId: number, bill: Bill): void {
  if (bill.lines.length > 0 || bill.discount !== 0) storageSet(billKey(userId), billText(bill));
  else storageRemove(billKey(userId));
}
