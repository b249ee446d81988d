import { afterEach, describe, expect, it, vi } from 'vitest';
import { askEarly, takeEarly, takeEarlyMe, takeEarlyStatus } from './earlyList';

afterEach(() => {
  takeEarlyStatus();
  takeEarly();
  takeEarlyMe();
  vi.unstubAllGlobals();
});

function answering(answers: Record<string, [number, unknown]> | null): string[] {
  const asked: string[] = [];
  vi.stubGlobal('fetch', async (url: string) => {
    asked.push(url);
    if (!answers) throw new TypeError('Failed to fetch');
    const [status, body] = answers[url] ?? [404, { error: 'none' }];
    return new Response(JSON.stringify(body), { status });
  });
  return asked;
}

describe('the early answers', () => {
  it('asks for the check, the sign-in and the list at once when the page opens on the till, and gives each once', async () => {
    const me = { user: { id: 1 } };
    const status = { setup_done: true };
    const asked = answering({ '/api/status': [200, status], '/api/till/products': [200, { count: 0 }], '/api/me': [200, me] });
    askEarly('#/sell');
    expect(asked).toEqual(['/api/status', '/api/me', '/api/till/products']);
    expect(await takeEarlyStatus()).toEqual(status);
    expect(takeEarlyStatus()).toBeNull();
    expect(await takeEarlyMe()).toEqual(me);
    expect(takeEarlyMe()).toBeNull();
    expect(await takeEarly()).toEqual({ count: 0 });
    expect(takeEarly()).toBeNull();
  });

  it.each([
    ['signed out', { '/api/status': [200, {}], '/api/me': [401, { error: 'Please log in again.' }] }],
    ['still checking the data', { '/api/status': [503, { error: "Checking the shop's data…", code: 'starting' }] }],
    ['the program does not answer', null],
  ] as [string, Record<string, [number, unknown]> | null][])('gives nothing to use when %s', async (_, answers) => {
    answering(answers);
    askEarly('#/sell/');
    expect(await takeEarlyMe()).toBeNull();
    if (!answers?.['/api/status'] || answers['/api/status'][0] !== 200) expect(await takeEarlyStatus()).toBeNull();
  });

  it('lets go of an answer nobody takes while it is fresh', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'Date'] });
    const cancelled: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      const body = new ReadableStream({ cancel: () => void cancelled.push(url) });
      return new Response(body, { status: 200 });
    });
    askEarly('#/sell');
    void takeEarlyStatus();
    await vi.advanceTimersByTimeAsync(10000);
    expect(cancelled.sort()).toEqual(['/api/me', '/api/till/products']);
    expect(takeEarly()).toBeNull();
    vi.useRealTimers();
  });

  it('asks for nothing when the page opens elsewhere', () => {
    const asked = answering({});
    askEarly('#/products');
    askEarly('#/seller');
    expect(asked).toEqual([]);
    expect(takeEarlyMe()).toBeNull();
  });
});
