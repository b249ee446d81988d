// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionContext, type Session } from '../session';
import { byText, click, mount, settle, type Mounted } from '../test/dom';
import { clearToasts } from '../ui/toast';
import { ImportDialog } from './ImportDialog';

const session = { user: { id: 1, role: 'admin' }, isAdmin: true, settings: {}, cur: 'GH¢' } as unknown as Session;

let m: Mounted | undefined;
let posts: { path: string; body: unknown }[];

beforeEach(() => {
  posts = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    posts.push({ path: url, body: init.body ? JSON.parse(String(init.body)) : undefined });
    return new Response(JSON.stringify({ created: 1, updated: 1, skipped: 1, problems: ['Row 4 (Bad row): negative price skipped'] }));
  });
});

afterEach(async () => {
  await m?.unmount();
  m = undefined;
  clearToasts();
  vi.unstubAllGlobals();
});

async function choose(name: string, text: string) {
  const input = document.querySelector<HTMLInputElement>('input[type=file]')!;
  // jsdom's files cannot read themselves; browsers' can.
  const file = Object.assign(new File([text], name, { type: 'text/csv' }), { text: async () => text });
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  await act(async () => {
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await settle(10);
}

const open = async () => {
  m = await mount(
    <SessionContext.Provider value={session}>
      <ImportDialog onClose={() => undefined} />
    </SessionContext.Provider>,
  );
};

const importButton = () => [...document.querySelectorAll<HTMLButtonElement>('.modal-foot button')].at(-1)!;

describe('importing a product file', () => {
  it.each([
    ['list.xlsx', 'PK', 'Open the file in Excel, choose File › Save As › CSV, then pick the CSV file here.'],
    ['list.csv', 'Name,Price\n', 'The file has no product rows.'],
  ])('%s is refused', async (name, text, message) => {
    await open();
    await choose(name, text);
    expect(document.querySelector('.modal [role=alert]')?.textContent).toBe(message);
    expect(importButton().disabled).toBe(true);
  });

  it('previews the rows read and sends them with the stock option', async () => {
    await open();
    await choose('list.csv', 'Item;Qty;Price\r\nMilo;12;1,234.50\r\nOil;3;1.234,50\r\nBad row;1;-5\r\n;4;5\r\n');
    const cells = [...document.querySelectorAll('.import-preview tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
    expect(cells).toEqual([
      ['Milo', '—', '—', '—', '—', '1,234.50', '12', '—'],
      ['Oil', '—', '—', '—', '—', '—', '3', '—'],
      ['Bad row', '—', '—', '—', '—', '-5.00', '1', '—'],
    ]);
    expect(importButton().textContent).toBe('Import 3 products');
    await click(byText('Also set stock for products that already exist')!);
    await click(importButton());
    await settle();
    expect(posts).toEqual([
      {
        path: '/api/products/import',
        body: {
          rows: [
            { name: 'Milo', stock: 12, sell_price: 123450 },
            { name: 'Oil', stock: 3 },
            { name: 'Bad row', stock: 1, sell_price: -500 },
          ],
          set_stock: true,
        },
      },
    ]);
    expect(document.querySelector('.modal')!.textContent).toContain('1 new products added, 1 updated, 1 skipped.');
    expect(document.querySelector('.import-problems')!.textContent).toBe('Row 4 (Bad row): negative price skipped');
    expect(importButton().textContent).toBe('Done');
  });

  it('cannot import while no column is the name', async () => {
    await open();
    await choose('list.csv', 'Item,Price\nMilo,3\n');
    const select = document.querySelector<HTMLSelectElement>('.import-map select')!;
    const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!;
    await act(async () => {
      setter.call(select, '-1');
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(importButton().disabled).toBe(true);
  });
});
