// Browser storage may be full or switched off; the client works without it.

export const VERSION_KEY = 'zemora.version';

export function billKey(userId: number): string {
  return `zemora.bill.${userId}`;
}

export function storageGet(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function storageSet(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // ignored: storage is a convenience only
  }
}

export function storageRemove(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // ignored
  }
}
