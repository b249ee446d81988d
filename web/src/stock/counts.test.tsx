// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionContext, type Session } from '../session';
import { mount, settle, typeInto, type Mounted } from '../test/dom';
import { clearToasts, currentToasts } from '../ui/toast';
import { CountsScreen } from './CountsScreen';

const session = {
  user: { id: 1, username: 'ama', full_name: 'Ama', role: 'admin' },
  isAdmin: true,
  settings: {},
  cur: 'GH¢',
} as unknown as Session;

const item = (id: number, name: string, counted: number | null) => ({
  product_id: id,
  name,
  barcode: null,
  category: null,
  unit: 'pc',
  counted,
  counted_by_name: counted === null ? null : 'Ama',
  expected: 10,
  unit_cost: 100,
  current_stock: 10,
  variance: counted === null ? null : counted - 10,
});

let m: Mounted | undefined;
let puts: { path: string; body: unknown }[];

beforeEach(() => {
  puts = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const method = init.method ?? 'GET';
    if (method === 'PUT') {
      puts.push({ path: url, body: JSON.parse(String(init.body)) });
      return new Response('{}', { status: 200 });
    }
    if (url.startsWith('/api/stock/counts/5')) {
      return new Response(
        JSON.stringify({
          count: { id: 5, title: 'Stock count March 2026', status: 'open', started_at: '2026-03-01 09:00:00', finished_at: null, items: 2, counted: 1 },
          items: [item(1, 'Rice', null), item(2, 'Sugar', 8)],
        }),
      );
    }
    if (url.startsWith('/api/products')) return new Response('[]');
    return new Response('null', { status: 404 });
  });
});

afterEach(async () => {
  await m?.unmount();
  m = undefined;
  clearToasts();
  vi.unstubAllGlobals();
});

async function blur(input: HTMLInputElement) {
  await act(async () => {
    input.dispatchEvent(new FocusEvent('focusout', { bubbles: true, relatedTarget: document.body }));
  });
  await settle();
}

describe('count entries', () => {
  it.each(['x', '-1'])('%j shows the number error and sends nothing', async (text) => {
    m = await mount(
      <SessionContext.Provider value={session}>
        <CountsScreen arg="5" />
      </SessionContext.Provider>,
    );
    await settle();
    const box = m.container.querySelector<HTMLInputElement>('[aria-label="Count of Rice"]')!;
    await typeInto(box, text);
    await blur(box);
    expect(puts).toEqual([]);
    expect(currentToasts().map((t) => t.text)).toEqual(['Enter a number of 0 or more.']);
    expect(box.value).toBe('');
  });

  it.each([
    ['Rice', '12', 1, 12],
    ['Rice', '7 bags', 1, 7],
    ['Sugar', '', 2, null],
  ])('%s typed %j sends %j', async (name, text, id, counted) => {
    m = await mount(
      <SessionContext.Provider value={session}>
        <CountsScreen arg="5" />
      </SessionContext.Provider>,
    );
    await settle();
    const box = m.container.querySelector<HTMLInputElement>(`[aria-label="Count of ${name}"]`)!;
    await typeInto(box, text);
    await blur(box);
    expect(puts).toEqual([{ path: `/api/stock/counts/5/items/${id}`, body: { counted } }]);
  });

  it('an unchanged entry is not sent again', async () => {
    m = await mount(
      <SessionContext.Provider value={session}>
        <CountsScreen arg="5" />
      </SessionContext.Provider>,
    );
    await settle();
    const box = m.container.querySelector<HTMLInputElement>('[aria-label="Count of Sugar"]')!;
    expect(box.value).toBe('8');
    await blur(box);
    expect(puts).toEqual([]);
  });
});
