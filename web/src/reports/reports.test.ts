import { describe, expect, it } from 'vitest';
import { lossWord, marginPercent, marginText, monthLong, monthShort, nextSort, periodDays, sortRows } from './reports';

describe('report words', () => {
  it.each([
    ['damaged', 'Damaged'],
    ['own_use', 'Used in shop / taken home'],
    ['adjust', 'Other adjustments'],
    ['Stock count shortages', 'Stock count shortages'],
    ['flood', 'flood'],
  ])('loss %s reads %s', (r, want) => expect(lossWord(r)).toBe(want));

  it.each([
    ['2026-03', 'Mar 26', 'March 2026'],
    ['2009-12', 'Dec 09', 'December 2009'],
  ])('month %s', (ym, short, long) => {
    expect(monthShort(ym)).toBe(short);
    expect(monthLong(ym)).toBe(long);
  });
});

describe('margins', () => {
  it.each([
    [2500, 10000, 25, '25.0%'],
    [1, 3, 33.3, '33.3%'],
    [-500, 2000, -25, '-25.0%'],
    [100, 0, 0, '—'],
  ])('profit %d of %d', (p, s, pct, text) => {
    expect(marginPercent(p, s)).toBe(pct);
    expect(marginText(p, s)).toBe(text);
  });
});

describe('days of a period', () => {
  it('runs over a month end', () => {
    expect(periodDays('2026-01-30', '2026-02-02')).toEqual(['2026-01-30', '2026-01-31', '2026-02-01', '2026-02-02']);
  });
  it('stops at 93 columns', () => {
    const days = periodDays('2026-01-01', '2026-04-30');
    expect(days).toHaveLength(93);
    expect(days[92]).toBe('2026-04-03');
  });
});

describe('sorting the products report', () => {
  const rows = [
    { name: 'a', qty: 1, revenue: 300, profit: 30 },
    { name: 'b', qty: 5, revenue: 100, profit: 50 },
    { name: 'c', qty: 3, revenue: 0, profit: 0 },
  ];
  it.each([
    [{ key: 'revenue', desc: true }, ['a', 'b', 'c']],
    [{ key: 'qty', desc: true }, ['b', 'c', 'a']],
    [{ key: 'qty', desc: false }, ['a', 'c', 'b']],
    [{ key: 'margin', desc: true }, ['b', 'a', 'c']],
  ] as const)('%j', (s, want) => {
    expect(sortRows(rows, s).map((r) => r.name)).toEqual(want);
  });
  it('a new column starts highest first, the same again reverses', () => {
    expect(nextSort({ key: 'revenue', desc: true }, 'qty')).toEqual({ key: 'qty', desc: true });
    expect(nextSort({ key: 'qty', desc: true }, 'qty')).toEqual({ key: 'qty', desc: false });
  });
});
