import { useSyncExternalStore } from 'react';
import { Icon } from './icons';
import { useDialogOpen } from './layers';
import { currentToasts, dismissToast, subscribeToasts, type ToastKind } from './toast';

const ICONS: Record<ToastKind, 'crossCircle' | 'warn' | 'tickCircle'> = {
  error: 'crossCircle',
  warn: 'warn',
  ok: 'tickCircle',
};

export function Toasts() {
  const items = useSyncExternalStore(subscribeToasts, currentToasts);
  const dialogOpen = useDialogOpen();
  return (
    <div className={`toasts${dialogOpen ? ' toasts-left' : ''}`} role="status" aria-live="polite">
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
}
