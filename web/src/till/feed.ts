// The till's lean product list: each product an array in the order the
// answer names in "fields", read back here into the till's own records.
import type { TillPack, TillProduct } from './catalogue';

export interface TillFeed {
  fields: string[];
  pack_fields: string[];
  rows: unknown[][];
}

// Index of every wanted name in `fields`; a missing one is a fault of the
// answer, not a product without it.
function places<K extends string>(fields: string[], wanted: readonly K[]): Record<K, number> {
  const out = {} as Record<K, number>;
  for (const k of wanted) {
    const i = fields.indexOf(k);
    if (i < 0) throw new Error(`The product list has no "${k}".`);
    out[k] = i;
  }
  return out;
}

const PRODUCT_KEYS = ['id', 'name', 'barcode', 'category', 'unit', 'sell_price', 'stock', 'reorder_level', 'packs'] as const;
const PACK_KEYS = ['id', 'name', 'qty', 'sell_price', 'barcode'] as const;

export function readTillFeed(feed: TillFeed): TillProduct[] {
  const f = places(feed.fields, PRODUCT_KEYS);
  const k = places(feed.pack_fields, PACK_KEYS);
  return feed.rows.map((r) => ({
    id: r[f.id] as number,
    name: r[f.name] as string,
    barcode: r[f.barcode] as string | null,
    category: r[f.category] as string | null,
    unit: r[f.unit] as string,
    sell_price: r[f.sell_price] as number,
    stock: r[f.stock] as number,
    reorder_level: r[f.reorder_level] as number,
    packs: ((r[f.packs] as unknown[][] | null) ?? []).map(
      (p): TillPack => ({
        id: p[k.id] as number,
        name: p[k.name] as string,
        qty: p[k.qty] as number,
        sell_price: p[k.sell_price] as number,
        barcode: p[k.barcode] as string,
      }),
    ),
  }));
}
