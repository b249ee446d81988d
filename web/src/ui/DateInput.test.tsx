// @vitest-environment jsdom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, mount, press, typeInto, type Mounted } from '../test/dom';
import { DateInput } from './DateInput';

let m: Mounted | undefined;
afterEach(async () => {
  await m?.unmount();
  m = undefined;
});

// A date box holding its own value, reporting every change.
function Harness({ start, min, max, seen }: { start: string; min?: string; max?: string; seen: (k: string) => void }) {
  const [v, setV] = useState(start);
  return (
    <DateInput
      label="Day"
      value={v}
      min={min}
      max={max}
      onChange={(k) => {
        seen(k);
        setV(k);
      }}
    />
  );
}

const box = () => document.querySelector<HTMLInputElement>('input[aria-label="Day"]')!;

describe('the date box', () => {
  it('shows the day first and takes a day-first date typed in', async () => {
    const seen = vi.fn();
    m = await mount(<Harness start="2026-12-15" seen={seen} />);
    expect(box().value).toBe('15/12/2026');
    await typeInto(box(), '03/12/2026');
    expect(seen).toHaveBeenLastCalledWith('2026-12-03');
    expect(box().getAttribute('aria-invalid')).toBeNull();
  });

  it.each([
    ['month first', '12/15/2026'],
    ['past the latest allowed day', '16/12/2026'],
    ['not yet whole', '16/12/2'],
  ])('refuses a date %s and shows it is wrong, then puts the day back on leaving', async (_, text) => {
    const seen = vi.fn();
    m = await mount(<Harness start="2026-12-15" max="2026-12-15" seen={seen} />);
    await typeInto(box(), text);
    expect(box().getAttribute('aria-invalid')).toBe('true');
    expect(seen).not.toHaveBeenCalled();
    await act(async () => {
      box().focus();
      box().blur();
    });
    expect(box().value).toBe('15/12/2026');
  });

  it('changes nothing when cleared', async () => {
    const seen = vi.fn();
    m = await mount(<Harness start="2026-12-15" seen={seen} />);
    await typeInto(box(), '');
    expect(seen).not.toHaveBeenCalled();
    expect(box().getAttribute('aria-invalid')).toBeNull();
    await act(async () => {
      box().focus();
      box().blur();
    });
    expect(box().value).toBe('15/12/2026');
  });

  it('steps a day with the arrows and a month with Page Up and Down, within the allowed days', async () => {
    const seen = vi.fn();
    m = await mount(<Harness start="2026-12-14" min="2026-11-20" max="2026-12-15" seen={seen} />);
    box().focus();
    await press('ArrowUp', box());
    expect(box().value).toBe('15/12/2026');
    await press('ArrowUp', box());
    expect(box().value).toBe('15/12/2026');
    await press('PageDown', box());
    // a month back from the 15th is before the earliest allowed day
    expect(box().value).toBe('20/11/2026');
    await press('ArrowDown', box());
    expect(box().value).toBe('20/11/2026');
    expect(seen.mock.calls.map((c) => c[0])).toEqual(['2026-12-15', '2026-11-20']);
  });

  it('picks a day on the calendar by keyboard', async () => {
    const seen = vi.fn();
    m = await mount(<Harness start="2026-12-15" max="2026-12-15" seen={seen} />);
    box().focus();
    await act(async () => {
      box().dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', altKey: true, bubbles: true, cancelable: true }));
    });
    const grid = document.querySelector('[role="grid"]')!;
    expect(grid.getAttribute('aria-label')).toBe('December 2026');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Tuesday, 15 December 2026');
    // Monday first: the 1st of December 2026 is a Tuesday, second in its row
    expect([...grid.querySelectorAll('tbody tr')][0].querySelectorAll('button')[1].textContent).toBe('1');
    // days after the latest allowed cannot be chosen
    expect(grid.querySelector<HTMLButtonElement>('[data-day="2026-12-16"]')!.disabled).toBe(true);
    await press('ArrowUp', grid);
    await press('ArrowLeft', grid);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Monday, 7 December 2026');
    await press('ArrowRight', grid);
    await press('ArrowRight', grid);
    await press('ArrowDown', grid);
    await press('ArrowDown', grid);
    // not past the latest allowed day
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Tuesday, 15 December 2026');
    await press('PageUp', grid);
    expect(grid.getAttribute('aria-label')).toBe('November 2026');
    await click(document.activeElement!);
    expect(seen).toHaveBeenLastCalledWith('2026-11-15');
    expect(document.querySelector('[role="grid"]')).toBeNull();
    expect(document.activeElement).toBe(box());
    expect(box().value).toBe('15/11/2026');
  });

  it('closes the calendar on Escape without changing the day', async () => {
    const seen = vi.fn();
    m = await mount(<Harness start="2026-12-15" seen={seen} />);
    await click(document.querySelector('button[aria-label="Day: choose on a calendar"]')!);
    expect(document.querySelector('[role="grid"]')).not.toBeNull();
    await press('ArrowLeft', document.querySelector('[role="grid"]')!);
    await press('Escape');
    expect(document.querySelector('[role="grid"]')).toBeNull();
    expect(seen).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(box());
  });
});
