import { describe, expect, it } from 'vitest';
import { countFilterMatches, countTotals, defaultCountTitle, readCountEntry, type CountItem } from './countEntry';

describe('reading a typed count', () => {
  it.each([
    ['', { kind: 'empty' }],
    ['   ', { kind: 'empty' }],
    ['0', { kind: 'value', n: 0 }],
    ['12', { kind: 'value', n: 12 }],
    [' 7 bottles', { kind: 'value', n: 7 }],
    ['x', { kind: 'bad' }],
    ['-1', { kind: 'bad' }],
    ['99999999999999999999', { kind: 'bad' }],
  ])('%j reads as %j', (text, want) => {
    expect(readCountEntry(text)).toEqual(want);
  });
});

const item = (counted: number | null, variance: number | null, cost = 100): CountItem => ({
  product_id: 1,
  name: 'x',
  barcode: null,
  category: null,
  unit: 'pc',
  counted,
  counted_by_name: null,
  unit_cost: cost,
  variance,
});

describe('count totals and filters', () => {
  it('adds shortfalls and extras of counted items at cost', () => {
    expect(countTotals([item(3, -2, 150), item(null, null), item(10, 1, 40), item(5, 0)])).toEqual({ counted: 3, items: 4, shortValue: 300, overValue: 40 });
  });
  it.each([
    ['all', null, null, true],
    ['todo', null, null, true],
    ['todo', 0, 0, false],
    ['done', 0, 0, true],
    ['diff', 4, 0, false],
    ['diff', 4, -1, true],
    ['diff', null, null, false],
  ] as const)('%s with counted %s variance %s: %s', (f, counted, variance, want) => {
    expect(countFilterMatches(item(counted, variance), f)).toBe(want);
  });
  it('names a new count after the month', () => {
    expect(defaultCountTitle(new Date(2026, 2, 15))).toBe('Stock count March 2026');
  });
});
