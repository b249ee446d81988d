// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { shortMoneyText } from '../lib/money';
import { mount, type Mounted } from '../test/dom';
import { BarChart, HorizontalBars } from './BarChart';

let m: Mounted | undefined;
afterEach(async () => {
  await m?.unmount();
  m = undefined;
});

const point = (key: string, value: number) => ({ key, label: key, value, tip: `tip ${key}` });

describe('column chart', () => {
  it('draws ticks by the format, no column for 0, and lighter columns before a stressed last one', async () => {
    m = await mount(
      <BarChart points={[point('a', 0), point('b', 5000), point('c', 10000)]} format={shortMoneyText} stressLast label="Sales" />,
    );
    const ticks = [...m.container.querySelectorAll('.chart-tick')].map((t) => t.textContent);
    expect(ticks).toEqual(['0', '25', '50', '75', '100']);
    const cols = [...m.container.querySelectorAll('path.chart-col')];
    expect(cols.map((c) => c.getAttribute('class'))).toEqual(['chart-col chart-col-light', 'chart-col']);
    expect(m.container.querySelector('svg')?.getAttribute('aria-label')).toBe('Sales');
  });

  it('keeps the minimum top when every value is small', async () => {
    m = await mount(<BarChart points={[point('a', 100)]} format={shortMoneyText} minTop={10000} label="x" />);
    const ticks = [...m.container.querySelectorAll('.chart-tick')].map((t) => t.textContent);
    expect(ticks[ticks.length - 1]).toBe('100');
  });

  it('shows the tip of the hovered column', async () => {
    m = await mount(<BarChart points={[point('a', 100), point('b', 200)]} format={shortMoneyText} label="x" />);
    const slot = m.container.querySelectorAll('.chart-slot')[1].parentElement!;
    await act(async () => {
      slot.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    });
    expect(m.container.querySelector('.chart-tip')?.textContent).toBe('tip b');
    expect(m.container.querySelectorAll('.chart-col-hover')).toHaveLength(1);
  });
});

describe('horizontal bars', () => {
  it('fills each track in proportion to the largest, with a sliver for small values', async () => {
    m = await mount(
      <HorizontalBars
        rows={[
          { key: 'a', label: 'A', value: 10000 },
          { key: 'b', label: 'B', value: 5000 },
          { key: 'c', label: 'C', value: 1 },
        ]}
        format={(v) => String(v)}
      />,
    );
    const widths = [...m.container.querySelectorAll<HTMLElement>('.hbar-fill')].map((f) => f.style.width);
    expect(widths).toEqual(['100%', '50%', '2%']);
  });
});
