import { describe, expect, it } from 'vitest';
import type { BillLine } from './bill';
import {
  alphabeticalOrder,
  findByBarcode,
  hitName,
  prepareCatalogue,
  makeCatalogue,
  normaliseName,
  overStockMessage,
  readSearchText,
  repriceLines,
  searchProducts,
  stockChip,
  type TillProduct,
} from './catalogue';

function product(over: Partial<TillProduct> & { id: number; name: string }): TillProduct {
  return { barcode: null, category: null, unit: 'pc', sell_price: 100, stock: 50, reorder_level: 5, packs: [], ...over };
}

const soda = product({
  id: 1,
  name: 'Soda',
  barcode: '111',
  unit: 'bottle',
  stock: 20,
  sell_price: 500,
  packs: [{ id: 10, name: 'Crate', qty: 24, sell_price: 11000, barcode: '222' }],
});
const milo = product({ id: 2, name: 'Milo 3 in 1 strip', barcode: '333', sell_price: 350 });
const miloTin = product({ id: 3, name: 'Tin of Milo 400g', barcode: '222', sell_price: 4200 });
const cocoa = product({ id: 4, name: 'Cocoa Milo-style drink', sell_price: 900 });
const cafe = product({ id: 5, name: 'Café au lait', barcode: '', sell_price: 300 });
const list = [soda, milo, miloTin, cocoa, cafe];
const cat = makeCatalogue(list);

describe('readSearchText', () => {
  it.each<[string, number | null, string]>([
    ['3*milo', 3, 'milo'],
    ['12 x 4', 12, '4'],
    ['2 × soda', 2, 'soda'],
    ['5X milo', 5, 'milo'],
    ['0*milo', 0, 'milo'],
    ['12345*milo', null, '12345*milo'],
    ['milo', null, 'milo'],
    ['6001234567890', null, '6001234567890'],
  ])('%j reads as %s of %j', (text, qty, query) => {
    expect(readSearchText(text)).toEqual({ qty, query });
  });
});

describe('normaliseName', () => {
  it.each([
    ['  Milo-3 in 1 ', 'milo 3 in 1'],
    ['Cafés au lait', 'cafes au lait'],
    ['ＭＩＬＯ', 'milo'],
    ['Tea: (green) / 50g', 'tea green 50g'],
    ['OMO_2kg ~ x', 'omo 2kg x'],
    ['\tSoap\nbar', 'soap bar'],
    ['Café_50', 'cafe 50'],
    ['', ''],
  ])('%j gives %j', (text, want) => {
    expect(normaliseName(text)).toBe(want);
  });

  // Plain ASCII names take a shorter way: it must agree with the full rule
  // on every character.
  it('gives the full rule\'s answer for every ASCII character', () => {
    const full = (t: string) =>
      t.toLowerCase().normalize('NFKD').replace(/\p{M}+/gu, '').replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
    for (let c = 0; c < 128; c++) {
      const text = `Ab${String.fromCharCode(c)}9z ${String.fromCharCode(c)}`;
      expect(normaliseName(text), `character ${c}`).toBe(full(text));
    }
  });
});

// Barcodes are found by walking the list until their map is built (with the
// names, while the till is idle): both ways give the same answers.
const indexed = (products: TillProduct[]) => {
  const c = makeCatalogue(products);
  prepareCatalogue(c);
  expect(c.byCode).not.toBeNull();
  return c;
};

describe.each([
  ['walking the list', makeCatalogue],
  ['through the map', indexed],
])('findByBarcode %s', (_, make) => {
  it.each<[string, string | null]>([
    ['111', 'Soda'],
    ['222', 'Soda (Crate)'],
    ['333', 'Milo 3 in 1 strip'],
    ['', null],
    ['999', null],
  ])('%j finds %s', (code, want) => {
    const hit = findByBarcode(make(list), code);
    expect(hit ? hitName(hit) : null).toBe(want);
  });

  it("prefers a product's own code over an earlier product's pack only when it comes first", () => {
    const a = product({ id: 1, name: 'A', barcode: '5', packs: [{ id: 1, name: 'Box', qty: 2, sell_price: 1, barcode: '6' }] });
    const b = product({ id: 2, name: 'B', barcode: '6' });
    expect(hitName(findByBarcode(make([a, b]), '6')!)).toBe('A (Box)');
    expect(hitName(findByBarcode(make([b, a]), '6')!)).toBe('B');
  });
});

describe('searchProducts', () => {
  const names = (q: string) => searchProducts(cat, q).map(hitName);

  it.each<[string, string[]]>([
    ['milo', ['Milo 3 in 1 strip', 'Cocoa Milo-style drink', 'Tin of Milo 400g']],
    ['MILO tin', ['Tin of Milo 400g']],
    ['so', ['Soda (Crate)', 'Soda']],
    ['cafe', ['Café au lait']],
    ['  ', []],
    ['zzz', []],
    ['222', ['Soda (Crate)']],
    ['333', ['Milo 3 in 1 strip']],
  ])('%j suggests %j', (q, want) => {
    expect(names(q)).toEqual(want);
  });

  it('puts the barcode hit first and does not repeat its product', () => {
    const withCode = [product({ id: 9, name: 'Code 333 labels' }), ...list];
    expect(searchProducts(makeCatalogue(withCode), '333').map(hitName)).toEqual(['Milo 3 in 1 strip', 'Code 333 labels']);
  });

  it('orders equal scores alphabetically whatever the list order', () => {
    const shuffled = ['tea b', 'Tea a', 'green tea', 'tea c', 'ice-tea'].map((name, i) => product({ id: i + 1, name }));
    const got = searchProducts(makeCatalogue(shuffled), 'tea').map(hitName);
    expect(got).toEqual(['Tea a', 'tea b', 'tea c', 'green tea', 'ice-tea']);
    expect(searchProducts(makeCatalogue([...shuffled].reverse()), 'tea').map(hitName)).toEqual(got);
  });

  it('stops at eight products and twelve suggestions', () => {
    const many = Array.from({ length: 30 }, (_, i) =>
      product({ id: 100 + i, name: `Rice ${String(i).padStart(2, '0')}`, packs: [{ id: 500 + i, name: 'Bag', qty: 5, sell_price: 1, barcode: '' }] }),
    );
    const hits = searchProducts(makeCatalogue(many), 'rice');
    expect(hits).toHaveLength(12);
    expect(new Set(hits.map((h) => h.product.id)).size).toBe(6);
    expect(hits[0].product.name).toBe('Rice 00');
    const single = many.map((p) => ({ ...p, packs: [] }));
    const top = searchProducts(makeCatalogue(single), 'rice');
    expect(top).toHaveLength(8);
    expect(top.map((h) => h.product.name)).toEqual(single.slice(0, 8).map((p) => p.name));
  });
});

describe('stock words', () => {
  const soda20 = soda;
  it.each<[string, number, string]>([
    ['nothing in the bill', 0, 'Only 20 bottles of Soda left in stock.'],
    ['20 already in the bill', 20, 'Only 20 bottles of Soda left in stock, and 20 bottles are already in this bill.'],
  ])('over-stock message, %s', (_, inBill, want) => {
    expect(overStockMessage(soda20, inBill)).toBe(want);
  });

  it('words a product without packs by its bare stock', () => {
    expect(overStockMessage(product({ id: 1, name: 'Bread', stock: 3 }), 1)).toBe(
      'Only 3 Bread left in stock, and 1 is already in this bill.',
    );
  });

  it.each<[string, Partial<TillProduct>, number, number, string, string]>([
    ['out of stock', { stock: 0 }, 0, 1, 'red', 'Out of stock'],
    ['all in this bill', { stock: 4 }, 4, 1, 'red', 'Last 4 in this bill'],
    ['less than a pack left', { stock: 30, packs: [{ id: 1, name: 'Crate', qty: 24, sell_price: 1, barcode: '' }], unit: 'bottle' }, 10, 24, 'red', 'Only 20 bottles left'],
    ['running low', { stock: 9, reorder_level: 5 }, 4, 1, 'amber', '5 left — running low'],
    ['plenty', { stock: 40, reorder_level: 5 }, 2, 1, 'plain', '38 in stock'],
  ])('stock chip: %s', (_, over, inBill, size, tone, text) => {
    expect(stockChip(product({ id: 1, name: 'X', ...over }), inBill, size)).toEqual({ tone, text });
  });
});

describe('repriceLines', () => {
  const line = (over: Partial<BillLine>): BillLine => ({
    pid: 1, packId: 0, size: 1, name: 'Soda', price: 500, qty: 1, stock: 20, reorder: 5, unit: 'bottle', ...over,
  });
  const lines = [
    line({}),
    line({ packId: 10, size: 24, name: 'Soda (Crate)', price: 10000 }),
    line({ pid: 77, name: 'Gone', price: 100 }),
    line({ pid: 1, packId: 99, name: 'Soda (Old pack)', price: 100 }),
  ];

  it('drops gone lines and reprices the rest for a held bill', () => {
    const r = repriceLines(cat, lines, true);
    expect(r.lines.map((l) => [l.name, l.price])).toEqual([['Soda', 500], ['Soda (Crate)', 11000]]);
    expect(r.changed).toEqual([{ name: 'Soda (Crate)', price: 11000 }]);
  });

  it('keeps gone lines as they were after a price change', () => {
    const r = repriceLines(cat, lines, false);
    expect(r.lines.map((l) => l.price)).toEqual([500, 11000, 100, 100]);
  });
});

describe('alphabeticalOrder', () => {
  const of = (names: string[]) => alphabeticalOrder(names.map((name, i) => product({ id: i + 1, name })));
  it.each<[string[], number[]]>([
    [[], []],
    [['Apple'], [0]],
    [['apple', 'Banana', 'cherry'], [0, 1, 2]],
    [['cherry', 'apple', 'Banana'], [1, 2, 0]],
    [['Tea', 'tea', 'TEA'], [0, 1, 2]],
    [['b', 'Tea', 'a', 'tea'], [2, 0, 1, 3]],
    [['Café', 'cafe', 'Cafés'], [0, 1, 2]],
    [['Cafés', 'Café'], [1, 0]],
  ])('%j in the order %j', (names, want) => {
    expect(of(names)).toEqual(want);
  });
});

describe('makeCatalogue', () => {
  it('finds every product by its id', () => {
    const c = makeCatalogue(list);
    for (const p of list) expect(c.byId.get(p.id)).toBe(p);
    expect(c.byId.get(-1)).toBeUndefined();
    expect(c.byId).toBe(c.byId);
  });
});
