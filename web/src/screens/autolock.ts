import { useEffect, useRef } from 'react';
import { parseWholeNumber } from '../lib/money';

export const LOCK_CHECK_MS = 15000;
const ACTIVITY_EVENTS = ['mousemove', 'keydown', 'mousedown', 'touchstart'] as const;

// 0 (never) when the setting is empty or not a whole number.
export function lockMinutes(setting: string | undefined): number {
  const n = parseWholeNumber(setting);
  return n !== undefined && n > 0 ? n : 0;
}

export function idleTooLong(lastActivity: number, now: number, minutes: number): boolean {
  return minutes > 0 && now - lastActivity > minutes * 60000;
}

// Signs out after the given idle minutes; re-armed whenever the minutes change.
export function useAutoLock(minutes: number, lock: () => void): void {
  const lockRef = useRef(lock);
  lockRef.current = lock;
  useEffect(() => {
    if (minutes <= 0) return;
    let last = Date.now();
    const seen = () => {
      last = Date.now();
    };
    for (const ev of ACTIVITY_EVENTS) window.addEventListener(ev, seen, { capture: true, passive: true });
    const timer = setInterval(() => {
      if (idleTooLong(last, Date.now(), minutes)) lockRef.current();
    }, LOCK_CHECK_MS);
    return () => {
      clearInterval(timer);
      for (const ev of ACTIVITY_EVENTS) window.removeEventListener(ev, seen, { capture: true });
    };
  }, [minutes]);
}
