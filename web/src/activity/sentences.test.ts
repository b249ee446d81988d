import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { activitySentence, inGroup, KNOWN_ACTIONS, needsCheck, readDetails } from './sentences';

const say = (action: string, details: Record<string, unknown> = {}) => activitySentence(action, details, 'GH¢');

describe('activity sentences', () => {
  const cases: [string, Record<string, unknown>, string][] = [
    ['auth.login', {}, 'Logged in'],
    ['auth.login_failed', {}, 'Typed a wrong password'],
    ['auth.logout', {}, 'Logged out or locked the screen'],
    ['setup.complete', { shop: 'Ama Ventures' }, 'Set up the shop “Ama Ventures”'],
    ['app.update', { from: '1.3.0', to: '1.4.0' }, 'Zemora POS updated itself from version 1.3.0 to 1.4.0'],
    ['app.restart_update', { to: '1.4.0' }, 'Restarted Zemora POS to update it to version 1.4.0'],
    ['sale.void', { receipt_no: 12, total: 4500, reason: 'Wrong item' }, 'Cancelled receipt 12 (GH¢ 45.00). Reason: Wrong item'],
    ['sale.reprint', { receipt_no: 7, copy: 2 }, 'Printed receipt 7 again (copy 2)'],
    ['sale.discount', { receipt_no: 3, discount: 500, subtotal: 12000 }, 'Gave a GH¢ 5.00 discount on receipt 3 (bill was GH¢ 120.00)'],
    [
      'sale.oversold',
      { receipt_no: 9, items: [{ name: 'Milo', stock: 1, wanted: 3 }, { name: 'Eggs', stock: 0, wanted: 2 }] },
      'Sold more than the stock showed on receipt 9: Milo (had 1, sold 3), Eggs (had 0, sold 2)',
    ],
    ['cart.remove_item', { name: 'Milo', qty: 2, amount: 3000 }, 'Removed 2 × Milo (GH¢ 30.00) from a bill before payment'],
    ['cart.reduce_qty', { name: 'Milo', from: 3, to: 1 }, 'Reduced Milo from 3 to 1 on a bill before payment'],
    [
      'cart.clear_cart',
      { items: [{}, {}, {}], total: 4500 },
      'Cleared a whole bill of 3 lines (GH¢ 45.00) before payment',
    ],
    ['product.create', { name: 'Milo', sell_price: 1500, stock: 0 }, 'Added product Milo at GH¢ 15.00'],
    ['product.create', { name: 'Milo', sell_price: 1500, stock: 24 }, 'Added product Milo at GH¢ 15.00, 24 in stock'],
    ['product.update', { name: 'Milo 400g' }, 'Edited product Milo 400g'],
    ['product.update', { name: 'Milo 400g', old_name: 'Milo', active: false }, 'Edited product Milo 400g (was “Milo”), hid it from sale'],
    ['product.update', { name: 'Milo', active: true }, 'Edited product Milo, put it back on sale'],
    ['product.price', { name: 'Milo', old_sell: 1500, new_sell: 1600, old_cost: 1000, new_cost: 1000, reason: '' }, 'Changed the price of Milo: 15.00 → 16.00'],
    [
      'product.price',
      { name: 'Milo', old_sell: 1500, new_sell: 1600, old_cost: 1000, new_cost: 1100, reason: 'New supplier' },
      'Changed the price of Milo: 15.00 → 16.00 (cost 10.00 → 11.00). New supplier',
    ],
    ['product.import', { created: 4, updated: 2 }, 'Imported products: 4 new, 2 updated'],
    ['product.import', { created: 4, updated: 2, set_stock: true }, 'Imported products: 4 new, 2 updated, stock set from the file'],
    [
      'product.split',
      { name: 'Eggs', per_pack: 30, piece_name: 'egg', piece_price: 150, pack_name: 'Crate', pack_price: 4000, half_price: 2100, stock_before: 2, stock_after: 60 },
      'Made Eggs sell in pieces too: 1 crate = 30 eggs. Crate GH¢ 40.00, half crate GH¢ 21.00, egg GH¢ 1.50. Stock 2 crates became 60 eggs',
    ],
    [
      'product.split',
      { name: 'Eggs', per_pack: 30, piece_name: 'egg', piece_price: 150, pack_name: '', pack_price: 4000, half_price: 0, stock_before: 1, stock_after: 30 },
      'Made Eggs sell in pieces too: 1 pack = 30 eggs. Pack GH¢ 40.00, egg GH¢ 1.50. Stock 1 pack became 30 eggs',
    ],
    ['product.pack_add', { name: 'Malt', pack: 'Crate', qty: 24, price: 12000 }, 'Added a size to Malt: Crate of 24 at GH¢ 120.00'],
    ['product.pack_price', { name: 'Malt', pack: 'Crate', old: 12000, new: 12500 }, 'Changed the price of Malt (Crate): 120.00 → 125.00'],
    ['product.pack_off', { name: 'Malt', pack: 'Crate' }, 'Stopped selling Malt by the crate'],
    ['stock.delivery', { supplier: 'Kasapreko', items: 3, total_cost: 50000 }, 'Received a delivery from Kasapreko: 3 lines, cost GH¢ 500.00'],
    ['stock.delivery', { supplier: '', items: 1, total_cost: 900 }, 'Received a delivery: 1 line, cost GH¢ 9.00'],
    ['stock.adjust', { name: 'Milo', qty: -2, reason: 'Damaged', note: 'rats', value: -2000 }, 'Removed 2 Milo: Damaged (rats), worth GH¢ 20.00'],
    ['stock.adjust', { name: 'Milo', qty: 5, reason: 'Correction', note: '', value: 5000 }, 'Added 5 Milo: Correction'],
    ['stockcount.start', { title: 'Month end', items: 40 }, 'Started “Month end” (40 products)'],
    ['stockcount.start', { title: 'Shelf 3', items: 1 }, 'Started “Shelf 3” (1 product)'],
    ['stockcount.complete', { short_qty: 3, short_cost: 2700, over_qty: 1 }, 'Finished a stock count: 3 items missing (GH¢ 27.00), 1 extra'],
    ['stockcount.complete', { short_qty: 1, short_cost: 900, over_qty: 0 }, 'Finished a stock count: 1 item missing (GH¢ 9.00), 0 extra'],
    ['stockcount.cancel', {}, 'Cancelled a stock count'],
    ['shift.open', { opening_float: 20000 }, 'Started a shift with GH¢ 200.00 in the drawer'],
    ['shift.close', { counted: 50000, expected: 50000, variance: 0 }, 'Closed a shift: counted GH¢ 500.00, expected GH¢ 500.00, balanced'],
    ['shift.close', { counted: 49000, expected: 50000, variance: -1000 }, 'Closed a shift: counted GH¢ 490.00, expected GH¢ 500.00, SHORT GH¢ 10.00'],
    ['shift.close', { counted: 50500, expected: 50000, variance: 500 }, 'Closed a shift: counted GH¢ 505.00, expected GH¢ 500.00, over GH¢ 5.00'],
    ['expense.create', { amount: 2000, category: 'Transport', description: 'Taxi', method: 'drawer' }, 'Recorded GH¢ 20.00 for Transport (Taxi) from the drawer'],
    ['expense.create', { amount: 2000, category: 'Rent', description: null, method: 'momo' }, 'Recorded GH¢ 20.00 for Rent'],
    ['expense.delete', { amount: 2000, category: 'Rent' }, 'Deleted an expense: Rent GH¢ 20.00'],
    ['customer.create', { name: 'Auntie Ama' }, 'Added customer Auntie Ama'],
    ['customer.update', { name: 'Auntie Ama', credit_limit: 0, active: true }, 'Edited customer Auntie Ama'],
    ['customer.payment', { name: 'Ama', amount: 1000, method: 'cash', balance_after: 500 }, 'Ama paid GH¢ 10.00 by cash. Now owes GH¢ 5.00'],
    // MoMo is written as everywhere else
    ['customer.payment', { name: 'Ama', amount: 1000, method: 'momo', balance_after: 0 }, 'Ama paid GH¢ 10.00 by MoMo. Now owes GH¢ 0.00'],
    ['user.create', { username: 'kofi', role: 'sales' }, 'Added sales account @kofi'],
    ['user.create', { username: 'ama', role: 'admin' }, 'Added admin account @ama'],
    ['user.update', { full_name: 'Kofi Mensah', role: 'sales', active: true }, 'Edited staff account Kofi Mensah'],
    ['user.update', { full_name: 'Kofi', active: false, password_reset: true }, 'Edited staff account Kofi, reset the password, switched it off'],
    ['user.password_changed', {}, 'Changed their own password'],
    ['user.password_change_failed', {}, 'Typed a wrong password when changing their own password'],
    ['settings.update', { shop_name: 'x', print_mode: 'escpos', odd_key: '1' }, 'Changed settings: shop name, printing method, odd_key'],
    ['settings.logo', { action: 'remove' }, 'Removed the shop logo'],
    ['settings.logo', { action: 'set', width: 200, height: 100 }, 'Changed the shop logo'],
    ['backup.create', { name: 'zemora-2026-12-15.db' }, 'Made a backup (zemora-2026-12-15.db)'],
    ['backup.restore', { name: 'b.db' }, 'Restored the backup b.db'],
    ['backup.upload', { name: 'b.db' }, 'Added a backup file from another place (b.db)'],
    ['backup.delete', { name: 'b.db' }, 'Deleted the backup b.db'],
    ['export.csv', { file: 'customers.csv', rows: 4 }, 'Exported customers.csv (4 rows)'],
    ['report.day_printed', { date: 'Tuesday, 15 Dec 2026' }, 'Printed the day summary for Tuesday, 15 Dec 2026'],
    ['online.on', {}, 'Switched on Zemora POS Online: sales and a daily backup now go online'],
    ['online.off', { deleted: true }, 'Switched off Zemora POS Online and deleted the online copy'],
    ['online.off', {}, 'Switched off Zemora POS Online'],
    ['online.pair', {}, "Made a code to open the shop's sales on a phone"],
    ['online.signout_all', { phones: 2 }, "Signed out every phone from the shop's sales (2)"],
    ['online.restore', { name: 'online.db' }, 'Brought back an online backup (online.db)'],
    ['foo.bar', { x: 1 }, 'foo.bar'],
  ];
  it.each(cases)('%s %j', (action, details, want) => {
    expect(say(action, details)).toBe(want);
  });

  it('missing money details count as 0', () => {
    expect(say('shift.open')).toBe('Started a shift with GH¢ 0.00 in the drawer');
  });

  it('uses the shop money sign', () => {
    expect(activitySentence('expense.delete', { amount: 100, category: 'Food' }, '₵')).toBe('Deleted an expense: Food ₵ 1.00');
  });
});

describe('audit details', () => {
  it.each([
    ['{"a":1}', { a: 1 }],
    ['not json', {}],
    ['[1,2]', {}],
    ['null', {}],
    ['', {}],
    [null, {}],
  ])('%j reads as %j', (text, want) => {
    expect(readDetails(text)).toEqual(want);
  });
});

// Every action the program writes into the audit trail today has its sentence.
function sourceFiles(dir: string): string[] {
  const out: string[] = [];
  for (const name of readdirSync(dir)) {
    const p = path.join(dir, name);
    if (statSync(p).isDirectory()) out.push(...sourceFiles(p));
    else if (p.endsWith('.cpp')) out.push(p);
  }
  return out;
}

describe('actions written by the program', () => {
  const src = path.resolve(__dirname, '../../../src');
  const written = new Set<string>();
  for (const f of sourceFiles(src)) {
    const text = readFileSync(f, 'utf8');
    for (const m of text.matchAll(/audit\([^;]*?"([a-z]+\.[a-z_]+)"/g)) written.add(m[1]);
    if (text.includes('"cart." + action')) {
      for (const m of text.matchAll(/action != "([a-z_]+)"/g)) written.add(`cart.${m[1]}`);
    }
  }

  it('finds the audit calls', () => {
    expect(written.size).toBeGreaterThan(25);
    expect(written.has('cart.clear_cart')).toBe(true);
  });

  it.each([...written].sort())('%s has a sentence', (action) => {
    expect(KNOWN_ACTIONS).toContain(action);
    expect(say(action)).not.toBe(action);
  });
});

describe('check marks and groups', () => {
  it.each([
    ['cart.clear_cart', true],
    ['sale.void', true],
    ['online.pair', true],
    ['sale.discount', false],
    ['auth.login', false],
  ])('%s needs a check: %s', (action, want) => {
    expect(needsCheck(action)).toBe(want);
  });

  it.each([
    ['sale.void', 'money', true],
    ['cart.remove_item', 'money', true],
    ['stockcount.start', 'stock', true],
    ['stockcount.start', 'prices', false],
    ['customer.payment', 'cash', true],
    ['user.update', 'people', true],
    ['report.day_printed', 'system', true],
    ['auth.login', 'system', false],
    ['foo.bar', '', true],
  ])('%s in group %j: %s', (action, group, want) => {
    expect(inGroup(action, group)).toBe(want);
  });
});
