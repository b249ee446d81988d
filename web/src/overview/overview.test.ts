import { describe, expect, it } from 'vitest';
import { compareWithYesterday, fourteenDays, greeting, hoursSince, hourSpan, percentOf } from './overview';

describe('sales today against yesterday', () => {
  it.each([
    [15000, 10000, '▲ 50% vs yesterday', 'up'],
    [5000, 10000, '▼ 50% vs yesterday', 'down'],
    [10000, 10000, '▲ 0% vs yesterday', 'up'],
    [0, 10000, '▼ 100% vs yesterday', 'down'],
    [10000, 3000, '▲ 233% vs yesterday', 'up'],
    // Yesterday's net was 0: every sale fully discounted, or none at all.
    [15000, 0, 'No sales yesterday to compare', null],
    [0, 0, 'No sales yesterday to compare', null],
  ])('today %d, yesterday %d: %s', (t, y, text, trend) => {
    expect(compareWithYesterday(t, y)).toEqual({ text, trend });
  });
});

describe('greeting', () => {
  it.each([
    [0, 'Good morning'],
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [16, 'Good afternoon'],
    [17, 'Good evening'],
    [23, 'Good evening'],
  ])('%d o’clock: %s', (h, want) => expect(greeting(h)).toBe(want));
});

describe('share of sales', () => {
  it.each([
    [2500, 10000, 25],
    [1, 3, 33],
    [5, 0, 0],
  ])('%d of %d is %d%%', (p, w, want) => expect(percentOf(p, w)).toBe(want));
});

describe('hours of the hourly chart', () => {
  const at = (...hours: number[]) => hours.map((hour) => ({ hour, receipts: 1, sales: 100 }));
  it.each([
    [at(9), 10, [7, 20]],
    [at(9), 22, [7, 22]],
    [at(5, 21), 10, [5, 21]],
    [[], 3, [7, 20]],
  ])('%j at hour %d spans %j', (rows, now, want) => expect(hourSpan(rows, now)).toEqual(want));
});

describe('fourteen days', () => {
  it('fills missing days with 0 and ends today', () => {
    const now = new Date(2026, 2, 3, 10);
    const days = fourteenDays([{ day: '2026-03-01', receipts: 2, sales: 500, profit: 100 }], now);
    expect(days).toHaveLength(14);
    expect(days[0].day).toBe('2026-02-18');
    expect(days[13].day).toBe('2026-03-03');
    expect(days[11]).toEqual({ day: '2026-03-01', receipts: 2, sales: 500, profit: 100 });
    expect(days[12].sales).toBe(0);
  });
});

describe('hours since the last backup', () => {
  const now = new Date(2026, 0, 2, 12, 0, 0);
  it.each([
    ['', Infinity],
    [null, Infinity],
    ['garbage', Infinity],
    ['2026-01-02 10:00:00', 2],
    ['2026-01-01 09:00:00', 27],
  ])('%j: %d', (at, want) => expect(hoursSince(at, now)).toBe(want));
});
