import { describe, expect, it } from 'vitest';
import {
  backupType,
  canChangePassword,
  changedValues,
  chooseTab,
  clockLeft,
  expiryTime,
  formFrom,
  isChanged,
  megabytes,
  onlineSize,
  passwordProblem,
  secondsLeft,
  signedOutText,
} from './logic';

const SHOP_KEYS = ['shop_name', 'shop_address', 'currency', 'receipt_footer'];

describe('settings form', () => {
  const stored = { shop_name: 'Mensah Provisions', shop_address: 'Madina', currency: 'GH¢', other: 'x' };

  it('starts from the stored settings, missing keys as empty text', () => {
    expect(formFrom(stored, SHOP_KEYS)).toEqual({
      shop_name: 'Mensah Provisions',
      shop_address: 'Madina',
      currency: 'GH¢',
      receipt_footer: '',
    });
  });

  it.each([
    ['nothing typed', {}, {}],
    ['only the money sign', { currency: 'GHS' }, { currency: 'GHS' }],
    ['a key that was missing', { receipt_footer: 'Thanks' }, { receipt_footer: 'Thanks' }],
    ['typed back to what is stored', { shop_name: 'Mensah Provisions' }, {}],
    ['emptied', { shop_address: '' }, { shop_address: '' }],
  ])('sends only what changed: %s', (_, edits, sent) => {
    const form = { ...formFrom(stored, SHOP_KEYS), ...edits };
    expect(changedValues(form, stored)).toEqual(sent);
    expect(isChanged(form, stored)).toBe(Object.keys(sent).length > 0);
  });

  it('counts as saved once the session holds the new values', () => {
    const form = { ...formFrom(stored, SHOP_KEYS), currency: 'GHS' };
    expect(isChanged(form, { ...stored, currency: 'GHS' })).toBe(false);
  });
});

describe('settings tabs', () => {
  it.each([
    [undefined, true, 'shop'],
    ['printing', true, 'printing'],
    ['nonsense', true, 'shop'],
    ['backups', false, 'account'],
    ['online', false, 'account'],
    ['about', false, 'about'],
    [undefined, false, 'account'],
  ])('tab %s for admin=%s shows %s', (arg, admin, tab) => {
    expect(chooseTab(arg, admin)).toBe(tab);
  });
});

describe('backup names', () => {
  it.each([
    ['zemora-20240305-140709-manual.db', 'By hand'],
    ['zemora-20240305-140709-manual-2.db', 'By hand'],
    ['zemora-20240305-140709-start.db', 'When the app opened'],
    ['zemora-20240305-140709-auto-13.db', 'Automatic'],
    ['zemora-20240305-140709-exit.db', 'When the app closed'],
    ['zemora-20240305-140709-before-restore.db', 'Safety copy before a restore'],
    ['zemora-20240305-140709-before-restore-3.db', 'Safety copy before a restore'],
    ['zemora-20240305-140709-imported.db', 'Added from a file'],
    ['zemora-20240305-140709-online.db', 'Copy sent online'],
    ['zemora-20240305-140709-from-online.db', 'Brought back from online'],
    ['zemora-20240305-140709-weekly.db', 'weekly'],
    ['zemora-20240305-140709.db', ''],
  ])('%s is listed as %j', (name, type) => {
    expect(backupType(name)).toBe(type);
  });
});

describe('sizes', () => {
  it.each([
    [0, '1 KB'],
    [100, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 524288, '5.5 MB'],
  ])('an online backup of %i bytes is %s', (bytes, text) => {
    expect(onlineSize(bytes)).toBe(text);
  });

  it('local backups are in megabytes with one decimal', () => {
    expect(megabytes(262144)).toBe('0.3 MB');
    expect(megabytes(3 * 1048576)).toBe('3.0 MB');
  });
});

describe('pairing code countdown', () => {
  const now = Date.parse('2026-03-05T14:00:00.000Z');

  it('shows 4:59 just after a five-minute code arrives', () => {
    const end = now + 5 * 60 * 1000;
    expect(clockLeft(secondsLeft(end, now + 200))).toBe('4:59');
  });

  it.each([
    [0, 0],
    [-5000, 0],
    [999, 0],
    [1000, 1],
    [65500, 65],
  ])('%i ms before the end leaves %i whole seconds', (ms, s) => {
    expect(secondsLeft(now + ms, now)).toBe(s);
  });

  it.each([
    [65, '1:05'],
    [9, '0:09'],
    [600, '10:00'],
  ])('%i seconds read %s', (s, text) => {
    expect(clockLeft(s)).toBe(text);
  });

  it('reads the end time in the forms a service gives it', () => {
    expect(expiryTime('2026-03-05T14:05:00Z')).toBe(now + 300000);
    expect(expiryTime(Math.floor(now / 1000) + 300)).toBe(now + 300000);
    expect(expiryTime(now)).toBe(now);
    expect(expiryTime('2026-03-05 14:05:00')).toBe(new Date(2026, 2, 5, 14, 5, 0).getTime());
    expect(expiryTime('soon')).toBeUndefined();
    expect(expiryTime(null)).toBeUndefined();
  });
});

describe('texts', () => {
  it.each([
    [1, 'Signed out 1 phone.'],
    [0, 'Signed out 0 phones.'],
    [3, 'Signed out 3 phones.'],
  ])('%i phones', (n, text) => {
    expect(signedOutText(n)).toBe(text);
  });
});

describe('own password form', () => {
  it.each([
    [{ current: '', next: '', again: '' }, false],
    [{ current: '1234', next: '', again: '' }, false],
    [{ current: '', next: '5678', again: '5678' }, false],
    [{ current: '1234', next: '5678', again: '' }, true],
  ])('%j can be sent: %s', (f, ok) => {
    expect(canChangePassword(f)).toBe(ok);
  });

  it('refuses two different new passwords before sending', () => {
    expect(passwordProblem({ current: '1', next: '5678', again: '5679' })).toBe('The new passwords are not the same.');
    expect(passwordProblem({ current: '1', next: '5678', again: '5678' })).toBeUndefined();
  });
});
