import { describe, expect, it } from 'vitest';
import { periodLabel, periodPresets } from './periods';

const at = (y: number, mo: number, d: number, h = 10) => new Date(y, mo - 1, d, h);

function preset(now: Date, key: string) {
  return periodPresets(now).find((p) => p.key === key)!;
}

describe('periodPresets', () => {
  it('lists the six presets in order with their labels', () => {
    expect(periodPresets(at(2026, 3, 11)).map((p) => [p.key, p.label])).toEqual([
      ['today', 'Today'],
      ['yesterday', 'Yesterday'],
      ['week', 'This week'],
      ['month', 'This month'],
      ['lastmonth', 'Last month'],
      ['30', 'Last 30 days'],
    ]);
  });

  it.each([
    // Wednesday 11 March 2026
    [at(2026, 3, 11), 'today', '2026-03-11', '2026-03-11'],
    [at(2026, 3, 11), 'yesterday', '2026-03-10', '2026-03-10'],
    [at(2026, 3, 11), 'week', '2026-03-09', '2026-03-11'],
    [at(2026, 3, 11), 'month', '2026-03-01', '2026-03-11'],
    [at(2026, 3, 11), 'lastmonth', '2026-02-01', '2026-02-28'],
    [at(2026, 3, 11), '30', '2026-02-10', '2026-03-11'],
    // Sunday 15 March 2026: the week began on the Monday six days earlier
    [at(2026, 3, 15), 'week', '2026-03-09', '2026-03-15'],
    // Monday 9 March 2026: the week is that day alone
    [at(2026, 3, 9), 'week', '2026-03-09', '2026-03-09'],
    // 1 January: yesterday and last month are in the year before
    [at(2026, 1, 1), 'yesterday', '2025-12-31', '2025-12-31'],
    [at(2026, 1, 1), 'lastmonth', '2025-12-01', '2025-12-31'],
    [at(2024, 3, 20), 'lastmonth', '2024-02-01', '2024-02-29'],
  ])('on %s, %s runs from %s to %s', (now, key, from, to) => {
    expect(preset(now, key)).toMatchObject({ from, to });
  });
});

describe('periodLabel', () => {
  const now = at(2026, 3, 11);
  it.each([
    [{ from: '2026-03-11', to: '2026-03-11' }, 'Today'],
    [{ from: '2026-03-09', to: '2026-03-11' }, 'This week'],
    [{ from: '2026-02-01', to: '2026-02-28' }, 'Last month'],
    [{ from: '2026-01-05', to: '2026-01-05' }, '5 Jan 2026'],
    [{ from: '2026-01-05', to: '2026-02-07' }, '5 Jan 2026 – 7 Feb 2026'],
  ])('%o gives %s', (p, want) => {
    expect(periodLabel(p, now)).toBe(want);
  });
});
