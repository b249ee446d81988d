import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Icon } from './icons';
import { useLayer } from './layers';
import { useDialogFocus } from './overlay';
import { SPOT_LAYER, ToastSpot } from './toastSpot';

export interface DrawerProps {
  title: ReactNode;
  onClose: () => void;
  actions?: ReactNode;
  className?: string;
  children?: ReactNode;
}

export function Drawer({ title, onClose, actions, className, children }: DrawerProps) {
  useLayer('dialog', onClose);
  const box = useDialogFocus<HTMLDivElement>();
  return createPortal(
    <div
      className="backdrop backdrop-drawer"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <aside
        ref={box}
        className={`drawer${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={typeof title === 'string' ? title : undefined}
        tabIndex={-1}
      >
        <div className="drawer-head">
          <h2 className="drawer-title" title={typeof title === 'string' ? title : undefined}>
            {title}
          </h2>
          <div className="drawer-actions">{actions}</div>
          <button type="button" className="icon-btn drawer-close" onClick={onClose} aria-label="Close">
            <Icon name="close" />
          </button>
        </div>
        <div className="drawer-body">{children}</div>
        <ToastSpot level={SPOT_LAYER} className="drawer-toasts" />
      </aside>
    </div>,
    document.body,
  );
}
