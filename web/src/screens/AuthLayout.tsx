import type { ReactNode } from 'react';
import { LogoMark } from '../ui/icons';

// The two-column frame of the sign-in and setup screens: a dark side panel
// and the form. Narrow windows show only the form.
export function AuthLayout({ side, children }: { side: ReactNode; children: ReactNode }) {
  return (
    <div className="auth">
      <aside className="auth-side">
        <div className="auth-brand">
          <LogoMark size={30} />
          <span>Zemora POS</span>
        </div>
        {side}
      </aside>
      <main className="auth-main">{children}</main>
    </div>
  );
}

export function CashUpSlip() {
  const rows: [string, string, string?][] = [
    ['Opening float', '50.00'],
    ['Cash sales', '1,284.50'],
    ['MoMo', '412.00'],
  ];
  return (
    <div className="slip" aria-hidden="true">
      {rows.map(([l, v]) => (
        <div className="slip-row" key={l}>
          <span>{l}</span>
          <span>{v}</span>
        </div>
      ))}
      <div className="slip-rule" />
      <div className="slip-row slip-bold">
        <span>Expected cash</span>
        <span>1,334.50</span>
      </div>
      <div className="slip-row slip-bold">
        <span>Counted</span>
        <span>1,334.50</span>
      </div>
      <div className="slip-row">
        <span>Difference</span>
        <span>0.00</span>
      </div>
      <div className="slip-foot">Every zemora, accounted for.</div>
    </div>
  );
}
