import { useId, useMemo, useState, type InputHTMLAttributes } from 'react';
import { useLayer } from './layers';

type Base = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'list'>;

export interface SuggestInputProps extends Base {
  value: string;
  onChange: (text: string) => void;
  // Words offered as the user types; any other text may be typed too.
  options: readonly string[];
}

const MAX_SHOWN = 8;

// The words that contain the typed text (all of them for an empty box); none
// when the text already is the only one.
export function suggestions(options: readonly string[], text: string): string[] {
  const t = text.trim().toLowerCase();
  const hits = t ? options.filter((o) => o.toLowerCase().includes(t)) : [...options];
  if (hits.length === 1 && hits[0].toLowerCase() === t) return [];
  return hits.slice(0, MAX_SHOWN);
}

// A text box with a list of suggestions under it. Unlike the browser's own
// list, it is part of the page: Escape closes the list first, and only a
// second Escape reaches the dialog around it.
export function SuggestInput({ value, onChange, options, className, onKeyDown, onBlur, ...rest }: SuggestInputProps) {
  const id = useId();
  const [open, setOpen] = useState(false);
  const [at, setAt] = useState(-1);
  const hits = useMemo(() => suggestions(options, value), [options, value]);
  const shown = open && hits.length > 0;
  useLayer('popup', () => setOpen(false), shown);

  const pick = (word: string) => {
    onChange(word);
    setOpen(false);
    setAt(-1);
  };

  return (
    <span className="combo">
      <input
        {...rest}
        className={`input${className ? ` ${className}` : ''}`}
        type="text"
        autoComplete="off"
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={shown}
        aria-controls={shown ? `${id}-list` : undefined}
        aria-activedescendant={shown && at >= 0 ? `${id}-${at}` : undefined}
        value={value}
        onChange={(e) => {
          onChange(e.target.value);
          setOpen(true);
          setAt(-1);
        }}
        onBlur={(e) => {
          setOpen(false);
          onBlur?.(e);
        }}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            const n = suggestions(options, value).length;
            if (n === 0) return;
            e.preventDefault();
            if (!shown) {
              setOpen(true);
              setAt(e.key === 'ArrowDown' ? 0 : n - 1);
            } else {
              setAt((i) => (e.key === 'ArrowDown' ? (i + 1) % n : (i <= 0 ? n : i) - 1));
            }
          } else if (e.key === 'Enter' && shown && at >= 0 && hits[at] !== undefined) {
            // Enter takes the highlighted word; it does not save the form.
            e.preventDefault();
            e.stopPropagation();
            pick(hits[at]);
          } else if (e.key === 'Tab' || e.key === 'Enter') {
            setOpen(false);
          }
          onKeyDown?.(e);
        }}
      />
      {shown && (
        <span className="combo-list" id={`${id}-list`} role="listbox">
          {hits.map((word, i) => (
            <span
              key={word}
              id={`${id}-${i}`}
              role="option"
              aria-selected={i === at}
              className={i === at ? 'combo-item combo-on' : 'combo-item'}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(word);
              }}
              onMouseEnter={() => setAt(i)}
            >
              {word}
            </span>
          ))}
        </span>
      )}
    </span>
  );
}
