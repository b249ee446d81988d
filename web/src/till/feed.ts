// The till's lean product list: one array per field, products in name order,
// each product's packs following one another in the pack arrays, and the
// texts that repeat (categories, units, pack names) named by their place in
// a list of their own. Read back here into the till's own records.
import type { TillPack, TillProduct } from './catalogue';

export interface TillFeed {
  count: number;
  categories: string[];
  units: string[];
  pack_names: string[];
  products: Record<string, unknown[]>;
  packs: Record<string, unknown[]>;
}

const PRODUCT_KEYS = ['id', 'name', 'barcode', 'category', 'unit', 'sell_price', 'stock', 'reorder_level', 'packs'] as const;
const PACK_KEYS = ['id', 'name', 'qty', 'sell_price', 'barcode'] as const;

// Every wanted column, each as long as the list says; a missing or short one
// is a fault of the answer, not products without the field.
function columns<K extends string>(
  table: Record<string, unknown[]> | undefined,
  wanted: readonly K[],
  length: number,
): Record<K, unknown[]> {
  const out = {} as Record<K, unknown[]>;
  for (const k of wanted) {
    const column = table?.[k];
    if (!Array.isArray(column)) throw new Error(`The product list has no "${k}".`);
    if (column.length !== length) throw new Error(`The product list's "${k}" does not match its count.`);
    out[k] = column;
  }
  return out;
}

const NO_PACKS: TillPack[] = [];

// The text at a cell's place in its list; null for none (or a place the
// list does not have).
function textAt(texts: readonly string[] | undefined, place: unknown): string | null {
  return typeof place === 'number' ? (texts?.[place] ?? null) : null;
}

export function readTillFeed(feed: TillFeed): TillProduct[] {
  const n = feed.count;
  const p = columns(feed.products, PRODUCT_KEYS, n);
  const counts = p.packs as number[];
  let packTotal = 0;
  for (let i = 0; i < n; i++) {
    const c = counts[i];
    if (!Number.isInteger(c) || c < 0) throw new Error('The product list\'s "packs" are not counts.');
    packTotal += c;
  }
  const k = columns(feed.packs, PACK_KEYS, packTotal);
  const out = new Array<TillProduct>(n);
  let j = 0;
  for (let i = 0; i < n; i++) {
    const m = counts[i];
    let packs = NO_PACKS;
    if (m > 0) {
      packs = new Array<TillPack>(m);
      for (let q = 0; q < m; q++, j++) {
        packs[q] = {
          id: k.id[j] as number,
          name: textAt(feed.pack_names, k.name[j]) as string,
          qty: k.qty[j] as number,
          sell_price: k.sell_price[j] as number,
          barcode: k.barcode[j] as string,
        };
      }
    }
    out[i] = {
      id: p.id[i] as number,
      name: p.name[i] as string,
      barcode: p.barcode[i] as string | null,
      category: textAt(feed.categories, p.category[i]),
      unit: textAt(feed.units, p.unit[i]) as string,
      sell_price: p.sell_price[i] as number,
      stock: p.stock[i] as number,
      reorder_level: p.reorder_level[i] as number,
      packs,
    };
  }
  return out;
}
