// Measures of the column chart, kept apart from drawing so they can be checked.

export const PLOT_PAD = { left: 46, right: 8, top: 12, bottom: 26 };
export const MIN_CHART_WIDTH = 200;

// A round step near x: 1, 2, 2.5 or 5 times a power of ten.
export function niceStep(x: number): number {
  if (!(x > 0)) return 1;
  const r = 10 ** Math.floor(Math.log10(x));
  const f = x / r;
  if (f <= 1) return r;
  if (f <= 2) return 2 * r;
  if (f <= 2.5) return 2.5 * r;
  if (f <= 5) return 5 * r;
  return 10 * r;
}

export interface ChartScale {
  step: number;
  top: number;
  ticks: number[];
}

export function chartScale(values: number[], minTop: number): ChartScale {
  const max = Math.max(minTop, ...values);
  const step = niceStep(max / 4);
  const top = Math.max(step, Math.ceil(max / step) * step);
  const ticks: number[] = [];
  for (let v = 0; v <= top + step / 1e9; v += step) ticks.push(v);
  return { step, top, ticks };
}

// Column width inside its slot.
export function columnWidth(slot: number): number {
  return Math.max(4, Math.min(24, 0.62 * slot));
}

// Every k-th column gets a label, so that labels never run into each other.
export function labelEvery(points: number, plotWidth: number): number {
  return Math.max(1, Math.ceil(points / Math.max(1, Math.floor(plotWidth / 46))));
}

// Share of the track a horizontal bar fills, in percent.
export function barShare(value: number, largest: number): number {
  if (!(value > 0)) return 0;
  return Math.min(100, Math.max(2, (value / Math.max(1, largest)) * 100));
}

// 0 to 23 as "12a", "1a" … "11a", "12p", "1p" … "11p".
export function hourLabel(h: number): string {
  return `${h % 12 || 12}${h < 12 ? 'a' : 'p'}`;
}
