import { createContext, useCallback, useContext, useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { askConfirm } from './ConfirmDialog';
import { Icon } from './icons';
import { useLayer } from './layers';
import { useDialogFocus } from './overlay';
import { SPOT_LAYER, ToastSpot } from './toastSpot';

export interface ModalProps {
  title?: ReactNode;
  // Without it the dialog cannot be closed (Escape, backdrop or button).
  onClose?: () => void;
  escapeCloses?: boolean;
  size?: 'normal' | 'wide' | 'xwide';
  footer?: ReactNode;
  className?: string;
  // false: the dialog keeps a place for notices inside its own body.
  toasts?: boolean;
  // Enter in a plain field runs it (the form's save).
  onSubmit?: () => void;
  // Whether closing asks before dropping what was typed: true once something
  // is typed or chosen inside, unless the form says better; false never asks.
  dirty?: boolean;
  guard?: boolean;
  children?: ReactNode;
}

export const DISCARD_QUESTION = {
  title: 'Discard your changes?',
  body: 'What you typed here has not been saved.',
  yesLabel: 'Discard changes',
  noLabel: 'Keep editing',
  danger: true,
};

// The dialog's own close, through the question when something would be lost.
const CloseContext = createContext<(() => void) | undefined>(undefined);

export function useModalClose(): () => void {
  return useContext(CloseContext) ?? (() => undefined);
}

// The footer's way out ("Cancel", "Not yet"): asks first, like Escape does.
export function CancelButton({ children = 'Cancel', disabled }: { children?: ReactNode; disabled?: boolean }) {
  const close = useModalClose();
  return (
    <button type="button" className="btn" onClick={close} disabled={disabled}>
      {children}
    </button>
  );
}

export function Modal({
  title,
  onClose,
  escapeCloses = true,
  size = 'normal',
  footer,
  className,
  toasts = true,
  onSubmit,
  dirty,
  guard = true,
  children,
}: ModalProps) {
  const box = useDialogFocus<HTMLDivElement>(onSubmit);
  const touched = useRef(false);
  const asking = useRef(false);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const wouldLose = useRef(false);
  wouldLose.current = guard && (dirty ?? touched.current);

  // Anything typed or chosen by the user counts as a change.
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const mark = () => {
      touched.current = true;
      wouldLose.current = guard && (dirty ?? true);
    };
    el.addEventListener('input', mark);
    el.addEventListener('change', mark);
    return () => {
      el.removeEventListener('input', mark);
      el.removeEventListener('change', mark);
    };
  }, [box, guard, dirty]);

  const close = useCallback(() => {
    const done = closeRef.current;
    if (!done || asking.current) return;
    if (!wouldLose.current) return done();
    asking.current = true;
    void askConfirm(DISCARD_QUESTION).then((yes) => {
      asking.current = false;
      if (yes) closeRef.current?.();
    });
  }, []);

  useLayer('dialog', onClose && escapeCloses ? close : undefined);
  // The context reaches the portal's content through the component tree.
  const dialog = createPortal(
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && onClose) close();
      }}
    >
      <div
        ref={box}
        className={`modal modal-${size}${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={typeof title === 'string' ? title : undefined}
        tabIndex={-1}
      >
        {(title || onClose) && (
          <div className="modal-head">
            {title && <h2 className="modal-title">{title}</h2>}
            {onClose && (
              <button type="button" className="icon-btn modal-close" onClick={close} aria-label="Close">
                <Icon name="close" />
              </button>
            )}
          </div>
        )}
        <div className="modal-body">{children}</div>
        {toasts && <ToastSpot level={SPOT_LAYER} className="modal-toasts" />}
        {footer && <div className="modal-foot">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
  return <CloseContext.Provider value={onClose ? close : undefined}>{dialog}</CloseContext.Provider>;
}
