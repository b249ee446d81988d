import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Icon } from './icons';
import { useLayer } from './layers';
import { useFocusInto } from './overlay';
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
  children?: ReactNode;
}

export function Modal({
  title,
  onClose,
  escapeCloses = true,
  size = 'normal',
  footer,
  className,
  toasts = true,
  children,
}: ModalProps) {
  useLayer('dialog', onClose && escapeCloses ? onClose : undefined);
  const box = useFocusInto<HTMLDivElement>();
  return createPortal(
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && onClose) onClose();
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
              <button type="button" className="icon-btn modal-close" onClick={onClose} aria-label="Close">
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
}
