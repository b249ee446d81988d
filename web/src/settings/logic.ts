// The rules behind the settings screens, kept apart from drawing so they can
// be tested on their own.
import { parseServerTime } from '../lib/dates';
import type { Settings } from '../session';

// A form edits a fixed list of keys; a key the shop never saved reads as empty.
export function formFrom(settings: Settings, keys: readonly string[]): Record<string, string> {
  return Object.fromEntries(keys.map((k) => [k, settings[k] ?? '']));
}

// Only what differs from the stored settings is sent, so a save never
// overwrites a value someone else changed meanwhile in another key.
export function changedValues(form: Record<string, string>, settings: Settings): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(form)) if (v !== (settings[k] ?? '')) out[k] = v;
  return out;
}

export function isChanged(form: Record<string, string>, settings: Settings): boolean {
  return Object.keys(changedValues(form, settings)).length > 0;
}

export const flag = (on: boolean) => (on ? '1' : '0');

export interface SettingsTab {
  key: string;
  label: string;
  adminOnly: boolean;
}

export const SETTINGS_TABS: SettingsTab[] = [
  { key: 'shop', label: 'Shop and receipt', adminOnly: true },
  { key: 'printing', label: 'Printing', adminOnly: true },
  { key: 'rules', label: 'Rules for staff', adminOnly: true },
  { key: 'backups', label: 'Backups', adminOnly: true },
  { key: 'online', label: 'Online', adminOnly: true },
  { key: 'account', label: 'My password', adminOnly: false },
  { key: 'about', label: 'About', adminOnly: false },
];

export function tabsFor(isAdmin: boolean): SettingsTab[] {
  return SETTINGS_TABS.filter((t) => isAdmin || !t.adminOnly);
}

// A missing tab, or one this user may not open, shows their first tab.
export function chooseTab(arg: string | undefined, isAdmin: boolean): string {
  const tabs = tabsFor(isAdmin);
  return tabs.find((t) => t.key === arg)?.key ?? tabs[0].key;
}

const BACKUP_TYPES: Record<string, string> = {
  start: 'When the app opened',
  auto: 'Automatic',
  exit: 'When the app closed',
  manual: 'By hand',
  'before-restore': 'Safety copy before a restore',
  imported: 'Added from a file',
  online: 'Copy sent online',
  'from-online': 'Brought back from online',
};

// zemora-YYYYMMDD-HHMMSS-reason[-n].db: the reason, without the number that
// keeps two backups of the same second apart, in words.
export function backupType(name: string): string {
  const m = /^zemora-\d{8}-\d{6}(?:-([a-z0-9-]+))?\.db$/.exec(name);
  const reason = (m?.[1] ?? '').replace(/-\d+$/, '');
  return BACKUP_TYPES[reason] ?? reason;
}

export function megabytes(bytes: number): string {
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

// Sizes of online backups: whole kilobytes for small ones.
export function onlineSize(bytes: number): string {
  if (bytes < 1048576) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return megabytes(bytes);
}

// The pairing code's end time as the service gives it: a local time text,
// an ISO time, or seconds since 1970.
export function expiryTime(v: unknown): number | undefined {
  if (typeof v === 'number' && Number.isFinite(v)) return v < 1e12 ? v * 1000 : v;
  if (typeof v !== 'string' || v === '') return undefined;
  if (/^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?$/.test(v)) return parseServerTime(v)?.getTime();
  const t = Date.parse(v);
  return Number.isNaN(t) ? undefined : t;
}

export function secondsLeft(expiresAt: number, now: number): number {
  return Math.max(0, Math.floor((expiresAt - now) / 1000));
}

export function clockLeft(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export function signedOutText(n: number): string {
  return `Signed out ${n} ${n === 1 ? 'phone' : 'phones'}.`;
}

export interface PasswordForm {
  current: string;
  next: string;
  again: string;
}

export function canChangePassword(f: PasswordForm): boolean {
  return f.current !== '' && f.next !== '';
}

// The text to show instead of sending, or undefined when it may be sent.
export function passwordProblem(f: PasswordForm): string | undefined {
  return f.next !== f.again ? 'The new passwords are not the same.' : undefined;
}

export function firstWordLower(name: string): string {
  return (name.trim().split(/\s+/)[0] ?? '').toLowerCase();
}
