import { describe, expect, it } from 'vitest';
import { idleTooLong, lockMinutes } from './autolock';
import { badgeCount, lowStockWarning, versionNotice } from './frameLogic';
import { chooseScreen, isActive, parseRoute, railItems, screenTitle, type RailEntry } from './routes';
import { firstWord } from './SetupWizard';

describe('parseRoute', () => {
  it.each([
    ['', '/', '', undefined],
    ['#/', '/', '', undefined],
    ['#/sell', '/sell', 'sell', undefined],
    ['#/sales/12', '/sales/12', 'sales', '12'],
    ['#/products?filter=low', '/products', 'products', undefined],
    ['#/reports/today?x=1', '/reports/today', 'reports', 'today'],
    ['#//settings//account/', '/settings/account', 'settings', 'account'],
  ])('%j is %s', (hash, path, screen, arg) => {
    expect(parseRoute(hash)).toMatchObject({ path, screen, arg });
  });

  it('keeps the query apart', () => {
    expect(parseRoute('#/products?filter=low').query.get('filter')).toBe('low');
  });
});

const labels = (items: ReturnType<typeof railItems>) => items.map((i) => (i === 'separator' ? '|' : i.label));

describe('railItems', () => {
  it('lists the admin rail', () => {
    expect(labels(railItems('admin'))).toEqual([
      'Sell',
      'Overview',
      'Sales',
      'Products',
      'Stock',
      'Stock count',
      'Customers',
      'Expenses',
      'Cash-ups',
      'Reports',
      '|',
      'Activity',
      'Staff',
      'Settings',
    ]);
  });

  it('lists the sales rail, with receiving when allowed', () => {
    expect(labels(railItems('sales', { sales_can_receive: '0' }))).toEqual([
      'Sell',
      'My sales',
      'Prices & stock',
      'Stock count',
      'Customers',
      'Pay-outs',
      'My shift',
      '|',
      'My account',
    ]);
    expect(labels(railItems('sales', { sales_can_receive: '1' })).slice(0, 5)).toEqual([
      'Sell',
      'My sales',
      'Prices & stock',
      'Receive stock',
      'Stock count',
    ]);
  });

  it('marks an entry active by the first segment', () => {
    const stock = railItems('admin').find((i) => i !== 'separator' && i.route === '/stock') as RailEntry;
    expect(isActive(stock, parseRoute('#/stock/receive'))).toBe(true);
    expect(isActive(stock, parseRoute('#/sell'))).toBe(false);
  });
});

describe('chooseScreen', () => {
  it.each([
    ['#/', 'admin', {}, { kind: 'home', route: '/dashboard' }],
    ['', 'sales', {}, { kind: 'home', route: '/sell' }],
    ['#/sales/5', 'sales', {}, { kind: 'screen', screen: 'sales', arg: '5' }],
    ['#/reports', 'sales', {}, { kind: 'gate' }],
    ['#/dashboard', 'sales', {}, { kind: 'gate' }],
    ['#/activity', 'sales', {}, { kind: 'gate' }],
    ['#/users', 'sales', {}, { kind: 'gate' }],
    ['#/stock/receive', 'sales', { sales_can_receive: '0' }, { kind: 'gate' }],
    ['#/stock/receive', 'sales', { sales_can_receive: '1' }, { kind: 'screen', screen: 'stock', arg: 'receive' }],
    ['#/reports/today', 'admin', {}, { kind: 'screen', screen: 'reports', arg: 'today' }],
    ['#/nowhere', 'admin', {}, { kind: 'missing' }],
    ['#/nowhere', 'sales', {}, { kind: 'missing' }],
  ] as const)('%s for %s gives %o', (hash, role, settings, want) => {
    expect(chooseScreen(parseRoute(hash), role, settings)).toEqual(want);
  });
});

describe('screenTitle', () => {
  it.each([
    ['sales', 'admin', 'Sales'],
    ['sales', 'sales', 'My sales'],
    ['products', 'sales', 'Prices and stock'],
    ['expenses', 'sales', 'Money paid out'],
    ['cash', 'admin', 'Cash-ups'],
    ['cash', 'sales', 'My shift'],
    ['settings', 'sales', 'My account'],
    ['dashboard', 'admin', 'Overview'],
  ] as const)('%s for %s is %s', (screen, role, want) => {
    expect(screenTitle(screen, role)).toBe(want);
  });
});

describe('versionNotice', () => {
  it.each([
    [null, {}, undefined],
    ['1.4.0', {}, undefined],
    ['1.3.2', {}, 'Zemora POS was updated to version 1.4.0. Your shop data is kept.'],
    [
      '1.3.2',
      { update_notes_version: '1.4.0', update_notes: 'Faster receipts.' },
      'Zemora POS was updated to version 1.4.0. Faster receipts. Your shop data is kept.',
    ],
    ['1.3.2', { update_notes_version: '1.3.9', update_notes: 'Old.' }, 'Zemora POS was updated to version 1.4.0. Your shop data is kept.'],
  ])('stored %j with %o gives %j', (stored, settings, want) => {
    expect(versionNotice(stored, 'Zemora POS', '1.4.0', settings)).toBe(want);
  });
});

describe('lowStockWarning', () => {
  const item = (stock: number) => ({ id: stock, name: 'x', stock, reorder_level: 5 });
  it.each([
    [{ low_count: 0, low_stock: [], open_count: 0 }, undefined],
    [{ low_count: 1, low_stock: [item(2)], open_count: 0 }, '1 item is running low.'],
    [{ low_count: 3, low_stock: [item(2), item(0), item(-1)], open_count: 0 }, '3 items are running low, 2 finished.'],
  ])('%o gives %j', (alerts, want) => {
    expect(lowStockWarning(alerts)).toBe(want);
  });

  it('caps the badge at 99+', () => {
    expect([badgeCount(5), badgeCount(99), badgeCount(100)]).toEqual(['5', '99', '99+']);
  });
});

describe('automatic lock', () => {
  it.each([
    ['0', 0],
    ['', 0],
    ['abc', 0],
    ['-5', 0],
    ['5', 5],
    [undefined, 0],
  ])('the setting %j gives %d minutes', (s, want) => {
    expect(lockMinutes(s)).toBe(want);
  });

  it('locks only after more than the idle minutes', () => {
    const five = 5 * 60000;
    expect(idleTooLong(0, five, 5)).toBe(false);
    expect(idleTooLong(0, five + 1, 5)).toBe(true);
    expect(idleTooLong(0, 10 * five, 0)).toBe(false);
  });
});

describe('setup username', () => {
  it.each([
    ['Ama Owusu', 'Ama'],
    ['  Kofi  ', 'Kofi'],
    ['', ''],
  ])('%j falls back to %j', (name, want) => {
    expect(firstWord(name)).toBe(want);
  });
});
