// Audit entries told as plain sentences for the shop owner.
import { moneyText } from '../lib/money';
import { countOf, pluralWord } from '../lib/text';

export type Details = Record<string, unknown>;

export interface AuditEntry {
  id: number;
  at: string;
  username?: string | null;
  action: string;
  details?: string | null;
}

// Details that do not read as a JSON object count as empty.
export function readDetails(text: string | null | undefined): Details {
  if (!text) return {};
  try {
    const v: unknown = JSON.parse(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Details) : {};
  } catch {
    return {};
  }
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);
const str = (v: unknown): string => (v === null || v === undefined ? '' : String(v));
// How a debt was paid, in the words the screens use (MoMo is a name).
const PAID_BY: Record<string, string> = { cash: 'cash', momo: 'MoMo', card: 'card' };
const paidBy = (method: string) => PAID_BY[method] ?? method;
const lower = (v: unknown) => str(v).toLowerCase();
const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

const SETTING_WORDS: Record<string, string> = {
  shop_name: 'shop name',
  shop_address: 'location',
  shop_phone: 'phone',
  shop_tin: 'TIN',
  receipt_tax_note: 'tax note',
  receipt_footer: 'receipt footer',
  receipt_credit: 'receipt credit line',
  receipt_logo: 'logo on receipts',
  receipt_width: 'paper width',
  receipt_start_no: 'receipt number',
  print_mode: 'printing method',
  printer_name: 'printer',
  auto_print: 'auto print',
  print_copies: 'copies',
  open_drawer: 'cash drawer',
  cut_paper: 'paper cut',
  allow_negative_stock: 'selling without stock',
  sales_can_discount: 'staff discounts',
  sales_can_receive: 'staff receiving stock',
  require_shift: 'shifts',
  low_stock_alerts: 'low stock alerts',
  backup_dir: 'backup folder',
  backup_keep: 'backups kept',
  auto_lock_minutes: 'auto lock',
  auto_update: 'automatic updates',
  currency: 'money sign',
};

export function settingWord(key: string): string {
  return SETTING_WORDS[key] ?? key;
}

type Builder = (d: Details, m: (v: unknown) => string) => string;

const SENTENCES: Record<string, Builder> = {
  'auth.login': () => 'Logged in',
  'auth.login_failed': () => 'Typed a wrong password',
  'auth.logout': () => 'Logged out or locked the screen',
  'setup.complete': (d) => `Set up the shop “${str(d.shop)}”`,
  'app.update': (d) => `Zemora POS updated itself from version ${str(d.from)} to ${str(d.to)}`,
  'app.restart_update': (d) => `Restarted Zemora POS to update it to version ${str(d.to)}`,
  'sale.void': (d, m) => `Cancelled receipt ${str(d.receipt_no)} (${m(d.total)}). Reason: ${str(d.reason)}`,
  'sale.reprint': (d) => `Printed receipt ${str(d.receipt_no)} again (copy ${str(d.copy)})`,
  'sale.discount': (d, m) =>
    `Gave a ${m(d.discount)} discount on receipt ${str(d.receipt_no)} (bill was ${m(d.subtotal)})`,
  'sale.oversold': (d) => {
    const items = Array.isArray(d.items) ? (d.items as Details[]) : [];
    const list = items.map((i) => `${str(i?.name)} (had ${str(i?.stock)}, sold ${str(i?.wanted)})`).join(', ');
    return `Sold more than the stock showed on receipt ${str(d.receipt_no)}: ${list}`;
  },
  'cart.remove_item': (d, m) => `Removed ${str(d.qty)} × ${str(d.name)} (${m(d.amount)}) from a bill before payment`,
  'cart.reduce_qty': (d) => `Reduced ${str(d.name)} from ${str(d.from)} to ${str(d.to)} on a bill before payment`,
  'cart.clear_cart': (d, m) =>
    `Cleared a whole bill of ${countOf(Array.isArray(d.items) ? d.items.length : 0, 'line')} (${m(d.total)}) before payment`,
  'product.create': (d, m) =>
    `Added product ${str(d.name)} at ${m(d.sell_price)}${num(d.stock) !== 0 ? `, ${str(d.stock)} in stock` : ''}`,
  'product.update': (d) => {
    let s = `Edited product ${str(d.name)}`;
    if (d.old_name) s += ` (was “${str(d.old_name)}”)`;
    if (d.active === false) s += ', hid it from sale';
    else if (d.active === true) s += ', put it back on sale';
    return s;
  },
  'product.price': (d) => {
    let s = `Changed the price of ${str(d.name)}: ${moneyText(num(d.old_sell))} → ${moneyText(num(d.new_sell))}`;
    if (num(d.old_cost) !== num(d.new_cost)) s += ` (cost ${moneyText(num(d.old_cost))} → ${moneyText(num(d.new_cost))})`;
    if (str(d.reason)) s += `. ${str(d.reason)}`;
    return s;
  },
  'product.import': (d) =>
    `Imported products: ${str(d.created)} new, ${str(d.updated)} updated${d.set_stock ? ', stock set from the file' : ''}`,
  'product.split': (d, m) => {
    const pack = lower(d.pack_name || 'Pack');
    const pieces = pluralWord(str(d.piece_name));
    let s = `Made ${str(d.name)} sell in pieces too: 1 ${pack} = ${str(d.per_pack)} ${pieces}. ${capital(pack)} ${m(d.pack_price)}`;
    if (num(d.half_price) > 0) s += `, half ${pack} ${m(d.half_price)}`;
    const before = num(d.stock_before);
    s += `, ${str(d.piece_name)} ${m(d.piece_price)}. Stock ${before} ${Math.abs(before) === 1 ? pack : pluralWord(pack)} became ${str(d.stock_after)} ${pieces}`;
    return s;
  },
  'product.pack_add': (d, m) => `Added a size to ${str(d.name)}: ${str(d.pack)} of ${str(d.qty)} at ${m(d.price)}`,
  'product.pack_price': (d) =>
    `Changed the price of ${str(d.name)} (${str(d.pack)}): ${moneyText(num(d.old))} → ${moneyText(num(d.new))}`,
  'product.pack_off': (d) => `Stopped selling ${str(d.name)} by the ${lower(d.pack)}`,
  'stock.delivery': (d, m) =>
    `Received a delivery${str(d.supplier) ? ` from ${str(d.supplier)}` : ''}: ${countOf(num(d.items), 'line')}, cost ${m(d.total_cost)}`,
  'stock.adjust': (d, m) => {
    const qty = num(d.qty);
    let s = `${qty > 0 ? 'Added' : 'Removed'} ${Math.abs(qty)} ${str(d.name)}: ${str(d.reason)}`;
    if (str(d.note)) s += ` (${str(d.note)})`;
    if (num(d.value) < 0) s += `, worth ${m(-num(d.value))}`;
    return s;
  },
  'stockcount.start': (d) => `Started “${str(d.title)}” (${countOf(num(d.items), 'product')})`,
  'stockcount.complete': (d, m) =>
    `Finished a stock count: ${countOf(num(d.short_qty), 'item')} missing (${m(d.short_cost)}), ${num(d.over_qty)} extra`,
  'stockcount.cancel': () => 'Cancelled a stock count',
  'shift.open': (d, m) => `Started a shift with ${m(d.opening_float)} in the drawer`,
  'shift.close': (d, m) => {
    const v = num(d.variance);
    const end = v === 0 ? ', balanced' : v < 0 ? `, SHORT ${m(-v)}` : `, over ${m(v)}`;
    return `Closed a shift: counted ${m(d.counted)}, expected ${m(d.expected)}${end}`;
  },
  'expense.create': (d, m) =>
    `Recorded ${m(d.amount)} for ${str(d.category)}${str(d.description) ? ` (${str(d.description)})` : ''}${
      d.method === 'drawer' ? ' from the drawer' : ''
    }`,
  'expense.delete': (d, m) => `Deleted an expense: ${str(d.category)} ${m(d.amount)}`,
  'customer.create': (d) => `Added customer ${str(d.name)}`,
  'customer.update': (d) => `Edited customer ${str(d.name)}`,
  'customer.payment': (d, m) =>
    `${str(d.name)} paid ${m(d.amount)} by ${paidBy(str(d.method))}. Now owes ${m(d.balance_after)}`,
  'user.create': (d) => `Added ${d.role === 'admin' ? 'admin' : 'sales'} account @${str(d.username)}`,
  'user.update': (d) =>
    `Edited staff account ${str(d.full_name)}${d.password_reset ? ', reset the password' : ''}${
      d.active === false ? ', switched it off' : ''
    }`,
  'user.password_changed': () => 'Changed their own password',
  // Written when the current password given was wrong.
  'user.password_change_failed': () => 'Typed a wrong password when changing their own password',
  'settings.update': (d) => `Changed settings: ${Object.keys(d).map(settingWord).join(', ')}`,
  'settings.logo': (d) => (d.action === 'remove' ? 'Removed the shop logo' : 'Changed the shop logo'),
  'backup.create': (d) => `Made a backup (${str(d.name)})`,
  'backup.restore': (d) => `Restored the backup ${str(d.name)}`,
  'backup.upload': (d) => `Added a backup file from another place (${str(d.name)})`,
  'backup.delete': (d) => `Deleted the backup ${str(d.name)}`,
  'export.csv': (d) => `Exported ${str(d.file)} (${str(d.rows)} rows)`,
  'report.day_printed': (d) => `Printed the day summary for ${str(d.date)}`,
  'online.on': () => 'Switched on Zemora POS Online: sales and a daily backup now go online',
  'online.off': (d) =>
    d.deleted ? 'Switched off Zemora POS Online and deleted the online copy' : 'Switched off Zemora POS Online',
  'online.pair': () => "Made a code to open the shop's sales on a phone",
  'online.signout_all': (d) => `Signed out every phone from the shop's sales (${str(d.phones)})`,
  'online.restore': (d) => `Brought back an online backup (${str(d.name)})`,
};

export const KNOWN_ACTIONS = Object.keys(SENTENCES);

export function activitySentence(action: string, details: Details, cur: string): string {
  const build = SENTENCES[action];
  if (!build) return action;
  return build(details, (v) => `${cur} ${moneyText(num(v))}`);
}

// Entries the owner should look at twice.
const CHECK = new Set([
  'sale.void',
  'cart.clear_cart',
  'auth.login_failed',
  'stock.adjust',
  'product.price',
  'product.pack_price',
  'expense.delete',
  'backup.restore',
  'backup.delete',
  'online.restore',
  'online.pair',
]);

export function needsCheck(action: string): boolean {
  return CHECK.has(action);
}

export interface ActivityGroup {
  key: string;
  label: string;
  prefixes: string[];
}

export const ACTIVITY_GROUPS: ActivityGroup[] = [
  { key: '', label: 'Everything', prefixes: [] },
  { key: 'money', label: 'Sales, bills and discounts', prefixes: ['sale.', 'cart.'] },
  { key: 'prices', label: 'Prices and products', prefixes: ['product.'] },
  { key: 'stock', label: 'Stock', prefixes: ['stock.', 'stockcount.'] },
  { key: 'cash', label: 'Cash, expenses and credit', prefixes: ['shift.', 'expense.', 'customer.'] },
  { key: 'people', label: 'Logins and staff', prefixes: ['auth.', 'user.'] },
  {
    key: 'system',
    label: 'Settings and backups',
    prefixes: ['settings.', 'backup.', 'export.', 'report.', 'setup.', 'online.', 'app.'],
  },
];

export function inGroup(action: string, group: string): boolean {
  const g = ACTIVITY_GROUPS.find((x) => x.key === group);
  if (!g || g.prefixes.length === 0) return true;
  return g.prefixes.some((p) => action.startsWith(p));
}
