import { describe, expect, it } from 'vitest';
import {
  canComplete,
  isPriceChange,
  newClientRef,
  payFigures,
  quickCashAmounts,
  quickCashLabel,
  saleRequest,
  stockAlertText,
  type PayInput,
} from './payment';
import { RequestError } from '../api/client';

const ama = { id: 4, name: 'Ama' };

// method, total, typed amounts, then cash given, momo, card, credit, cash due, change, can complete
const table: [string, PayInput, [number, number, number, number, number, number], boolean][] = [
  ['cash, nothing typed: exact', { method: 'cash', total: 4730, typedName: '' }, [4730, 0, 0, 0, 4730, 0], true],
  ['cash, 50 given', { method: 'cash', total: 4730, cashTyped: 5000, typedName: '' }, [5000, 0, 0, 0, 4730, 270], true],
  ['cash, short', { method: 'cash', total: 4730, cashTyped: 4000, typedName: '' }, [4000, 0, 0, 0, 4730, -730], false],
  ['momo', { method: 'momo', total: 4730, cashTyped: 999, typedName: '' }, [0, 4730, 0, 0, 0, 0], true],
  ['cash + momo, nothing typed', { method: 'mixed', total: 1000, typedName: '' }, [1000, 0, 0, 0, 1000, 0], true],
  ['cash + momo, momo 400, cash 1000', { method: 'mixed', total: 1000, momoTyped: 400, cashTyped: 1000, typedName: '' }, [1000, 400, 0, 0, 600, 400], true],
  ['cash + momo, momo 400, no cash typed', { method: 'mixed', total: 1000, momoTyped: 400, typedName: '' }, [600, 400, 0, 0, 600, 0], true],
  ['cash + momo, momo above the total', { method: 'mixed', total: 1000, momoTyped: 1500, typedName: '' }, [0, 1000, 0, 0, 0, 0], false],
  ['cash + momo, cash short', { method: 'mixed', total: 1000, momoTyped: 400, cashTyped: 500, typedName: '' }, [500, 400, 0, 0, 600, -100], false],
  ['card', { method: 'card', total: 2500, typedName: 'Kojo' }, [0, 0, 2500, 0, 0, 0], true],
  ['credit, no customer', { method: 'credit', total: 2500, typedName: '' }, [0, 0, 0, 2500, 0, 0], false],
  ['credit, nothing paid now', { method: 'credit', total: 2500, customer: ama, typedName: 'x' }, [0, 0, 0, 2500, 0, 0], true],
  ['credit, 1000 paid now', { method: 'credit', total: 2500, payNowTyped: 1000, customer: ama, typedName: '' }, [1000, 0, 0, 1500, 1000, 0], true],
  ['credit, pay-now above the total', { method: 'credit', total: 2500, payNowTyped: 3000, customer: ama, typedName: '' }, [2500, 0, 0, 0, 2500, 0], false],
];

describe('payment arithmetic', () => {
  it.each(table)('%s', (_, input, [cash, momo, card, credit, due, change], ok) => {
    const f = payFigures(input);
    expect([f.cashGiven, f.momo, f.card, f.credit, f.cashDue, f.change]).toEqual([cash, momo, card, credit, due, change]);
    expect(canComplete(input, f)).toBe(ok);
  });

  it('uses the chosen customer for credit and the typed name otherwise', () => {
    expect(payFigures({ method: 'credit', total: 1, customer: ama, typedName: 'Kojo' }).customerName).toBe('Ama');
    expect(payFigures({ method: 'card', total: 1, customer: ama, typedName: 'Kojo' }).customerName).toBe('Kojo');
  });
});

describe('quickCashAmounts', () => {
  it.each<[number, number[], string[]]>([
    [4730, [4730, 5000, 6000, 10000, 20000], ['Exact', '50', '60', '100', '200']],
    [5000, [5000, 6000, 10000, 20000], ['Exact', '60', '100', '200']],
    [120, [120, 500, 1000, 2000, 5000], ['Exact', '5', '10', '20', '50']],
    [25050, [25050, 25500, 26000, 30000, 40000], ['Exact', '255', '260', '300', '400']],
    [0, [], []],
    [-10, [], []],
  ])('a due of %i', (due, amounts, labels) => {
    const got = quickCashAmounts(due);
    expect(got).toEqual(amounts);
    expect(got.map((a, i) => quickCashLabel(a, i === 0))).toEqual(labels);
  });
});

describe('the sale sent', () => {
  const lines = [
    { pid: 1, packId: 0, size: 1, name: 'Soda', price: 500, qty: 2, stock: 9, reorder: 1, unit: 'bottle' },
    { pid: 1, packId: 10, size: 24, name: 'Soda (Crate)', price: 11000, qty: 1, stock: 9, reorder: 1, unit: 'bottle' },
  ];

  it('carries the reference, lines, amounts and the total shown', () => {
    const input: PayInput = { method: 'mixed', total: 11500, momoTyped: 5000, cashTyped: 7000, typedName: ' Kojo ' };
    expect(saleRequest('ref-1', lines, 500, 11500, input, payFigures(input), ' TX9 ')).toEqual({
      client_ref: 'ref-1',
      items: [
        { product_id: 1, pack_id: 0, qty: 2 },
        { product_id: 1, pack_id: 10, qty: 1 },
      ],
      discount: 500,
      cash_given: 7000,
      momo: 5000,
      card: 0,
      credit: 0,
      momo_ref: 'TX9',
      customer_id: 0,
      customer_name: 'Kojo',
      expected_total: 11500,
    });
  });

  it('names the credit customer by id', () => {
    const input: PayInput = { method: 'credit', total: 11500, customer: ama, typedName: '' };
    const r = saleRequest('r', lines, 500, 11500, input, payFigures(input), 'ignored');
    expect([r.customer_id, r.customer_name, r.credit, r.cash_given, r.momo_ref]).toEqual([4, 'Ama', 11500, 0, '']);
  });

  it('makes a new reference each time', () => {
    const a = newClientRef();
    expect(a).not.toBe(newClientRef());
    expect(a.length).toBeGreaterThan(8);
  });

  it.each<[unknown, boolean]>([
    [new RequestError('Prices changed while you were selling. The correct total is GH¢ 5.00. Check the bill and try again.', 409), true],
    [new RequestError('Not enough stock: Soda (2 left).', 409), false],
    [new RequestError('Prices changed', 400), false],
    [null, false],
  ])('a price change: %s', (err, want) => {
    expect(isPriceChange(err)).toBe(want);
  });

  it.each<[number, string]>([
    [0, 'Soda is finished. Time to restock.'],
    [-2, 'Soda is finished. Time to restock.'],
    [30, 'Soda is running low: 1 crate + 6 bottles left.'],
  ])('stock alert at %i', (stock, want) => {
    expect(stockAlertText({ id: 1, name: 'Soda', stock, unit: 'bottle' }, [{ name: 'Crate', qty: 24 }])).toBe(want);
  });
});
