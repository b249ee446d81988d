import { describe, expect, it } from 'vitest';
import { changeTone, marginOf, movementNote, movementWord, paidByText, pickerMatches, reasonSign, signedText, stockFilterMatches, type Product } from './words';

describe('movement words', () => {
  it.each([
    ['sale', 'Sold'],
    ['void', 'Sale cancelled'],
    ['delivery', 'Delivery'],
    ['adjust', 'Adjusted'],
    ['count', 'Stock count'],
    ['opening', 'Opening stock'],
    ['unit_change', 'Counted in pieces'],
    ['something_new', 'something_new'],
  ])('%s reads %s', (kind, word) => {
    expect(movementWord(kind)).toBe(word);
  });
  it.each([
    ['delivery', 'Delivery', ''],
    ['adjust', 'Rats got in', 'Rats got in'],
    ['count', null, ''],
    ['sale', '  ', ''],
  ])('note of %s %j is %j', (kind, note, want) => {
    expect(movementNote(kind, note)).toBe(want);
  });
  it.each([
    ['sale', -3, ''],
    ['adjust', -3, 'neg'],
    ['delivery', 5, 'pos'],
    ['void', 2, 'pos'],
    ['count', 0, ''],
  ])('%s %d is %j', (kind, qty, tone) => {
    expect(changeTone(kind, qty)).toBe(tone);
  });
  it.each([
    [4, '+4'],
    [-4, '-4'],
    [0, '0'],
  ])('%d signed is %s', (n, t) => {
    expect(signedText(n)).toBe(t);
  });
});

describe('adjustment reason signs', () => {
  it.each([
    ['damaged', undefined, -1],
    ['expired', 'add', -1],
    ['missing', undefined, -1],
    ['own_use', undefined, -1],
    ['returned', undefined, -1],
    ['found', undefined, 1],
    ['found', 'remove', 1],
    ['correction', undefined, -1],
    ['correction', 'remove', -1],
    ['correction', 'add', 1],
  ] as const)('%s chosen %s gives %d', (reason, dir, sign) => {
    expect(reasonSign(reason, dir)).toBe(sign);
  });
});

describe('margins and payments', () => {
  it.each([
    [400, 500, 20],
    [0, 0, undefined],
    [250, 350, 28.6],
    [600, 500, -20],
    [1, 3, 66.7],
  ])('cost %d price %d gives %s', (cost, price, want) => {
    expect(marginOf(cost, price)).toBe(want);
  });
  it.each([
    [{ paid_cash: 100 }, 'Cash'],
    [{ paid_cash: 100, paid_momo: 5, paid_credit: 1 }, 'Cash + MoMo + Credit'],
    [{ paid_card: 3 }, 'Card'],
    [{ paid_cash: 0 }, '—'],
  ])('%j is paid by %s', (sale, want) => {
    expect(paidByText(sale)).toBe(want);
  });
});

const product = (id: number, name: string, barcode: string | null, packCodes: string[] = [], stock = 10, reorder = 3): Product => ({
  id,
  name,
  barcode,
  category: null,
  category_id: null,
  unit: 'pc',
  sell_price: 100,
  stock,
  reorder_level: reorder,
  active: 1,
  packs: packCodes.map((c, i) => ({ id: i + 1, name: 'Pack', qty: 12, sell_price: 1000, barcode: c })),
});

describe('the product picker', () => {
  const list = [
    product(1, 'Milo 3 in 1 strip', '111'),
    product(2, 'Malta Guinness', '222', ['2224']),
    product(3, 'Milo tin 400g', null),
    ...Array.from({ length: 20 }, (_, i) => product(10 + i, `Rice bag ${i}`, null)),
  ];
  it.each([
    ['', []],
    ['  ', []],
    ['milo', [1, 3]],
    ['MILO tin', [3]],
    ['222', [2]],
    ['2224', [2]],
    ['22', []],
    ['rice', [10, 11, 12, 13, 14, 15, 16, 17]],
    ['nothing', []],
  ])('%j finds %j', (text, ids) => {
    expect(pickerMatches(list, text).map((p) => p.id)).toEqual(ids);
  });
});

describe('stock filters', () => {
  it.each([
    ['all', 0, 3, true],
    ['low', 3, 3, true],
    ['low', 4, 3, false],
    ['out', 0, 3, true],
    ['out', -2, 3, true],
    ['out', 1, 3, false],
  ] as const)('%s with stock %d level %d: %s', (f, stock, level, want) => {
    expect(stockFilterMatches(product(1, 'x', null, [], stock, level), f)).toBe(want);
  });
});
