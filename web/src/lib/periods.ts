import { dayKey, shortDateText } from './dates';

export interface Period {
  from: string;
  to: string;
}

export interface PeriodPreset extends Period {
  key: string;
  label: string;
}

function addDays(d: Date, n: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n);
}

// Worked out from the local date on every call, so a till left open overnight
// never offers yesterday's "Today".
export function periodPresets(now: Date = new Date()): PeriodPreset[] {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const t = dayKey(today);
  const y = dayKey(addDays(today, -1));
  const monday = addDays(today, -((today.getDay() + 6) % 7));
  const first = new Date(today.getFullYear(), today.getMonth(), 1);
  const lastFirst = new Date(today.getFullYear(), today.getMonth() - 1, 1);
  const lastEnd = new Date(today.getFullYear(), today.getMonth(), 0);
  return [
    { key: 'today', label: 'Today', from: t, to: t },
    { key: 'yesterday', label: 'Yesterday', from: y, to: y },
    { key: 'week', label: 'This week', from: dayKey(monday), to: t },
    { key: 'month', label: 'This month', from: dayKey(first), to: t },
    { key: 'lastmonth', label: 'Last month', from: dayKey(lastFirst), to: dayKey(lastEnd) },
    { key: '30', label: 'Last 30 days', from: dayKey(addDays(today, -29)), to: t },
  ];
}

export function matchingPreset(p: Period, now: Date = new Date()): PeriodPreset | undefined {
  return periodPresets(now).find((x) => x.from === p.from && x.to === p.to);
}

export function periodLabel(p: Period, now: Date = new Date()): string {
  const preset = matchingPreset(p, now);
  if (preset) return preset.label;
  if (p.from === p.to) return shortDateText(p.from);
  return `${shortDateText(p.from)} – ${shortDateText(p.to)}`;
}
