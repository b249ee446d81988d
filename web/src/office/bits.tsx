// Pieces the back-office screens share: panel headings, statements, chips.
import type { ReactNode } from 'react';
import { moneyText } from '../lib/money';
import { useSession } from '../session';
import type { Tone } from '../cashup/cash';
import './office.css';

export function PanelHead({ title, aside }: { title: ReactNode; aside?: ReactNode }) {
  return (
    <div className="panel-head">
      <h2 className="panel-title">{title}</h2>
      {aside && <div className="panel-aside">{aside}</div>}
    </div>
  );
}

export function Chip({ tone, children }: { tone?: Tone | 'blue'; children: ReactNode }) {
  return <span className={`chip${tone ? ` chip-${tone}` : ''}`}>{children}</span>;
}

export function toneClass(tone: Tone | 'blue' | undefined): string {
  return tone ? `tone-${tone}` : '';
}

// "GH¢ 12.50" as plain text, for sentences and chips.
export function useMoneyWords(): (v: number | null | undefined) => string {
  const { cur } = useSession();
  return (v) => `${cur} ${moneyText(v ?? 0)}`;
}

export interface LineItem {
  label: ReactNode;
  value?: ReactNode;
  kind?: 'total' | 'gap' | 'small' | 'sub';
  tone?: Tone;
}

// A two-column statement: labels on the left, figures on the right.
export function Statement({ rows, className }: { rows: LineItem[]; className?: string }) {
  return (
    <div className={`statement${className ? ` ${className}` : ''}`}>
      {rows.map((r, i) =>
        r.kind === 'gap' ? (
          <div key={i} className="statement-gap" />
        ) : (
          <div key={i} className={`statement-row${r.kind ? ` statement-${r.kind}` : ''}`}>
            <span className="statement-label">{r.label}</span>
            <span className={`statement-value${r.tone ? ` tone-${r.tone}` : ''}`}>{r.value}</span>
          </div>
        ),
      )}
    </div>
  );
}

// Tabs as links, so that the address names the tab.
export function LinkTabs({ tabs, active }: { tabs: { key: string; label: string; href: string }[]; active: string }) {
  return (
    <nav className="tabs" aria-label="Tabs">
      {tabs.map((t) => (
        <a key={t.key} href={`#${t.href}`} className={t.key === active ? 'tab tab-on' : 'tab'} aria-current={t.key === active ? 'page' : undefined}>
          {t.label}
        </a>
      ))}
    </nav>
  );
}
