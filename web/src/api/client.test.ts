import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiRequest, del, get, NO_ANSWER, post, put, queryString, RequestError, setAuthLostHandler } from './client';
import { LatestOnly } from './resource';

type Call = { url: string; init: RequestInit };

function answer(status: number, body: string) {
  return new Response(body, { status, headers: { 'Content-Type': 'application/json' } });
}

let calls: Call[];
let next: () => Promise<Response>;

beforeEach(() => {
  calls = [];
  next = async () => answer(200, '{"ok":true}');
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    calls.push({ url, init });
    return next();
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  setAuthLostHandler(null);
});

const header = (c: Call, name: string) => (c.init.headers as Record<string, string>)[name];

describe('apiRequest', () => {
  it.each([
    ['GET', () => get('/me'), undefined, undefined],
    ['POST', () => post('/logout'), '{}', 'application/json'],
    ['POST', () => post('/login', { user_id: 3, password: 'x' }), '{"user_id":3,"password":"x"}', 'application/json'],
    ['PUT', () => put('/settings', { shop_name: 'A' }), '{"shop_name":"A"}', 'application/json'],
    ['DELETE', () => del('/held/4'), undefined, undefined],
  ])('%s carries the header and sends the right body', async (method, call, body, type) => {
    await call();
    const c = calls[0];
    expect(c.init.method).toBe(method);
    expect(header(c, 'X-Zemora')).toBe('1');
    expect(c.init.credentials).toBe('same-origin');
    expect(c.init.body).toBe(body);
    expect(header(c, 'Content-Type')).toBe(type);
  });

  it('addresses the API under /api', async () => {
    await get('/status');
    expect(calls[0].url).toBe('/api/status');
  });

  it('sends files and bytes unchanged as octet-stream', async () => {
    const file = new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' });
    await apiRequest('POST', '/logo', file);
    expect(calls[0].init.body).toBe(file);
    expect(header(calls[0], 'Content-Type')).toBe('application/octet-stream');
    const bytes = new Uint8Array([1, 2, 3]);
    await apiRequest('POST', '/backups/upload', bytes);
    expect(calls[1].init.body).toBe(bytes);
    expect(header(calls[1], 'Content-Type')).toBe('application/octet-stream');
  });

  it('gives the parsed answer, and null for a body that is not JSON', async () => {
    next = async () => answer(200, '{"user":{"id":1}}');
    expect(await get('/me')).toEqual({ user: { id: 1 } });
    next = async () => answer(200, 'not json');
    expect(await get('/x')).toBeNull();
    next = async () => answer(200, '');
    expect(await get('/x')).toBeNull();
  });

  it.each([
    [400, '{"error":"Enter the shop name."}', 'Enter the shop name.', undefined],
    [409, '{"error":"That username is already taken."}', 'That username is already taken.', undefined],
    [401, '{"error":"Wrong password or PIN."}', 'Wrong password or PIN.', undefined],
    [401, '{"error":"Please log in again.","code":"auth"}', 'Please log in again.', 'auth'],
    [500, 'oops', 'Something went wrong (error 500).', undefined],
    [404, '{"detail":"x"}', 'Something went wrong (error 404).', undefined],
    [502, '{"error":""}', 'Something went wrong (error 502).', undefined],
  ])('status %d with %s fails with %j', async (status, body, message, code) => {
    next = async () => answer(status, body);
    const err = await get('/x').catch((e) => e);
    expect(err).toBeInstanceOf(RequestError);
    expect(err).toMatchObject({ message, status, code });
  });

  it('fails with status 0 when no answer comes', async () => {
    next = async () => {
      throw new TypeError('Failed to fetch');
    };
    const err = await post('/sales', {}).catch((e) => e);
    expect(err).toMatchObject({ message: NO_ANSWER, status: 0 });
    expect(NO_ANSWER).toBe('Cannot reach the shop program. Make sure Zemora POS is still open.');
  });

  it('passes its signal on, and a request cancelled while its answer is read fails', async () => {
    const load = new AbortController();
    next = async () => {
      load.abort();
      return answer(200, '{"ok":true}');
    };
    await expect(get('/products', load.signal)).rejects.toMatchObject({ status: 0 });
    expect(calls[0].init.signal).toBe(load.signal);
  });

  it('calls the auth-lost handler before failing, only for 401 with code auth', async () => {
    const lost = vi.fn();
    setAuthLostHandler(lost);
    next = async () => answer(401, '{"error":"Wrong password or PIN."}');
    await post('/login', {}).catch(() => undefined);
    next = async () => answer(403, '{"error":"Only an admin can do this.","code":"auth"}');
    await get('/users').catch(() => undefined);
    expect(lost).not.toHaveBeenCalled();
    next = async () => answer(401, '{"error":"Please log in again.","code":"auth"}');
    await get('/alerts').catch(() => undefined);
    expect(lost).toHaveBeenCalledTimes(1);
  });

  it('keeps a single auth-lost handler', async () => {
    const first = vi.fn();
    const second = vi.fn();
    setAuthLostHandler(first);
    setAuthLostHandler(second);
    next = async () => answer(401, '{"error":"Please log in again.","code":"auth"}');
    await get('/me').catch(() => undefined);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});

describe('queryString', () => {
  it.each([
    [{}, ''],
    [{ a: null, b: undefined, c: '' }, ''],
    [{ from: '2026-03-01', to: '2026-03-10' }, '?from=2026-03-01&to=2026-03-10'],
    [{ q: 'milo & rice', page: 2, x: '' }, '?q=milo%20%26%20rice&page=2'],
    [{ zero: 0, no: false }, '?zero=0&no=false'],
    [{ 'a b': 'c/d' }, '?a%20b=c%2Fd'],
  ])('%o gives %j', (params, want) => {
    expect(queryString(params)).toBe(want);
  });
});

describe('LatestOnly', () => {
  it('drops an older answer that arrives after a newer load started', () => {
    const seq = new LatestOnly();
    const first = seq.next();
    const second = seq.next();
    expect(seq.isCurrent(first)).toBe(false);
    expect(seq.isCurrent(second)).toBe(true);
  });
});
