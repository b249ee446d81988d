import type { ReactNode } from 'react';
import { Icon } from './icons';

export function SearchBox({
  value,
  onChange,
  placeholder = 'Search',
  autoFocus,
  className,
  onKeyDown,
  inputRef,
}: {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  autoFocus?: boolean;
  className?: string;
  onKeyDown?: (e: React.KeyboardEvent<HTMLInputElement>) => void;
  inputRef?: React.Ref<HTMLInputElement>;
}) {
  return (
    <div className={`search${className ? ` ${className}` : ''}`}>
      <Icon name="search" size={18} className="search-icon" />
      <input
        ref={inputRef}
        className="input search-input"
        type="search"
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        aria-label={placeholder}
        value={value}
        autoFocus={autoFocus}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
      />
    </div>
  );
}

export interface SegmentOption<T extends string> {
  value: T;
  label: ReactNode;
}

export function Segmented<T extends string>({
  options,
  value,
  onChange,
  label,
  className,
}: {
  options: SegmentOption<T>[];
  value: T;
  // byKey: the arrow keys moved the choice (the focus stays in the group).
  onChange: (v: T, byKey?: boolean) => void;
  label?: string;
  className?: string;
}) {
  return (
    <div className={`segmented${className ? ` ${className}` : ''}`} role="radiogroup" aria-label={label}>
      {options.map((o, i) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={o.value === value}
          // One stop for Tab; the arrow keys move the choice, as in any radio group.
          tabIndex={o.value === value ? 0 : -1}
          className={o.value === value ? 'seg seg-on' : 'seg'}
          onClick={() => onChange(o.value)}
          onKeyDown={(e) => {
            const step = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : 0;
            if (!step) return;
            e.preventDefault();
            const at = (i + step + options.length) % options.length;
            onChange(options[at].value, true);
            (e.currentTarget.parentElement?.children[at] as HTMLElement | undefined)?.focus();
          }}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

export function CheckOption({
  checked,
  onChange,
  title,
  description,
  disabled,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
}) {
  return (
    <label className={`check${disabled ? ' check-disabled' : ''}`}>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span className="check-text">
        <span className="check-title">{title}</span>
        {description && <span className="check-desc">{description}</span>}
      </span>
    </label>
  );
}
