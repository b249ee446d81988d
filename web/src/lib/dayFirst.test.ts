import { describe, expect, it } from 'vitest';
import { addDays, addMonths, clampDay, dayFirstText, longDateText, monthWeeks, parseDayFirst } from './dayFirst';

describe('dates written day first', () => {
  it.each([
    ['2026-12-15', '15/12/2026'],
    ['2024-03-05', '05/03/2024'],
    ['2024-02-30', ''],
    ['15/12/2026', ''],
    ['', ''],
    [null, ''],
  ])('%s is written %j', (key, text) => {
    expect(dayFirstText(key)).toBe(text);
  });

  it.each([
    ['15/12/2026', '2026-12-15'],
    ['5/3/2024', '2024-03-05'],
    [' 05-03-2024 ', '2024-03-05'],
    ['05.03.2024', '2024-03-05'],
    ['5 3 2024', '2024-03-05'],
    ['15/12/26', '2026-12-15'],
    ['15122026', '2026-12-15'],
    ['29/02/2024', '2024-02-29'],
    // never month first: 12/15 has no fifteenth month
    ['12/15/2026', undefined],
    ['29/02/2023', undefined],
    ['31/04/2026', undefined],
    ['2026-12-15', undefined],
    ['15/12', undefined],
    ['', undefined],
    ['abc', undefined],
  ])('%j is read as %s', (text, key) => {
    expect(parseDayFirst(text)).toBe(key);
  });

  it('reads back what it writes', () => {
    for (let key = '2024-01-01'; key < '2025-01-01'; key = addDays(key, 1)) expect(parseDayFirst(dayFirstText(key))).toBe(key);
  });

  it('writes a heading with the weekday and the month in words', () => {
    expect(longDateText('2026-12-15')).toBe('Tuesday, 15 December 2026');
    expect(longDateText('soon')).toBe('soon');
  });

  it.each([
    ['2026-12-31', 1, '2027-01-01'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2026-03-29', 7, '2026-04-05'],
  ])('%s plus %d days is %s', (key, n, want) => {
    expect(addDays(key, n)).toBe(want);
  });

  it.each([
    ['2024-01-31', 1, '2024-02-29'],
    ['2026-12-15', 1, '2027-01-15'],
    ['2026-03-31', -1, '2026-02-28'],
  ])('%s plus %d months is %s', (key, n, want) => {
    expect(addMonths(key, n)).toBe(want);
  });

  it('keeps a day within the allowed ones', () => {
    expect(clampDay('2026-12-20', undefined, '2026-12-15')).toBe('2026-12-15');
    expect(clampDay('2026-11-20', '2026-12-01')).toBe('2026-12-01');
    expect(clampDay('2026-12-10', '2026-12-01', '2026-12-15')).toBe('2026-12-10');
  });

  it('lays a month out in weeks from Monday', () => {
    // December 2026 starts on a Tuesday and ends on a Thursday
    const dec = monthWeeks(2026, 11);
    expect(dec).toHaveLength(5);
    expect(dec[0][0]).toBe('2026-11-30');
    expect(dec[0][1]).toBe('2026-12-01');
    expect(dec[4][6]).toBe('2027-01-03');
    // February 2021 starts on a Monday and fills four whole weeks
    const feb = monthWeeks(2021, 1);
    expect(feb).toHaveLength(4);
    expect(feb[0][0]).toBe('2021-02-01');
    expect(feb[3][6]).toBe('2021-02-28');
    for (const m of [0, 5, 8]) expect(monthWeeks(2026, m).every((w) => w.length === 7)).toBe(true);
  });
});
