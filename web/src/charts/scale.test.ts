import { describe, expect, it } from 'vitest';
import { barShare, chartScale, columnWidth, hourLabel, labelEvery, niceStep } from './scale';

describe('nice steps', () => {
  it.each([
    [0, 1],
    [-5, 1],
    [1, 1],
    [1.5, 2],
    [2500, 2500],
    [2600, 5000],
    [3075, 5000],
    [6000, 10000],
    [0.3, 0.5],
  ])('%d gives %d', (x, want) => {
    expect(niceStep(x)).toBeCloseTo(want, 10);
  });
});

describe('chart scale', () => {
  it.each([
    // max, minimum top, step, top
    [10000, 0, 2500, 10000],
    [12300, 0, 5000, 15000],
    [0, 10000, 2500, 10000],
    [3000, 5000, 2000, 6000],
    [123456, 10000, 50000, 150000],
  ])('max %d, min top %d: step %d, top %d', (max, minTop, step, top) => {
    const s = chartScale([0, max], minTop);
    expect(s.step).toBe(step);
    expect(s.top).toBe(top);
    expect(s.ticks[0]).toBe(0);
    expect(s.ticks[s.ticks.length - 1]).toBe(top);
    expect(s.ticks.length).toBe(top / step + 1);
  });
});

describe('column measures', () => {
  it.each([
    [2, 4],
    [20, 12.4],
    [100, 24],
  ])('slot %d gives width %d', (slot, want) => {
    expect(columnWidth(slot)).toBeCloseTo(want, 6);
  });

  it.each([
    // points, plot width, every k-th label
    [14, 1000, 1],
    [93, 900, 5],
    [24, 200, 6],
    [5, 10, 5],
  ])('%d points over %d units: every %d', (n, w, k) => {
    expect(labelEvery(n, w)).toBe(k);
  });

  it.each([
    [0, 100, 0],
    [1, 1000, 2],
    [50, 100, 50],
    [100, 100, 100],
    [5, 0, 100],
  ])('bar %d of %d fills %d%%', (v, largest, want) => {
    expect(barShare(v, largest)).toBe(want);
  });

  it.each([
    [0, '12a'],
    [7, '7a'],
    [12, '12p'],
    [20, '8p'],
    [23, '11p'],
  ])('hour %d reads %s', (h, want) => {
    expect(hourLabel(h)).toBe(want);
  });
});
