// Words and small rules shared by the product, stock and count screens.
import type { Pack } from '../lib/text';
import { MINUS } from '../lib/text';

const MOVEMENT_WORDS: Record<string, string> = {
  sale: 'Sold',
  void: 'Sale cancelled',
  delivery: 'Delivery',
  adjust: 'Adjusted',
  count: 'Stock count',
  opening: 'Opening stock',
  unit_change: 'Counted in pieces',
};

export function movementWord(kind: string): string {
  return MOVEMENT_WORDS[kind] ?? kind;
}

// The note under a movement only when it says more than the kind word.
export function movementNote(kind: string, note: string | null | undefined): string {
  const n = (note ?? '').trim();
  return n && n !== movementWord(kind) ? n : '';
}

// Colour of a signed change: losses red, except sales, which are the normal way out.
export function changeTone(kind: string, qty: number): '' | 'neg' | 'pos' {
  if (qty > 0) return 'pos';
  if (qty < 0 && kind !== 'sale') return 'neg';
  return '';
}

export function signedText(n: number): string {
  if (n > 0) return `+${n}`;
  if (n < 0) return `${MINUS}${-n}`;
  return '0';
}

export type Direction = 'remove' | 'add';

export interface AdjustReason {
  value: string;
  label: string;
  // undefined: the user chooses.
  direction?: Direction;
}

export const ADJUST_REASONS: AdjustReason[] = [
  { value: 'damaged', label: 'Damaged', direction: 'remove' },
  { value: 'expired', label: 'Expired', direction: 'remove' },
  { value: 'missing', label: 'Missing / stolen', direction: 'remove' },
  { value: 'own_use', label: 'Used in shop / taken home', direction: 'remove' },
  { value: 'returned', label: 'Returned to supplier', direction: 'remove' },
  { value: 'found', label: 'Found extra stock', direction: 'add' },
  { value: 'correction', label: 'Correction (either way)' },
];

// The sign an adjustment gets: the reason's own direction, or the chosen one.
export function reasonSign(reason: string, chosen: Direction = 'remove'): 1 | -1 {
  const r = ADJUST_REASONS.find((x) => x.value === reason);
  const dir = r?.direction ?? chosen;
  return dir === 'add' ? 1 : -1;
}

export const UNIT_WORDS = ['pc', 'pack', 'strip', 'sachet', 'tin', 'bottle', 'box', 'bag', 'carton', 'crate', 'kg', 'litre', 'roll', 'dozen'];
export const PIECE_NAMES = ['bottle', 'can', 'sachet', 'tin', 'packet', 'piece', 'roll', 'bar', 'cup'];

// Percent of the price kept as profit, to one decimal; none when the price is 0.
export function marginOf(cost: number, price: number): number | undefined {
  if (!price) return undefined;
  return Math.round(((price - cost) / price) * 100 * 10) / 10;
}

export interface Paid {
  paid_cash?: number;
  paid_momo?: number;
  paid_card?: number;
  paid_credit?: number;
}

export function paidByText(s: Paid): string {
  const parts: string[] = [];
  if ((s.paid_cash ?? 0) > 0) parts.push('Cash');
  if ((s.paid_momo ?? 0) > 0) parts.push('MoMo');
  if ((s.paid_card ?? 0) > 0) parts.push('Card');
  if ((s.paid_credit ?? 0) > 0) parts.push('Credit');
  return parts.length ? parts.join(' + ') : '—';
}

export function capitalised(word: string): string {
  return word ? word.charAt(0).toUpperCase() + word.slice(1) : word;
}

// A product as the list gives it.
export interface Product {
  id: number;
  name: string;
  barcode: string | null;
  category: string | null;
  category_id: number | null;
  unit: string;
  cost_price?: number;
  sell_price: number;
  stock: number;
  reorder_level: number;
  active: number;
  packs: (Pack & { id: number; sell_price: number; barcode: string | null })[];
  created_at?: string;
  updated_at?: string;
}

// The list search: the name contains the text (any case), or a barcode of the
// product or of one of its packs equals it.
export function productMatches(p: Product, text: string, lower = text.toLowerCase()): boolean {
  if (!text) return true;
  if (p.name.toLowerCase().includes(lower)) return true;
  return hasBarcode(p, text);
}

export function hasBarcode(p: Product, code: string): boolean {
  if (!code) return false;
  if (p.barcode === code) return true;
  return p.packs.some((k) => k.barcode === code);
}

export type StockFilter = 'all' | 'low' | 'out' | 'hidden';

export function stockFilterMatches(p: Product, f: StockFilter): boolean {
  if (f === 'low') return p.stock <= p.reorder_level;
  if (f === 'out') return p.stock <= 0;
  return true;
}

export const PICKER_LIMIT = 8;

export interface Picked {
  product: Product;
  pack: Product['packs'][number] | null;
}

// The picker's list: barcode holders and products whose name holds every word
// of the text, in list order, at most eight.
export function pickerMatches(list: Product[], text: string): Product[] {
  const t = text.trim();
  if (!t) return [];
  const words = t.toLowerCase().split(/\s+/);
  const out: Product[] = [];
  for (const p of list) {
    if (hasBarcode(p, t) || words.every((w) => p.name.toLowerCase().includes(w))) {
      out.push(p);
      if (out.length === PICKER_LIMIT) break;
    }
  }
  return out;
}

export function packWithBarcode(p: Product, code: string): Product['packs'][number] | null {
  const t = code.trim();
  if (!t) return null;
  return p.packs.find((k) => k.barcode === t) ?? null;
}
