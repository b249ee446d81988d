import { describe, expect, it } from 'vitest';
import { readTillFeed, type TillFeed } from './feed';

const FIELDS = ['id', 'name', 'barcode', 'category', 'unit', 'sell_price', 'stock', 'reorder_level', 'packs'];
const PACK_FIELDS = ['id', 'name', 'qty', 'sell_price', 'barcode'];

describe('readTillFeed', () => {
  it.each<[string, TillFeed, unknown]>([
    ['an empty shop', { fields: FIELDS, pack_fields: PACK_FIELDS, rows: [] }, []],
    [
      'a product with packs and one without a barcode or category',
      {
        fields: FIELDS,
        pack_fields: PACK_FIELDS,
        rows: [
          [1, 'Bread', '600', 'Bakery', 'loaf', 520, 7, 2, [[4, 'Crate', 12, 6000, ''], [3, 'Pack', 4, 2000, '900']]],
          [2, 'Milo', null, null, 'pc', 350, 0, 5, []],
        ],
      },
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
      ],
    ],
    [
      'fields in another order',
      {
        fields: [...FIELDS].reverse(),
        pack_fields: [...PACK_FIELDS].reverse(),
        rows: [[[['', 9000, 24, 'Carton', 8]], 3, 40, 150, 'pc', null, '61', 'Soap', 5]],
      },
      [
        {
          id: 5,
          name: 'Soap',
          barcode: '61',
          category: null,
          unit: 'pc',
          sell_price: 150,
          stock: 40,
          reorder_level: 3,
          packs: [{ id: 8, name: 'Carton', qty: 24, sell_price: 9000, barcode: '' }],
        },
      ],
    ],
  ])('%s', (_, feed, want) => {
    expect(readTillFeed(feed)).toEqual(want);
  });

  it('refuses an answer without a field the till needs', () => {
    expect(() => readTillFeed({ fields: FIELDS.filter((f) => f !== 'sell_price'), pack_fields: PACK_FIELDS, rows: [] })).toThrow(
      'The product list has no "sell_price".',
    );
  });
});
