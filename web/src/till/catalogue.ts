// Finding products at the till: the whole list is loaded once and searched
// here, so typing never waits for the program.
import { countText, type Pack } from '../lib/text';
import { piecesInBill, type BillLine } from './bill';

export interface TillPack extends Pack {
  id: number;
  sell_price: number;
  barcode: string;
}

export interface TillProduct {
  id: number;
  name: string;
  barcode: string | null;
  category: string | null;
  unit: string;
  sell_price: number;
  stock: number;
  reorder_level: number;
  packs: TillPack[];
}

// What one suggestion or scan adds: a product, in one of its packs or as pieces.
export interface Hit {
  product: TillProduct;
  pack: TillPack | null;
}

export const MAX_SUGGESTIONS = 12;
const MAX_MATCHES = 8;

const PLAIN = /^[\x20-\x7e]*$/;
const NOT_ALNUM = /[^a-z0-9]+/g;

// Accents are dropped after the decomposition, so that "cafes" finds "Cafés"
// and a mark never splits a word in two.
export function normaliseName(text: string): string {
  // Most names are plain ASCII: the same answer without the Unicode work,
  // which is most of the time a 20,000-product list takes to get ready.
  if (PLAIN.test(text)) return text.toLowerCase().replace(NOT_ALNUM, ' ').trim();
  return text
    .toLowerCase()
    .normalize('NFKD')
    .replace(/\p{M}+/gu, '')
    .replace(/[^\p{L}\p{N}]+/gu, ' ')
    .trim();
}

// "3*milo", "12 x 4": a quantity for this one addition, then the query.
export function readSearchText(text: string): { qty: number | null; query: string } {
  const m = /^(\d{1,4})\s*[*xX×]\s*(.+)$/s.exec(text);
  if (m) return { qty: Number(m[1]), query: m[2] };
  return { qty: null, query: text };
}

export function hitSize(hit: Hit): number {
  return hit.pack ? hit.pack.qty : 1;
}

export function hitPrice(hit: Hit): number {
  return hit.pack ? hit.pack.sell_price : hit.product.sell_price;
}

export function hitName(hit: Hit): string {
  return hit.pack ? `${hit.product.name} (${hit.pack.name})` : hit.product.name;
}

export function hitBarcode(hit: Hit): string {
  return (hit.pack ? hit.pack.barcode : hit.product.barcode) ?? '';
}

// The list made ready for searching. The normalised names and the barcode
// map are each worked out once, when first needed or when the till is idle
// (`prepareCatalogue`): on a big list each costs some tens of milliseconds,
// which would delay the till's first answer, and a catalogue made only to
// price the bill again after a sale never needs them. Until the map is
// built, barcodes are found by walking the list, which costs under a
// millisecond.
export interface Catalogue {
  products: TillProduct[];
  readonly names: string[];
  order: number[];
  byCode: Map<string, Hit> | null;
  readonly byId: Map<number, TillProduct>;
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

// Positions of the products in alphabetical order, equal names in list
// order. The program sends the list ordered by name already: one pass that
// finds it in order costs a fraction of the sort.
export function alphabeticalOrder(products: readonly TillProduct[]): number[] {
  const order = products.map((_, i) => i);
  for (let i = 1; i < products.length; i++) {
    if (collator.compare(products[i - 1].name, products[i].name) > 0) {
      return order.sort((a, b) => collator.compare(products[a].name, products[b].name));
    }
  }
  return order;
}

export function makeCatalogue(products: TillProduct[]): Catalogue {
  let names: string[] | null = null;
  let byId: Map<number, TillProduct> | null = null;
  return {
    products,
    get names() {
      names ??= products.map((p) => normaliseName(p.name));
      return names;
    },
    order: alphabeticalOrder(products),
    byCode: null,
    // A till that opens on an empty bill needs it only once a line is added.
    get byId() {
      if (!byId) {
        byId = new Map();
        for (const product of products) byId.set(product.id, product);
      }
      return byId;
    },
  };
}

// Every barcode mapped to its first holder in list order (a product's own
// code before its packs').
export function indexBarcodes(cat: Catalogue): void {
  if (cat.byCode) return;
  const byCode = new Map<string, Hit>();
  for (const product of cat.products) {
    if (product.barcode && !byCode.has(product.barcode)) byCode.set(product.barcode, { product, pack: null });
    for (const pack of product.packs ?? []) {
      if (pack.barcode && !byCode.has(pack.barcode)) byCode.set(pack.barcode, { product, pack });
    }
  }
  cat.byCode = byCode;
}

// What the first search would otherwise work out, done while the till waits.
export function prepareCatalogue(cat: Catalogue): void {
  void cat.names;
  indexBarcodes(cat);
}

export function findByBarcode(cat: Catalogue, code: string): Hit | null {
  if (code === '') return null;
  if (cat.byCode) return cat.byCode.get(code) ?? null;
  for (const product of cat.products) {
    if (product.barcode === code) return { product, pack: null };
    for (const pack of product.packs ?? []) if (pack.barcode === code) return { product, pack };
  }
  return null;
}

function wordScore(name: string, word: string): number {
  const at = name.indexOf(word);
  if (at < 0) return -1;
  if (at === 0) return 0;
  return name[at - 1] === ' ' ? 1 : 3;
}

interface Match {
  index: number;
  score: number;
}

export function searchProducts(cat: Catalogue, query: string): Hit[] {
  const q = normaliseName(query);
  if (q === '') return [];
  const barcodeHit = findByBarcode(cat, query.trim());
  const words = q.split(' ');
  const names = cat.names;

  // Only the best few are wanted: keep them sorted as they are found. The
  // products are walked in alphabetical order, so equal scores stay in it.
  const best: Match[] = [];
  const skip = barcodeHit?.product.id;
  for (const i of cat.order) {
    const name = names[i];
    let score = 0;
    for (const w of words) {
      const s = wordScore(name, w);
      if (s < 0) {
        score = -1;
        break;
      }
      score += s;
    }
    if (score < 0 || cat.products[i].id === skip) continue;
    if (best.length === MAX_MATCHES && score >= best[MAX_MATCHES - 1].score) continue;
    let at = best.length;
    while (at > 0 && score < best[at - 1].score) at--;
    best.splice(at, 0, { index: i, score });
    if (best.length > MAX_MATCHES) best.pop();
  }

  const out: Hit[] = barcodeHit ? [barcodeHit] : [];
  for (const m of best) {
    const product = cat.products[m.index];
    for (const pack of product.packs ?? []) out.push({ product, pack });
    out.push({ product, pack: null });
  }
  return out.slice(0, MAX_SUGGESTIONS);
}

// How a product's stock is worded in messages about it.
export function stockWords(p: TillProduct): string {
  return p.packs?.length ? `${countText(p)} of ${p.name}` : `${p.stock} ${p.name}`;
}

export function overStockMessage(p: TillProduct, inBill: number): string {
  let text = `Only ${stockWords(p)} left in stock`;
  if (inBill > 0) text += `, and ${countText(p, inBill)} ${inBill === 1 ? 'is' : 'are'} already in this bill`;
  return `${text}.`;
}

export type ChipTone = 'red' | 'amber' | 'plain';

export interface StockChip {
  tone: ChipTone;
  text: string;
}

interface Stocked {
  stock: number;
  reorder_level: number;
  unit?: string | null;
  packs?: Pack[] | null;
}

export function stockChip(p: Stocked, inBill: number, size = 1): StockChip {
  const r = p.stock - inBill;
  if (r <= 0) {
    return { tone: 'red', text: p.stock <= 0 ? 'Out of stock' : `Last ${countText(p, p.stock)} in this bill` };
  }
  if (r < size) return { tone: 'red', text: `Only ${countText(p, r)} left` };
  if (r <= p.reorder_level) return { tone: 'amber', text: `${countText(p, r)} left — running low` };
  return { tone: 'plain', text: `${countText(p, r)} in stock` };
}

// The stock hint of a bill line: from the current list, or from what the line
// remembered when its product has gone.
export function lineChip(line: BillLine, lines: readonly BillLine[], product: TillProduct | undefined): StockChip {
  const inBill = piecesInBill(lines, line.pid);
  if (product) return stockChip(product, inBill);
  return stockChip({ stock: line.stock, reorder_level: line.reorder, unit: line.unit }, inBill);
}

// Lines priced again from the current list. Lines whose product or pack has
// gone are dropped or kept as they were, as the caller asks.
export interface Repriced {
  lines: BillLine[];
  changed: { name: string; price: number }[];
}

export function currentPrice(cat: Catalogue, line: BillLine): number | undefined {
  const p = cat.byId.get(line.pid);
  if (!p) return undefined;
  if (line.packId === 0) return p.sell_price;
  return p.packs?.find((k) => k.id === line.packId)?.sell_price;
}

export function repriceLines(cat: Catalogue, lines: readonly BillLine[], dropGone: boolean): Repriced {
  const out: BillLine[] = [];
  const changed: { name: string; price: number }[] = [];
  for (const l of lines) {
    const price = currentPrice(cat, l);
    if (price === undefined) {
      if (!dropGone) out.push(l);
      continue;
    }
    if (price !== l.price) {
      changed.push({ name: l.name, price });
      out.push({ ...l, price });
    } else out.push(l);
  }
  return { lines: out, changed };
}
