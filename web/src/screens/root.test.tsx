// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from '../api/client';
import { byText, click, mount, settle, typeInto, type Mounted } from '../test/dom';
import { clearToasts } from '../ui/toast';
import { Root, STARTING_POLL_MS } from './Root';

type Handler = (method: string, path: string, body: unknown) => [number, unknown] | undefined;

const admin = { id: 1, username: 'ama', full_name: 'Ama Owusu', role: 'admin' };
const cashier = { id: 2, username: 'kofi', full_name: 'Kofi Mensah', role: 'sales' };
const status = (over: object = {}) => ({
  app: 'Zemora POS',
  version: '1.4.0',
  tagline: 'Every zemora, accounted for.',
  setup_done: true,
  shop_name: 'Mensah Provisions',
  logo_version: '',
  users: [admin, cashier],
  ...over,
});
const me = (user = admin) => ({ user, settings: { currency: 'GH¢' }, open_shift_id: 0, app: 'Zemora POS', version: '1.4.0' });

let handler: Handler;
let log: string[];
let m: Mounted | undefined;

beforeEach(() => {
  log = [];
  window.location.hash = '';
  window.localStorage.clear();
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const path = url.replace(/^\/api/, '');
    const body = init.body ? JSON.parse(String(init.body)) : undefined;
    log.push(`${init.method} ${path}`);
    const a = handler(init.method ?? 'GET', path, body);
    if (!a) throw new TypeError('Failed to fetch');
    return new Response(JSON.stringify(a[1]), { status: a[0] });
  });
});

afterEach(async () => {
  await m?.unmount();
  m = undefined;
  await act(async () => clearToasts());
  vi.unstubAllGlobals();
});

const alerts = [200, { low_count: 0, low_stock: [], open_count: 0 }] as [number, unknown];

describe('the start-up page', () => {
  // The poll waits on the page's own timer, moved on by hand.
  const nextPoll = () => act(async () => void (await vi.advanceTimersByTimeAsync(STARTING_POLL_MS)));
  const flush = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
  afterEach(() => vi.useRealTimers());

  it('shows what the program is doing until the data is open, then the sign-in', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let note = 'Zemora POS is finishing a backup; it will open in a moment.';
    let ready = false;
    handler = (_m, p) => {
      if (p === '/status') return ready ? [200, status()] : [503, { error: note, code: 'starting' }];
      if (p === '/me') return [401, { error: 'Please log in again.', code: 'auth' }];
      return undefined;
    };
    m = await mount(<Root />);
    await flush();
    expect(byText(note)).toBeDefined();
    note = "Checking the shop's data…";
    await nextPoll();
    expect(byText(note)).toBeDefined();
    expect(document.querySelector('[role="status"]')?.textContent).toBe(note);
    ready = true;
    await nextPoll();
    expect(byText(note)).toBeUndefined();
    expect(byText('Who is working?')).toBeDefined();
    const asked = log.filter((l) => l === 'GET /status').length;
    await nextPoll();
    expect(log.filter((l) => l === 'GET /status').length).toBe(asked);
  });

  it('shows why the data could not be opened, and stops asking', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const why =
      'The shop database could not be opened.\n\ndatabase file is damaged (NULL value in filler.x); restore a backup\n\nData folder: /home/ama/shop';
    handler = (_m, p) => (p === '/status' ? [503, { error: why, code: 'start_failed' }] : undefined);
    m = await mount(<Root />);
    await flush();
    expect(byText('Zemora POS could not start')).toBeDefined();
    expect(document.querySelector('[role="alert"] p')?.textContent).toBe(why);
    expect(byText('Try again')).toBeUndefined();
    await nextPoll();
    expect(log).toEqual(['GET /status']);
  });
});

describe('the root check', () => {
  it('shows the setup wizard while the shop is not set up', async () => {
    handler = (_m, p) => (p === '/status' ? [200, status({ setup_done: false, users: undefined })] : undefined);
    m = await mount(<Root />);
    await settle();
    expect(byText('Set up your shop')).toBeDefined();
    expect(log).toEqual(['GET /status']);
  });

  it('shows the error screen when the program does not answer, and tries again', async () => {
    handler = () => undefined;
    m = await mount(<Root />);
    await settle();
    expect(byText('The shop program is not responding')).toBeDefined();
    expect(byText('Cannot reach the shop program. Make sure Zemora POS is still open.')).toBeDefined();
    handler = (_m, p) => (p === '/status' ? [200, status()] : p === '/me' ? [401, { error: 'Please log in again.', code: 'auth' }] : undefined);
    await click(byText('Try again')!);
    await settle();
    expect(byText('Who is working?')).toBeDefined();
  });

  it('signs in by picking a name, showing a failure and emptying the box', async () => {
    let signedIn = false;
    handler = (method, p, body) => {
      if (p === '/status') return [200, status()];
      if (p === '/me') return signedIn ? [200, me()] : [401, { error: 'Please log in again.', code: 'auth' }];
      if (p === '/login') {
        const b = body as { user_id: number; password: string };
        if (b.password !== '4321') return [401, { error: 'Wrong password or PIN.' }];
        signedIn = true;
        return [200, { user: admin }];
      }
      if (p === '/alerts') return alerts;
      void method;
      return undefined;
    };
    m = await mount(<Root />);
    await settle();
    await click(byText('Ama Owusu')!.closest('button')!);
    await settle(40);
    const box = document.querySelector<HTMLInputElement>('input[type=password]')!;
    expect(document.activeElement).toBe(box);
    expect(byText('Admin account')).toBeDefined();
    expect(byText('Log in')!.closest('button')!.disabled).toBe(true);
    await typeInto(box, '0000');
    await click(byText('Log in')!);
    await settle();
    expect(byText('Wrong password or PIN.')).toBeDefined();
    expect(box.value).toBe('');
    await typeInto(box, '4321');
    await click(byText('Log in')!);
    await settle();
    expect(log).toContain('POST /login');
    expect(document.querySelector('.rail')).not.toBeNull();
    expect(window.location.hash).toBe('#/dashboard');
  });

  it('preselects a single person without "Someone else"', async () => {
    handler = (_m, p) =>
      p === '/status' ? [200, status({ users: [admin] })] : p === '/me' ? [401, { error: 'x', code: 'auth' }] : undefined;
    m = await mount(<Root />);
    await settle();
    expect(byText('Ama Owusu')?.tagName).toBe('H1');
    expect(byText('Someone else')).toBeUndefined();
  });

  it('returns to the sign-in screen when a call answers 401 "auth"', async () => {
    let session = true;
    handler = (_m, p) => {
      if (p === '/status') return [200, status()];
      if (p === '/me') return session ? [200, me(cashier)] : [401, { error: 'Please log in again.', code: 'auth' }];
      if (p === '/alerts') return session ? alerts : [401, { error: 'Please log in again.', code: 'auth' }];
      return undefined;
    };
    m = await mount(<Root />);
    await settle();
    expect(document.querySelector('.rail')).not.toBeNull();
    expect(window.location.hash).toBe('#/sell');
    session = false;
    await act(async () => {
      await get('/alerts').catch(() => undefined);
    });
    await settle();
    expect(document.querySelector('.rail')).toBeNull();
    expect(byText('Who is working?')).toBeDefined();
  });

  it('signs out from the account menu, even when the request fails', async () => {
    let session = true;
    handler = (method, p) => {
      if (p === '/status') return [200, status()];
      if (p === '/me') return session ? [200, me()] : [401, { error: 'x', code: 'auth' }];
      if (p === '/alerts') return alerts;
      if (p === '/logout') {
        session = false;
        return undefined;
      }
      void method;
      return undefined;
    };
    window.location.hash = '#/reports/today';
    m = await mount(<Root />);
    await settle();
    await click(document.querySelector('[aria-label="Account menu"]')!);
    expect(byText('Admin account, logged in as @ama')).toBeDefined();
    await click(byText('Lock screen and switch user')!.closest('button')!);
    await settle();
    expect(log).toContain('POST /logout');
    expect(byText('Who is working?')).toBeDefined();
    expect(window.location.hash).toBe('#/');
  });

  it('shows the version notice once after an update', async () => {
    window.localStorage.setItem('zemora.version', '1.3.0');
    handler = (_m, p) =>
      p === '/status' ? [200, status()] : p === '/me' ? [200, me()] : p === '/alerts' ? alerts : undefined;
    m = await mount(<Root />);
    await settle();
    expect(byText('Zemora POS was updated to version 1.4.0. Your shop data is kept.')).toBeDefined();
    expect(window.localStorage.getItem('zemora.version')).toBe('1.4.0');
  });
});

describe('the alerts pop-up', () => {
  const lowMilo = { low_count: 1, low_stock: [{ id: 7, name: 'Milo', stock: 2, reorder_level: 5 }], open_count: 0 };

  async function openAlerts() {
    await click(byText('Alerts')!.closest('button')!);
  }

  it.each<[string, [number, unknown] | undefined, string, string[]]>([
    ['has never answered (no such route)', [404, { error: 'Not found' }], 'The list could not be loaded.', ['Nothing is running low']],
    ['is not reachable', undefined, 'The list could not be loaded.', ['Nothing is running low']],
    ['answered with nothing low', alerts, 'Nothing is running low. Good.', ['could not be loaded']],
    ['answered with a low item', [200, lowMilo], 'Reorder when 5 or fewer are left', ['Nothing is running low', 'could not be loaded']],
  ])('says only what it knows when the alerts call %s', async (_, answer, want, never) => {
    handler = (_m, p) => (p === '/status' ? [200, status()] : p === '/me' ? [200, me()] : p === '/alerts' ? answer : undefined);
    m = await mount(<Root />);
    await settle();
    await openAlerts();
    const pop = document.querySelector('.alerts-pop')!;
    expect(pop.textContent).toContain(want);
    for (const text of never) expect(pop.textContent).not.toContain(text);
  });

  it('says nothing about stock while the first answer is on its way', async () => {
    let answer!: (r: Response) => void;
    handler = (_m, p) => (p === '/status' ? [200, status()] : p === '/me' ? [200, me()] : undefined);
    const plain = globalThis.fetch;
    vi.stubGlobal('fetch', (url: string, init: RequestInit) =>
      url === '/api/alerts' ? new Promise<Response>((r) => (answer = r)) : plain(url, init),
    );
    m = await mount(<Root />);
    await settle();
    await openAlerts();
    const pop = document.querySelector('.alerts-pop')!;
    expect(pop.textContent).toContain('Loading…');
    expect(pop.textContent).not.toContain('Nothing is running low');
    await act(async () => answer(new Response(JSON.stringify({ low_count: 0, low_stock: [], open_count: 0 }))));
    await settle();
    expect(pop.textContent).toContain('Nothing is running low. Good.');
  });
});
