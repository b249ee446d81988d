import { useSyncExternalStore, type ReactNode } from 'react';
import { Modal } from './Modal';

export interface ConfirmOptions {
  title: ReactNode;
  body?: ReactNode;
  yesLabel?: string;
  noLabel?: string;
  danger?: boolean;
}

export function ConfirmDialog({
  title,
  body,
  yesLabel = 'OK',
  noLabel = 'Cancel',
  danger = false,
  onAnswer,
}: ConfirmOptions & { onAnswer: (yes: boolean) => void }) {
  return (
    <Modal
      title={title}
      onClose={() => onAnswer(false)}
      guard={false}
      footer={
        <>
          <button type="button" className="btn" onClick={() => onAnswer(false)}>
            {noLabel}
          </button>
          <button
            type="button"
            className={danger ? 'btn btn-danger-solid' : 'btn btn-primary'}
            onClick={() => onAnswer(true)}
            data-autofocus
          >
            {yesLabel}
          </button>
        </>
      }
    >
      {body}
    </Modal>
  );
}

// A question asked from anywhere: askConfirm resolves with the answer; the
// ConfirmHost at the root draws it.
interface Pending extends ConfirmOptions {
  resolve: (yes: boolean) => void;
}

let pending: Pending | null = null;
const listeners = new Set<() => void>();

export function askConfirm(opts: ConfirmOptions): Promise<boolean> {
  pending?.resolve(false);
  return new Promise((resolve) => {
    pending = { ...opts, resolve };
    for (const l of listeners) l();
  });
}

export function ConfirmHost() {
  const p = useSyncExternalStore(
    (fn) => {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    () => pending,
  );
  if (!p) return null;
  const { resolve, ...opts } = p;
  return (
    <ConfirmDialog
      {...opts}
      onAnswer={(yes) => {
        pending = null;
        for (const l of listeners) l();
        resolve(yes);
      }}
    />
  );
}
