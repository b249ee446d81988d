import { useLayoutEffect, useState, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { Icon } from './icons';
import { currentToasts, dismissToast, subscribeToasts, type ToastKind } from './toast';
import { overfull, useSpots } from './toastSpot';

const ICONS: Record<ToastKind, 'crossCircle' | 'warn' | 'tickCircle'> = {
  error: 'crossCircle',
  warn: 'warn',
  ok: 'tickCircle',
};

// Notices sit in the place the screen keeps for them (see toastSpot), so they
// never cover a control; before sign-in, at the bottom right.
export function Toasts() {
  const items = useSyncExternalStore(subscribeToasts, currentToasts);
  const spots = useSpots();
  // Spots found too small for the notices now shown; tried afresh for new ones.
  const [passed, setPassed] = useState<{ items: unknown; spots: HTMLElement[] }>({ items, spots: [] });
  const skip = passed.items === items ? passed.spots : [];
  const spot = spots.find((s) => !skip.includes(s)) ?? null;
  useLayoutEffect(() => {
    if (spot && items.length > 0 && overfull(spot)) setPassed({ items, spots: [...skip, spot] });
  });
  const list = (
    <div className={spot ? 'toasts' : 'toasts toasts-free'} role="status" aria-live="polite">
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
  return spot ? createPortal(list, spot) : list;
}
