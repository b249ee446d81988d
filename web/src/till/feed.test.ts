import { describe, expect, it } from 'vitest';
import { readTillFeed, type TillFeed } from './feed';

function feedOf(
  products: Record<string, unknown[]>,
  packs: Record<string, unknown[]> = { id: [], name: [], qty: [], sell_price: [], barcode: [] },
  categories: string[] = [],
  units: string[] = [],
  packNames: string[] = [],
): TillFeed {
  return { count: products.id.length, categories, units, pack_names: packNames, products, packs };
}

const EMPTY = { id: [], name: [], barcode: [], category: [], unit: [], sell_price: [], stock: [], reorder_level: [], packs: [] };

const TWO = feedOf(
  {
    id: [1, 2, 3],
    name: ['Bread', 'Milo', 'Rolls'],
    barcode: ['600', null, '601'],
    category: [0, null, 0],
    unit: [0, 1, 1],
    sell_price: [520, 350, 90],
    stock: [7, 0, 30],
    reorder_level: [2, 5, 0],
    packs: [2, 0, 1],
  },
  { id: [4, 3, 8], name: [0, 1, 2], qty: [12, 4, 10], sell_price: [6000, 2000, 850], barcode: ['', '900', '902'] },
  ['Bakery'],
  ['loaf', 'pc'],
  ['Crate', 'Pack', 'Bag'],
);

describe('readTillFeed', () => {
  it.each<[string, TillFeed, unknown]>([
    ['an empty shop', feedOf(EMPTY), []],
    [
      'packs in their products\' order, shared texts, a product without a barcode or category',
      TWO,
      [
        {
          id: 1,
          name: 'Bread',
          barcode: '600',
          category: 'Bakery',
          unit: 'loaf',
          sell_price: 520,
          stock: 7,
          reorder_level: 2,
          packs: [
            { id: 4, name: 'Crate', qty: 12, sell_price: 6000, barcode: '' },
            { id: 3, name: 'Pack', qty: 4, sell_price: 2000, barcode: '900' },
          ],
        },
        { id: 2, name: 'Milo', barcode: null, category: null, unit: 'pc', sell_price: 350, stock: 0, reorder_level: 5, packs: [] },
        {
          id: 3,
          name: 'Rolls',
          barcode: '601',
          category: 'Bakery',
          unit: 'pc',
          sell_price: 90,
          stock: 30,
          reorder_level: 0,
          packs: [{ id: 8, name: 'Bag', qty: 10, sell_price: 850, barcode: '902' }],
        },
      ],
    ],
  ])('%s', (_, feed, want) => {
    expect(readTillFeed(feed)).toEqual(want);
  });

  const { sell_price: _price, ...noPrice } = TWO.products;
  it.each<[string, TillFeed, string]>([
    ['a missing field', { ...TWO, products: noPrice }, 'The product list has no "sell_price".'],
    ['a column shorter than the list', { ...TWO, count: 4 }, 'The product list\'s "id" does not match its count.'],
    [
      'packs fewer than the counts say',
      { ...TWO, packs: { ...TWO.packs, barcode: ['', '900'] } },
      'The product list\'s "barcode" does not match its count.',
    ],
    ['a pack count that is not a count', { ...TWO, products: { ...TWO.products, packs: [2, '0', 1] } }, 'The product list\'s "packs" are not counts.'],
  ])('refuses an answer with %s', (_, feed, message) => {
    expect(() => readTillFeed(feed)).toThrow(message);
  });
});
