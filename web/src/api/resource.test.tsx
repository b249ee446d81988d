// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../test/dom';
import { useResource, type Resource } from './resource';

// Each fetch waits until the test answers it, so that loads can be left
// behind while they are still in flight.
interface Pending {
  url: string;
  signal: AbortSignal | undefined;
  answer: (body: string) => void;
}

let pending: Pending[];
let m: Mounted | undefined;
let seen: Resource<unknown> | undefined;

beforeEach(() => {
  pending = [];
  vi.stubGlobal(
    'fetch',
    (url: string, init: RequestInit) =>
      new Promise<Response>((resolve) =>
        pending.push({ url, signal: init.signal ?? undefined, answer: (body) => resolve(new Response(body)) }),
      ),
  );
});

afterEach(async () => {
  await m?.unmount();
  m = undefined;
  vi.unstubAllGlobals();
});

function Probe({ path }: { path: string | null }) {
  seen = useResource<unknown>(path);
  return null;
}

describe('useResource', () => {
  it('cancels a load that is no longer wanted and keeps only the newest answer', async () => {
    m = await mount(<Probe path="/products" />);
    expect(pending.map((p) => p.url)).toEqual(['/api/products']);
    // Another path: the first load is cancelled.
    await m.render(<Probe path="/products?status=inactive" />);
    expect(pending[0].signal?.aborted).toBe(true);
    expect(pending[1].signal?.aborted).toBe(false);
    await act(async () => pending[1].answer('[2]'));
    expect(seen?.data).toEqual([2]);
    // A reload while one runs replaces it.
    await act(async () => {
      void seen!.reload();
      void seen!.reload();
    });
    expect(pending[2].signal?.aborted).toBe(true);
    expect(pending[3].signal?.aborted).toBe(false);
  });

  it('cancels its load when the screen goes', async () => {
    m = await mount(<Probe path="/products" />);
    await m.unmount();
    m = undefined;
    expect(pending[0].signal?.aborted).toBe(true);
  });
});
