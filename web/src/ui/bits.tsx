import { useCallback, useContext, useRef, useState, type ReactNode } from 'react';
import { errorMessage } from '../api/client';
import { moneyText } from '../lib/money';
import { initials } from '../lib/text';
import { SessionContext } from '../session';
import { Icon, type IconName } from './icons';

export const DEFAULT_CURRENCY = 'GH¢';

// The money sign, a space and the figures; the sign can be left out.
export function Money({
  value,
  cur,
  noSign,
  className,
}: {
  value: number | null | undefined;
  cur?: string;
  noSign?: boolean;
  className?: string;
}) {
  const session = useContext(SessionContext);
  const sign = cur ?? session?.cur ?? DEFAULT_CURRENCY;
  return (
    <span className={`money${className ? ` ${className}` : ''}`}>
      {!noSign && <span className="money-sign">{sign} </span>}
      {moneyText(value)}
    </span>
  );
}

export function EmptyState({
  icon = 'box',
  title,
  text,
  action,
}: {
  icon?: IconName;
  title: ReactNode;
  text?: ReactNode;
  action?: ReactNode;
}) {
  return (
    <div className="empty">
      <Icon name={icon} size={36} className="empty-icon" />
      <div className="empty-title">{title}</div>
      {text && <div className="empty-text">{text}</div>}
      {action && <div className="empty-action">{action}</div>}
    </div>
  );
}

export function ErrorBox({ error }: { error: unknown }) {
  if (!error) return null;
  return (
    <div className="error-box" role="alert">
      {errorMessage(error)}
    </div>
  );
}

export function Loading() {
  return <div className="loading">Loading…</div>;
}

export function Initials({ name, className }: { name: string; className?: string }) {
  return (
    <span className={`initials${className ? ` ${className}` : ''}`} aria-hidden="true">
      {initials(name)}
    </span>
  );
}

export function PageHead({ title, subtitle, actions }: { title: ReactNode; subtitle?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="page-head">
      <div className="page-titles">
        <h1 className="page-title">{title}</h1>
        {subtitle && <div className="page-sub">{subtitle}</div>}
      </div>
      {actions && <div className="page-actions">{actions}</div>}
    </div>
  );
}

// Runs an action with a busy flag up for its whole run, whatever its outcome,
// so a screen can disable its button while the request runs.
export function useBusy(): [boolean, <T>(action: () => Promise<T>) => Promise<T>] {
  const [busy, setBusy] = useState(false);
  const count = useRef(0);
  const run = useCallback(async <T,>(action: () => Promise<T>): Promise<T> => {
    count.current++;
    setBusy(true);
    try {
      return await action();
    } finally {
      count.current--;
      if (count.current === 0) setBusy(false);
    }
  }, []);
  return [busy, run];
}

export function Kbd({ children }: { children: ReactNode }) {
  return <kbd className="kbd">{children}</kbd>;
}
