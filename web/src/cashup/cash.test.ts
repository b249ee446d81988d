import { describe, expect, it } from 'vitest';
import { moneyText } from '../lib/money';
import { cashStatement, countedTotal, countResult, denominationLabel, DENOMINATIONS } from './cash';

const money = (v: number) => `GH¢ ${moneyText(v)}`;

describe('result of a count', () => {
  it.each([
    [null, '—', ''],
    [0, 'Balanced', 'green'],
    [-1050, 'Short GH¢ 10.50', 'red'],
    [200, 'Over GH¢ 2.00', 'amber'],
  ])('variance %j reads %s', (v, text, tone) => {
    expect(countResult(v, money)).toEqual({ text, tone });
  });
});

describe('counting note by note', () => {
  it.each([
    [{}, 0],
    [{ 20000: '2', 50: '3' }, 40150],
    [{ 1: '7', 5: '' }, 7],
    [{ 1000: 'x', 500: '-2' }, 0],
  ])('%j gives %d', (counts, want) => {
    expect(countedTotal(counts as Record<number, string>)).toBe(want);
  });

  it('labels notes in cedis and coins in pesewas', () => {
    expect(DENOMINATIONS.map((d) => denominationLabel(d, 'GH¢'))).toEqual([
      'GH¢ 200', 'GH¢ 100', 'GH¢ 50', 'GH¢ 20', 'GH¢ 10', 'GH¢ 5', 'GH¢ 2', 'GH¢ 1', '50p', '20p', '10p', '5p', '1p',
    ]);
  });
});

describe('cash statement', () => {
  const labels = (rows: ReturnType<typeof cashStatement>) => rows.map((r) => r.label);

  it('leaves out empty optional rows and the count before counting', () => {
    const rows = cashStatement({ opening_float: 10000, cash_sales: 5000, expected_cash: 15000, momo_sales: 0, sales_count: 2 }, null, money);
    expect(labels(rows)).toEqual([
      'Starting float', '+ Cash sales', 'Cash that should be in the drawer', '', 'MoMo received (not in drawer)', 'Receipts',
    ]);
    expect(rows[rows.length - 1].text).toBe('2');
  });

  it('shows every row that has money, and the count', () => {
    const rows = cashStatement(
      { opening_float: 1, cash_sales: 2, collections: 3, refunds: 4, payouts: 5, expected_cash: -3, momo_sales: 6, card_sales: 7, credit_sales: 8, sales_count: 5, void_count: 1 },
      { counted: 0, variance: 3 },
      money,
    );
    expect(labels(rows)).toEqual([
      'Starting float', '+ Cash sales', '+ Debts paid in cash', '− Cash given back for cancelled sales', '− Paid out of the drawer',
      'Cash that should be in the drawer', 'Cash counted', 'Difference', '', 'MoMo received (not in drawer)', 'Card', 'Sold on credit', 'Receipts',
    ]);
    expect(rows[7].result).toEqual({ text: 'Over GH¢ 0.03', tone: 'amber' });
    expect(rows[12].text).toBe('5 (1 cancelled)');
  });
});
