import { describe, expect, it } from 'vitest';
import {
  agoText,
  clockText,
  dayKey,
  dayLabel,
  parseServerTime,
  receiptDateText,
  shortDateText,
  whenText,
} from './dates';

const at = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s);

describe('parseServerTime', () => {
  it.each([
    ['2024-03-05 14:07:09', at(2024, 3, 5, 14, 7, 9)],
    ['2024-03-05T14:07', at(2024, 3, 5, 14, 7)],
    ['2024-03-05', at(2024, 3, 5)],
  ])('%s reads as local time', (text, want) => {
    expect(parseServerTime(text)?.getTime()).toBe(want.getTime());
  });

  it.each([['2024-3-5'], ['05/03/2024'], ['2024-02-30'], ['2024-03-05 25:00'], ['2024-03-05 14'], [''], ['x']])(
    '%j gives no value',
    (text) => {
      expect(parseServerTime(text)).toBeUndefined();
    },
  );
});

describe('clockText', () => {
  it.each([
    ['2024-03-05 00:05:00', '12:05 AM'],
    ['2024-03-05 09:30:00', '9:30 AM'],
    ['2024-03-05 12:00:00', '12:00 PM'],
    ['2024-03-05 14:07:09', '2:07 PM'],
    ['2024-03-05 23:59:59', '11:59 PM'],
  ])('%s gives %s', (t, want) => {
    expect(clockText(t)).toBe(want);
  });
});

describe('shortDateText', () => {
  it('writes the day, the month and the year', () => {
    expect(shortDateText('2026-01-03 10:00:00')).toBe('3 Jan 2026');
    expect(shortDateText('2026-12-25', false)).toBe('25 Dec');
    expect(shortDateText(undefined)).toBe('—');
    expect(shortDateText('nonsense')).toBe('—');
  });
});

describe('whenText', () => {
  const now = at(2026, 3, 10, 15, 0);
  it.each([
    ['2026-03-10 09:15:00', 'Today, 9:15 AM'],
    ['2026-03-09 18:40:00', 'Yesterday, 6:40 PM'],
    ['2026-03-01 08:00:00', '1 Mar, 8:00 AM'],
    ['2025-12-31 23:00:00', '31 Dec 2025, 11:00 PM'],
  ])('%s gives %s', (t, want) => {
    expect(whenText(t, now)).toBe(want);
  });

  it('gives a dash without a time', () => {
    expect(whenText(null, now)).toBe('—');
  });

  it('knows yesterday across a month end', () => {
    expect(whenText('2026-02-28 10:00:00', at(2026, 3, 1, 9))).toBe('Yesterday, 10:00 AM');
  });
});

describe('dayLabel', () => {
  it.each([
    ['2021-01-03', 'Sun 3 Jan'],
    ['2026-03-10', 'Tue 10 Mar'],
    ['2026-03', '2026-03'],
    ['week 3', 'week 3'],
  ])('%s gives %s', (t, want) => {
    expect(dayLabel(t)).toBe(want);
  });
});

describe('agoText', () => {
  const now = at(2026, 3, 10, 12, 0, 0);
  it.each([
    [undefined, 'never'],
    ['2026-03-10 12:00:00', 'just now'],
    ['2026-03-10 11:59:40', 'just now'],
    ['2026-03-10 11:59:00', '1 min ago'],
    ['2026-03-10 11:01:00', '59 min ago'],
    ['2026-03-10 11:00:00', '1 hour ago'],
    ['2026-03-10 09:00:00', '3 hours ago'],
    ['2026-03-09 13:00:00', '23 hours ago'],
    ['2026-03-09 12:00:00', '1 day ago'],
    ['2026-03-05 12:00:00', '5 days ago'],
  ])('%s gives %s', (t, want) => {
    expect(agoText(t, now)).toBe(want);
  });
});

describe('receiptDateText', () => {
  it.each([
    [at(2024, 3, 5, 14, 7, 9), 'Tuesday, 05-Mar-2024 2:07:09 PM'],
    [at(2024, 3, 5, 0, 0, 0), 'Tuesday, 05-Mar-2024 12:00:00 AM'],
    [at(2026, 12, 20, 12, 30, 5), 'Sunday, 20-Dec-2026 12:30:05 PM'],
  ])('%s gives %s', (d, want) => {
    expect(receiptDateText(d)).toBe(want);
  });
});

describe('dayKey', () => {
  it('writes the local date', () => {
    expect(dayKey(at(2026, 1, 9, 23, 59))).toBe('2026-01-09');
  });
});
