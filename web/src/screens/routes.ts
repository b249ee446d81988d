import { useMemo, useSyncExternalStore } from 'react';
import { askConfirm } from '../ui/ConfirmDialog';
import type { IconName } from '../ui/icons';
import type { Role, Settings } from '../session';
import { hasUnsavedWork, LEAVE_QUESTION } from './leaveGuard';

export interface Route {
  // "/sales/12" without the query part.
  path: string;
  screen: string;
  // The second segment: an id or a tab name.
  arg?: string;
  query: URLSearchParams;
}

export function parseRoute(hash: string): Route {
  let h = hash.startsWith('#') ? hash.slice(1) : hash;
  const q = h.indexOf('?');
  const query = new URLSearchParams(q >= 0 ? h.slice(q + 1) : '');
  if (q >= 0) h = h.slice(0, q);
  const segs = h.split('/').filter(Boolean);
  return { path: `/${segs.join('/')}`, screen: segs[0] ?? '', arg: segs[1], query };
}

export function currentRoute(): Route {
  return parseRoute(window.location.hash);
}

// The address part the screens show. It follows the address, except while a
// screen with unsaved work asks whether to leave it.
let shownHash = typeof window === 'undefined' ? '' : window.location.hash;
// An address to go to without asking (signing out).
let forcedHash: string | null = null;
const routeListeners = new Set<() => void>();

function show(hash: string) {
  shownHash = hash;
  for (const l of routeListeners) l();
}

function addressWith(hash: string): string {
  return hash || window.location.pathname + window.location.search;
}

async function onHashChange() {
  const next = window.location.hash;
  if (next === shownHash) return;
  if (next === forcedHash || !hasUnsavedWork()) {
    forcedHash = null;
    show(next);
    return;
  }
  // Stay on this screen, with its address, until the user has answered.
  window.history.replaceState(window.history.state, '', addressWith(shownHash));
  if (!(await askConfirm(LEAVE_QUESTION))) return;
  window.history.replaceState(window.history.state, '', addressWith(next));
  show(next);
}

if (typeof window !== 'undefined') window.addEventListener('hashchange', () => void onHashChange());

// force: go without asking about unsaved work (signing out).
export function navigate(route: string, { force = false } = {}): void {
  if (window.location.hash.slice(1) === route) return;
  if (force) forcedHash = `#${route}`;
  window.location.hash = route;
}

export function useRoute(): Route {
  const hash = useSyncExternalStore(
    (fn) => {
      routeListeners.add(fn);
      return () => routeListeners.delete(fn);
    },
    () => shownHash,
  );
  return useMemo(() => parseRoute(hash), [hash]);
}

export interface RailEntry {
  route: string;
  label: string;
  icon: IconName;
}

export type RailItem = RailEntry | 'separator';

const salesCanReceive = (s: Settings | undefined) => s?.sales_can_receive === '1';

export function railItems(role: Role, settings?: Settings): RailItem[] {
  if (role === 'admin') {
    return [
      { route: '/sell', label: 'Sell', icon: 'sell' },
      { route: '/dashboard', label: 'Overview', icon: 'overview' },
      { route: '/sales', label: 'Sales', icon: 'receipt' },
      { route: '/products', label: 'Products', icon: 'tag' },
      { route: '/stock', label: 'Stock', icon: 'box' },
      { route: '/counts', label: 'Stock count', icon: 'clipboard' },
      { route: '/customers', label: 'Customers', icon: 'people' },
      { route: '/expenses', label: 'Expenses', icon: 'wallet' },
      { route: '/cash', label: 'Cash-ups', icon: 'cash' },
      { route: '/reports', label: 'Reports', icon: 'chart' },
      'separator',
      { route: '/activity', label: 'Activity', icon: 'activity' },
      { route: '/users', label: 'Staff', icon: 'staff' },
      { route: '/settings', label: 'Settings', icon: 'settings' },
    ];
  }
  const items: RailItem[] = [
    { route: '/sell', label: 'Sell', icon: 'sell' },
    { route: '/sales', label: 'My sales', icon: 'receipt' },
    { route: '/products', label: 'Prices & stock', icon: 'tag' },
  ];
  if (salesCanReceive(settings)) items.push({ route: '/stock', label: 'Receive stock', icon: 'box' });
  items.push(
    { route: '/counts', label: 'Stock count', icon: 'clipboard' },
    { route: '/customers', label: 'Customers', icon: 'people' },
    { route: '/expenses', label: 'Pay-outs', icon: 'wallet' },
    { route: '/cash', label: 'My shift', icon: 'cash' },
    'separator',
    { route: '/settings', label: 'My account', icon: 'settings' },
  );
  return items;
}

// Screen titles: [admin, sales].
const TITLES: Record<string, [string, string]> = {
  sell: ['Sell', 'Sell'],
  dashboard: ['Overview', 'Overview'],
  sales: ['Sales', 'My sales'],
  products: ['Products', 'Prices and stock'],
  stock: ['Stock', 'Stock'],
  counts: ['Stock count', 'Stock count'],
  customers: ['Customers', 'Customers'],
  expenses: ['Expenses', 'Money paid out'],
  cash: ['Cash-ups', 'My shift'],
  reports: ['Reports', 'Reports'],
  activity: ['Activity', 'Activity'],
  users: ['Staff', 'Staff'],
  settings: ['Settings', 'My account'],
};

export function screenTitle(screen: string, role: Role): string {
  const t = TITLES[screen];
  return t ? t[role === 'admin' ? 0 : 1] : '';
}

const ADMIN_ONLY = new Set(['dashboard', 'reports', 'activity', 'users']);

export type ScreenChoice =
  | { kind: 'home'; route: string }
  | { kind: 'screen'; screen: string; arg?: string }
  | { kind: 'gate' }
  | { kind: 'missing' };

export function homeRoute(role: Role): string {
  return role === 'admin' ? '/dashboard' : '/sell';
}

export function chooseScreen(route: Route, role: Role, settings?: Settings): ScreenChoice {
  if (route.screen === '') return { kind: 'home', route: homeRoute(role) };
  if (!(route.screen in TITLES)) return { kind: 'missing' };
  if (role !== 'admin') {
    if (ADMIN_ONLY.has(route.screen)) return { kind: 'gate' };
    if (route.screen === 'stock' && !salesCanReceive(settings)) return { kind: 'gate' };
  }
  return { kind: 'screen', screen: route.screen, arg: route.arg };
}

export function isActive(entry: RailEntry, route: Route): boolean {
  return `/${route.screen}` === entry.route;
}
