// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, press, typeInto, type Mounted } from '../test/dom';
import type { BillLine } from './bill';
import { BillTable } from './BillTable';
import { makeCatalogue } from './catalogue';

const milo: BillLine = { pid: 1, packId: 0, size: 1, name: 'Milo', price: 350, qty: 3, stock: 40, reorder: 5, unit: 'sachet' };

let m: Mounted | undefined;
let search: HTMLInputElement;
let onQty: ReturnType<typeof vi.fn<(i: number, n: number) => void>>;

beforeEach(async () => {
  // jsdom draws nothing, so it has nothing to scroll.
  Element.prototype.scrollIntoView ??= () => undefined;
  // The till's search box, where Enter and Escape send the focus.
  search = document.createElement('input');
  document.body.appendChild(search);
  onQty = vi.fn();
  m = await mount(
    <BillTable
      lines={[milo]}
      catalogue={makeCatalogue([])}
      selected={0}
      flash={null}
      onSelect={() => undefined}
      onQty={onQty}
      onRemove={() => undefined}
      onDone={() => search.focus()}
    />,
  );
});

afterEach(async () => {
  await m?.unmount();
  m = undefined;
  search.remove();
});

const box = () => document.querySelector<HTMLInputElement>('input[aria-label="Quantity"]')!;

async function typeQty(text: string) {
  await act(async () => box().focus());
  await typeInto(box(), text);
}

describe("a bill line's quantity box", () => {
  it('puts the old quantity back on Escape and changes nothing', async () => {
    await typeQty('1');
    await press('Escape', box());
    expect(onQty).not.toHaveBeenCalled();
    expect(box().value).toBe('3');
    expect(document.activeElement).toBe(search);
  });

  it.each<[string, () => Promise<void>]>([
    ['Enter', () => press('Enter', box())],
    ['leaving the box', () => act(async () => search.focus())],
  ])('commits the typed number once on %s', async (_, leave) => {
    await typeQty('1');
    await leave();
    expect(onQty.mock.calls).toEqual([[0, 1]]);
    expect(document.activeElement).toBe(search);
  });

  it.each([
    ['the same number', '3'],
    ['no number', ''],
  ])('changes nothing for %s', async (_, text) => {
    await typeQty(text);
    await press('Enter', box());
    expect(onQty).not.toHaveBeenCalled();
    expect(box().value).toBe('3');
  });
});
