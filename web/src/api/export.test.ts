import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentToasts, dismissToast } from '../ui/toast';
import { exportRows } from './export';

let bodies: { url: string; body: unknown }[];
let fail = false;

beforeEach(() => {
  bodies = [];
  fail = false;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    bodies.push({ url, body: JSON.parse(String(init.body)) });
    if (fail) return new Response('{"error":"Could not write the file."}', { status: 500 });
    return new Response('{"name":"sales.csv","path":"C:/Docs/sales.csv"}', { status: 200 });
  });
});

afterEach(() => {
  for (const t of currentToasts()) dismissToast(t.id);
  vi.unstubAllGlobals();
});

describe('exportRows', () => {
  it('sends every cell as text and offers to open the file', async () => {
    await exportRows('sales', ['Receipt', 'Total', 'Note'], [
      [1, 1250, null],
      [2, undefined, 'late'],
    ]);
    expect(bodies[0]).toEqual({
      url: '/api/export',
      body: { filename: 'sales', headers: ['Receipt', 'Total', 'Note'], rows: [['1', '1250', ''], ['2', '', 'late']] },
    });
    const t = currentToasts().at(-1)!;
    expect(t).toMatchObject({ kind: 'ok', text: 'Saved sales.csv in Documents › Zemora POS Exports' });
    t.action!.run();
    await new Promise((r) => setTimeout(r, 0));
    expect(bodies[1]).toEqual({ url: '/api/system/open', body: { target: 'file', path: 'C:/Docs/sales.csv' } });
  });

  it('shows the error notice on failure', async () => {
    fail = true;
    await exportRows('x', ['a'], [['1']]);
    expect(currentToasts().at(-1)).toMatchObject({ kind: 'error', text: 'Could not write the file.' });
  });
});
