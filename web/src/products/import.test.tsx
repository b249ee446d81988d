// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionContext, type Session } from '../session';
import { byText, click, mount, settle, type Mounted } from '../test/dom';
import { clearToasts } from '../ui/toast';
import { ImportDialog } from './ImportDialog';
import { IMPORT_FIELDS } from './importFile';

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

  it('previews the rows read, lists the rows left out and sends the rest with the stock option', async () => {
    await open();
    await choose('list.csv', 'Item;Qty;Price\r\nMilo;12,00;1,234.50\r\nOil;3;1.234,50\r\nBad row;1;-5\r\n;4;5\r\nTin;1.5;7\r\n');
    const cells = [...document.querySelectorAll('.import-preview tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
    expect(cells).toEqual([
      ['Milo', '—', '—', '—', '—', '1,234.50', '12', '—'],
      ['Bad row', '—', '—', '—', '—', '-5.00', '1', '—'],
    ]);
    expect(document.querySelector('.import-problems')!.textContent).toBe(
      'These 2 rows are left out:Row 3 (Oil): selling price “1.234,50” is not a numberRow 6 (Tin): stock “1.5” is not a whole number',
    );
    expect(importButton().textContent).toBe('Import 2 products');
    await click(byText('Also set stock for products that already exist')!);
    await click(importButton());
    await settle();
    expect(posts).toEqual([
      {
        path: '/api/products/import',
        body: {
          rows: [
            { row: 2, name: 'Milo', stock: 12, sell_price: 123450 },
            { row: 4, name: 'Bad row', stock: 1, sell_price: -500 },
          ],
          set_stock: true,
        },
      },
    ]);
    expect(document.querySelector('.modal')!.textContent).toContain('1 new products added, 1 updated, 3 skipped.');
    expect([...document.querySelectorAll('.import-problems div')].map((d) => d.textContent)).toEqual([
      'Row 3 (Oil): selling price “1.234,50” is not a number',
      'Row 4 (Bad row): negative price skipped',
      'Row 6 (Tin): stock “1.5” is not a whole number',
    ]);
    expect(importButton().textContent).toBe('Done');
  });

  const selectFor = (label: string) => document.querySelector<HTMLSelectElement>(`select[aria-label="Column for ${label}"]`)!;
  const choice = (label: string) => selectFor(label).selectedOptions[0].textContent;
  const pick = async (label: string, value: string) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value')!.set!;
    await act(async () => {
      setter.call(selectFor(label), value);
      selectFor(label).dispatchEvent(new Event('change', { bubbles: true }));
    });
  };

  it('shows in the preview which column each field is read from, and lets it change', async () => {
    await open();
    await choose('list.csv', 'Item Code,Item Name,Unit Price,Qty,Note\nM1,Milo,12.00,3,x\n');
    expect(IMPORT_FIELDS.map((f) => choice(f.label))).toEqual(['Item Name', 'Item Code', 'Not in file', 'Not in file', 'Not in file', 'Unit Price', 'Qty', 'Not in file']);
    expect(document.querySelector('.import-unused')!.textContent).toBe('Not used: Note.');
    // Taking a column for another field lets the first one go.
    await pick('Cost price', '2');
    expect(choice('Selling price')).toBe('Not in file');
    expect(choice('Cost price')).toBe('Unit Price');
    const cells = [...document.querySelectorAll('.import-preview tbody tr td')].map((td) => td.textContent);
    expect(cells).toEqual(['Milo', 'M1', '—', '—', '12.00', '—', '3', '—']);
  });

  it('cannot import while no column is the name', async () => {
    await open();
    await choose('list.csv', 'Item,Price\nMilo,3\n');
    await pick('Name', '-1');
    expect(importButton().disabled).toBe(true);
  });
});
