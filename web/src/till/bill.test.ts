// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import {
  billText,
  itemCount,
  loadStoredBill,
  parseBill,
  percentDiscount,
  piecesInBill,
  removeLine,
  selectionAfterRemove,
  setLineQty,
  storeBill,
  subtotalOf,
  totalOf,
  type Bill,
  type BillLine,
} from './bill';

function line(over: Partial<BillLine> = {}): BillLine {
  return { pid: 1, packId: 0, size: 1, name: 'Milo', price: 350, qty: 1, stock: 40, reorder: 5, unit: 'sachet', ...over };
}

const soda = line({ pid: 2, name: 'Soda', price: 500, qty: 3, unit: 'bottle' });
const sodaCrate = line({ pid: 2, packId: 9, size: 24, name: 'Soda (Crate)', price: 11000, qty: 1, unit: 'bottle' });
const milo = line({ qty: 2 });

describe('bill arithmetic', () => {
  it.each<[string, BillLine[], number, number, number]>([
    ['empty bill', [], 0, 0, 0],
    ['one line', [milo], 0, 700, 2],
    ['three lines with a discount', [milo, soda, sodaCrate], 200, 700 + 1500 + 11000 - 200, 6],
    ['a discount equal to the bill', [soda], 1500, 0, 3],
  ])('%s', (_, lines, discount, total, items) => {
    expect(totalOf({ lines, discount })).toBe(total);
    expect(subtotalOf(lines) - discount).toBe(total);
    expect(itemCount(lines)).toBe(items);
  });

  it.each<[string, BillLine[], number, number]>([
    ['pieces only', [soda], 2, 3],
    ['a crate and pieces of the same product', [soda, sodaCrate], 2, 27],
    ['another product', [soda, sodaCrate, milo], 1, 2],
    ['not in the bill', [milo], 7, 0],
  ])('pieces in bill: %s', (_, lines, pid, want) => {
    expect(piecesInBill(lines, pid)).toBe(want);
  });
});

describe('changing lines', () => {
  const bill: Bill = { lines: [milo, soda, sodaCrate], discount: 12000 };

  it.each<[string, (b: Bill) => Bill, number[], number]>([
    ['raising a quantity keeps the discount', (b) => setLineQty(b, 0, 5), [5, 3, 1], 12000],
    ['lowering below the discount drops it', (b) => setLineQty(b, 2, 0), [2, 3, 0], 0],
    ['removing the crate drops the discount', (b) => removeLine(b, 2), [2, 3], 0],
    ['removing milo keeps it (12500 left)', (b) => removeLine(b, 0), [3, 1], 12000],
  ])('%s', (_, change, qtys, discount) => {
    const next = change(bill);
    expect(next.lines.map((l) => l.qty)).toEqual(qtys);
    expect(next.discount).toBe(discount);
    expect(bill.lines.map((l) => l.qty)).toEqual([2, 3, 1]);
  });

  it.each<[number, number, number | null]>([
    [1, 2, 1],
    [2, 2, 1],
    [0, 0, null],
    [0, 3, 0],
  ])('after removing line %i with %i left the selection is %s', (index, left, want) => {
    expect(selectionAfterRemove(index, left)).toBe(want);
  });
});

describe('percentDiscount', () => {
  it.each<[number, string, number | undefined]>([
    [1005, '10', 101],
    [1005, '10.0', 101],
    [1000, '150', 1000],
    [1000, '0', 0],
    [999, '33.3', 333],
    [1000, '.5', 5],
    [1000, '-5', undefined],
    [1000, 'abc', undefined],
    [1000, '', undefined],
    [1000, '5%', undefined],
  ])('%i at %j gives %s', (subtotal, text, want) => {
    expect(percentDiscount(subtotal, text)).toBe(want);
  });
});

describe('stored and held bills', () => {
  afterEach(() => window.localStorage.clear());

  it('keeps every field of a line exactly', () => {
    const bill = { lines: [milo, sodaCrate], discount: 100 };
    const text = billText(bill);
    expect(JSON.parse(text)).toEqual({ lines: [milo, sodaCrate], discount: 100 });
    expect(Object.keys(JSON.parse(text).lines[0])).toEqual(['pid', 'packId', 'size', 'name', 'price', 'qty', 'stock', 'reorder', 'unit']);
    expect(parseBill(text)).toEqual(bill);
  });

  it.each<[string, string | null, Bill]>([
    ['missing', null, { lines: [], discount: 0 }],
    ['not JSON', '{lines', { lines: [], discount: 0 }],
    ['no lines key', '{"discount":5}', { lines: [], discount: 0 }],
    ['a broken line is left out', JSON.stringify({ lines: [milo, { pid: 'x' }], discount: 0 }), { lines: [milo], discount: 0 }],
    ['no discount key', JSON.stringify({ lines: [milo] }), { lines: [milo], discount: 0 }],
    ['a discount above the lines', JSON.stringify({ lines: [milo], discount: 5000 }), { lines: [milo], discount: 0 }],
  ])('reads %s', (_, text, want) => {
    expect(parseBill(text)).toEqual(want);
  });

  it('stores per user and removes the key for an empty bill', () => {
    storeBill(7, { lines: [milo], discount: 0 });
    storeBill(8, { lines: [soda], discount: 0 });
    expect(window.localStorage.getItem('zemora.bill.7')).toBe(billText({ lines: [milo], discount: 0 }));
    expect(loadStoredBill(7).lines).toEqual([milo]);
    expect(loadStoredBill(8).lines).toEqual([soda]);
    storeBill(7, { lines: [], discount: 0 });
    expect(window.localStorage.getItem('zemora.bill.7')).toBeNull();
    expect(loadStoredBill(7)).toEqual({ lines: [], discount: 0 });
  });
});
