import type { Alerts } from '../session';

// The notice shown once after the program was updated; undefined when none.
export function versionNotice(
  stored: string | null,
  app: string,
  version: string,
  settings: Record<string, string | undefined>,
): string | undefined {
  if (stored === null || stored === '' || stored === version) return undefined;
  const notes = settings.update_notes_version === version && settings.update_notes ? ` ${settings.update_notes}` : '';
  return `${app} was updated to version ${version}.${notes} Your shop data is kept.`;
}

export function lowStockWarning(alerts: Alerts): string | undefined {
  const n = alerts.low_count;
  if (!(n > 0)) return undefined;
  const finished = (alerts.low_stock ?? []).filter((i) => i.stock <= 0).length;
  return `${n} ${n === 1 ? 'item is' : 'items are'} running low${finished > 0 ? `, ${finished} finished` : ''}.`;
}

export function badgeCount(n: number): string {
  return n > 99 ? '99+' : String(n);
}
