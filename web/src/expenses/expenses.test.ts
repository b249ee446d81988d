import { describe, expect, it } from 'vitest';
import { totalOwed } from '../customers/CustomersScreen';
import { byCategory } from './expenses';

describe('expenses by category', () => {
  it.each([
    [[], []],
    [[{ category: 'Rent', amount: 100 }], [{ category: 'Rent', amount: 100 }]],
    [
      [
        { category: 'Food', amount: 100 },
        { category: 'Rent', amount: 150 },
        { category: 'Food', amount: 100 },
        { category: 'Water', amount: 150 },
      ],
      [
        { category: 'Food', amount: 200 },
        { category: 'Rent', amount: 150 },
        { category: 'Water', amount: 150 },
      ],
    ],
  ])('%j', (rows, want) => {
    expect(byCategory(rows)).toEqual(want);
  });
});

describe('total owed by the listed customers', () => {
  it.each([
    [[], 0],
    [[{ balance: 2500 }, { balance: 0 }, { balance: 100 }], 2600],
    // A customer in credit (paid ahead) lowers nothing.
    [[{ balance: 2500 }, { balance: -300 }], 2500],
  ])('%j gives %d', (rows, want) => expect(totalOwed(rows)).toBe(want));
});
