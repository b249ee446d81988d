import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { Icon } from './icons';
import { useDialogOpen } from './layers';
import { currentToasts, dismissToast, subscribeToasts, type ToastKind } from './toast';
import { cornerFor, openDialogs, restingBox, type Corner } from './toastCorner';
import { overfull, useSpots } from './toastSpot';

const ICONS: Record<ToastKind, 'crossCircle' | 'warn' | 'tickCircle'> = {
  error: 'crossCircle',
  warn: 'warn',
  ok: 'tickCircle',
};

const sameCorner = (a: Corner | null, b: Corner | null) => a === b || (!!a && !!b && a.width === b.width && a.room === b.room);

// Notices sit in the place the screen keeps for them (see toastSpot), so they
// never cover a control; while a dialog or drawer is open, in the bottom left
// corner of the window beside or under it (see toastCorner), or inside it
// when it leaves no such room; before sign-in, at the bottom right.
export function Toasts() {
  const items = useSyncExternalStore(subscribeToasts, currentToasts);
  const spots = useSpots();
  const dialogOpen = useDialogOpen();
  const list = useRef<HTMLDivElement>(null);
  const [corner, setCorner] = useState<Corner | null>(null);
  // The corner found too low for the notices now shown; tried afresh for new ones.
  const [cornerFull, setCornerFull] = useState<unknown>(null);
  const [, setResized] = useState(0);
  // The corner is measured again when the window or an open dialog changes size.
  useEffect(() => {
    if (!dialogOpen || items.length === 0) return;
    const resized = () => setResized((n) => n + 1);
    window.addEventListener('resize', resized);
    const watch = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(resized);
    for (const el of openDialogs()) watch?.observe(el);
    return () => {
      window.removeEventListener('resize', resized);
      watch?.disconnect();
    };
  }, [dialogOpen, items]);
  // Spots found too small for the notices now shown; tried afresh for new ones.
  const [passed, setPassed] = useState<{ items: unknown; spots: HTMLElement[] }>({ items, spots: [] });
  const skip = passed.items === items ? passed.spots : [];
  const spot = spots.find((s) => !skip.includes(s)) ?? null;
  const inCorner = dialogOpen && items.length > 0 && corner !== null && cornerFull !== items;
  useLayoutEffect(() => {
    const want = dialogOpen && items.length > 0 ? cornerFor({ width: window.innerWidth, height: window.innerHeight }, openDialogs().map(restingBox)) : null;
    if (!sameCorner(want, corner)) {
      setCorner(want);
      return;
    }
    if (inCorner && list.current && corner && list.current.offsetHeight > corner.room) {
      setCornerFull(items);
      return;
    }
    if (!inCorner && spot && items.length > 0 && overfull(spot)) setPassed({ items, spots: [...skip, spot] });
  });
  const notices = (
    <div ref={list} className={inCorner ? 'toasts toasts-corner' : spot ? 'toasts' : 'toasts toasts-free'} style={inCorner ? { width: corner!.width } : undefined} role="status" aria-live="polite">
      {items.map((t) => (
        <div key={t.id} className={`toast toast-${t.kind}`}>
          <Icon name={ICONS[t.kind]} className="toast-icon" />
          <span className="toast-text">{t.text}</span>
          {t.action && (
            <button
              type="button"
              className="toast-action"
              onClick={() => {
                dismissToast(t.id);
                t.action!.run();
              }}
            >
              {t.action.label}
            </button>
          )}
        </div>
      ))}
    </div>
  );
  if (inCorner) return createPortal(notices, document.body);
  return spot ? createPortal(notices, spot) : notices;
}
