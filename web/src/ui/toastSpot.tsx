import { useEffect, useRef, useSyncExternalStore } from 'react';

// Places where notices may sit without covering a control: the frame keeps a
// lane under its pages, a screen may offer a quiet corner of its own, and an
// open dialog or drawer takes them in. The deepest level, newest first, is
// tried first; a corner that only has some room is passed over when the
// notices do not fit in it.

export const SPOT_FRAME = 0;
export const SPOT_SCREEN = 1;
export const SPOT_LAYER = 2;

interface Spot {
  id: number;
  level: number;
  el: HTMLElement;
}

let spots: HTMLElement[] = [];
let registered: Spot[] = [];
let nextId = 1;
const listeners = new Set<() => void>();

function changed() {
  spots = [...registered].sort((a, b) => b.level - a.level || b.id - a.id).map((s) => s.el);
  for (const l of listeners) l();
}

function subscribe(fn: () => void): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

// Best first.
export function useSpots(): HTMLElement[] {
  return useSyncExternalStore(subscribe, () => spots);
}

// True when the notices in this spot push its box past what it can show.
export function overfull(spot: HTMLElement): boolean {
  if (spot.dataset.room !== 'limited') return false;
  const box = spot.parentElement;
  return !!box && box.scrollHeight > box.clientHeight + 1;
}

export function ToastSpot({ level, className, limited }: { level: number; className: string; limited?: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const spot = { id: nextId++, level, el };
    registered = [...registered, spot];
    changed();
    return () => {
      registered = registered.filter((s) => s.id !== spot.id);
      changed();
    };
  }, [level]);
  return <div ref={ref} className={`toast-spot ${className}`} data-room={limited ? 'limited' : undefined} />;
}
