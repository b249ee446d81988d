// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionContext, type Session } from '../session';
import { byText, click, mount, press, settle, typeInto, type Mounted } from '../test/dom';
import { clearToasts, currentToasts } from '../ui/toast';
import type { Picked, Product } from '../stock/words';
import { AdjustDialog } from './AdjustDialog';
import { ProductPicker } from './ProductPicker';

const product = (id: number, name: string, barcode: string | null, more: Partial<Product> = {}): Product => ({
  id,
  name,
  barcode,
  category: null,
  category_id: null,
  unit: 'pc',
  cost_price: 250,
  sell_price: 350,
  stock: 40,
  reorder_level: 5,
  active: 1,
  packs: [],
  ...more,
});

const malta = product(1, 'Malta Guinness', '6001', {
  unit: 'bottle',
  stock: 30,
  packs: [{ id: 9, name: 'Crate', qty: 24, sell_price: 11000, barcode: '6002' }],
});
const milo = product(2, 'Milo 3 in 1 strip', '6003');

const session = (role: 'admin' | 'sales' = 'admin') =>
  ({
    user: { id: 1, username: 'ama', full_name: 'Ama', role },
    isAdmin: role === 'admin',
    settings: {},
    cur: 'GH¢',
  }) as unknown as Session;

let m: Mounted | undefined;
let sent: { path: string; body: unknown }[];

beforeEach(() => {
  sent = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    sent.push({ path: url, body: init.body ? JSON.parse(String(init.body)) : undefined });
    return new Response('{}', { status: 200 });
  });
});

afterEach(async () => {
  await m?.unmount();
  m = undefined;
  clearToasts();
  vi.unstubAllGlobals();
});

describe('the product picker by keyboard', () => {
  it('arrows move, Enter picks with the scanned pack, the box clears and keeps the focus', async () => {
    const picks: Picked[] = [];
    m = await mount(
      <SessionContext.Provider value={session()}>
        <ProductPicker products={[malta, milo]} onPick={(p) => picks.push(p)} autoFocus />
      </SessionContext.Provider>,
    );
    const box = m.container.querySelector('input')!;
    box.focus();
    await typeInto(box, 'm');
    expect([...m.container.querySelectorAll('.picker-name')].map((e) => e.textContent)).toEqual(['Malta Guinness', 'Milo 3 in 1 strip']);
    await press('ArrowDown', box);
    await press('Enter', box);
    expect(picks.map((p) => [p.product.id, p.pack?.id ?? 0])).toEqual([[2, 0]]);
    expect(box.value).toBe('');
    expect(document.activeElement).toBe(box);

    await typeInto(box, ' 6002 ');
    await press('Enter', box);
    expect(picks.map((p) => [p.product.id, p.pack?.id ?? 0])).toEqual([
      [2, 0],
      [1, 9],
    ]);

    await typeInto(box, 'zzz');
    expect(m.container.textContent).toContain('No product matches “zzz”.');
    await press('Escape', box);
    expect(box.value).toBe('');
  });
});

describe('the adjustment dialog', () => {
  it.each([
    ['damaged', '', '3', 'Remove 3', -3],
    ['found', '', '2', 'Add 2', 2],
    ['correction', '', '4', 'Remove 4', -4],
    ['correction', 'Add to stock', '4', 'Add 4', 4],
  ])('%s %s with %s: %s sends %d', async (reason, direction, qty, label, signed) => {
    m = await mount(
      <SessionContext.Provider value={session()}>
        <AdjustDialog product={milo} onClose={() => undefined} />
      </SessionContext.Provider>,
    );
    const select = document.querySelector<HTMLSelectElement>('.modal select')!;
    const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!;
    await act(async () => {
      setter.call(select, reason);
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    if (direction) await click(byText(direction)!);
    const save = [...document.querySelectorAll<HTMLButtonElement>('.modal-foot button')].at(-1)!;
    expect(save.textContent).toBe('Save');
    expect(save.disabled).toBe(true);
    const box = document.querySelector<HTMLInputElement>('.modal .input-qty')!;
    await typeInto(box, qty);
    expect(save.textContent).toBe(label);
    await press('Enter', box);
    await settle();
    expect(sent).toEqual([{ path: '/api/stock/adjust', body: { product_id: 2, qty: signed, reason, note: '' } }]);
    const after = 40 + signed;
    expect(currentToasts().map((t) => t.text)).toEqual([`Milo 3 in 1 strip: ${signed > 0 ? '+' : '-'}${Math.abs(signed)}. Now ${after} in stock.`]);
  });

  it('shows the value lost to an admin only', async () => {
    for (const [role, shows] of [
      ['admin', true],
      ['sales', false],
    ] as const) {
      m = await mount(
        <SessionContext.Provider value={session(role)}>
          <AdjustDialog product={milo} onClose={() => undefined} />
        </SessionContext.Provider>,
      );
      await typeInto(document.querySelector<HTMLInputElement>('.modal .input-qty')!, '2');
      expect(document.querySelector('.modal')!.textContent).toContain('Stock now: 40. After: 38.');
      expect(document.querySelector('.modal')!.textContent!.includes('Value lost: GH¢ 5.00.')).toBe(shows);
      await m.unmount();
      m = undefined;
    }
  });
});
