import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent, type RefObject } from 'react';
import { dayKey } from '../lib/dates';
import { addDays, addMonths, clampDay, dayFirstText, inRange, longDateText, monthTitle, monthWeeks, parseDayFirst } from '../lib/dayFirst';
import { Icon } from './icons';
import { useLayer } from './layers';

const WEEKDAYS = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'];

// A date box of our own: the browser's date box writes the date the way the
// computer's language does (month first in US English), and shops here read
// and type the day first. It shows and takes 15/12/2026, steps a day with the
// arrow keys and a month with Page Up and Page Down, and opens a calendar
// (its button, or Alt + Down); what it reports is the day key YYYY-MM-DD.
// Clearing the box changes nothing.
export function DateInput({
  value,
  onChange,
  min,
  max,
  label,
  className,
}: {
  value: string;
  onChange: (key: string) => void;
  min?: string;
  max?: string;
  label?: string;
  className?: string;
}) {
  const [text, setText] = useState(() => dayFirstText(value));
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);

  // A change from outside (a preset chosen) replaces what is shown.
  useEffect(() => {
    setText((t) => (parseDayFirst(t) === value ? t : dayFirstText(value)));
  }, [value]);

  const typed = parseDayFirst(text);
  const invalid = text.trim() !== '' && (!typed || !inRange(typed, min, max));
  const base = parseDayFirst(dayFirstText(value)) ?? clampDay(dayKey(new Date()), min, max);

  const choose = (key: string) => {
    setText(dayFirstText(key));
    if (key !== value) onChange(key);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    let next: string | undefined;
    if (e.key === 'ArrowDown' && e.altKey) {
      e.preventDefault();
      setOpen(true);
      return;
    }
    if (e.key === 'ArrowUp') next = addDays(base, 1);
    else if (e.key === 'ArrowDown') next = addDays(base, -1);
    else if (e.key === 'PageUp') next = addMonths(base, 1);
    else if (e.key === 'PageDown') next = addMonths(base, -1);
    if (next === undefined) return;
    e.preventDefault();
    choose(clampDay(next, min, max));
  };

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) input.current?.focus();
  };

  return (
    <div ref={box} className={`date-input${className ? ` ${className}` : ''}`}>
      <input
        ref={input}
        className="input date-text"
        type="text"
        inputMode="numeric"
        autoComplete="off"
        spellCheck={false}
        placeholder="dd/mm/yyyy"
        aria-label={label}
        aria-invalid={invalid || undefined}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          const key = parseDayFirst(e.target.value);
          if (key && inRange(key, min, max) && key !== value) onChange(key);
        }}
        onBlur={() => setText(dayFirstText(value))}
        onKeyDown={onKeyDown}
      />
      <button
        type="button"
        className="date-pick"
        aria-label={label ? `${label}: choose on a calendar` : 'Choose on a calendar'}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Icon name="calendar" size={18} />
      </button>
      {open && (
        <Calendar
          anchor={box}
          start={base}
          chosen={value}
          min={min}
          max={max}
          onPick={(key) => {
            choose(key);
            close(true);
          }}
          onClose={close}
        />
      )}
    </div>
  );
}

function Calendar({
  anchor,
  start,
  chosen,
  min,
  max,
  onPick,
  onClose,
}: {
  anchor: RefObject<HTMLDivElement | null>;
  start: string;
  chosen: string;
  min?: string;
  max?: string;
  onPick: (key: string) => void;
  onClose: (refocus: boolean) => void;
}) {
  const [focus, setFocus] = useState(start);
  const [place, setPlace] = useState<CSSProperties>({ visibility: 'hidden' });
  const pop = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLTableElement>(null);
  const moved = useRef(false);
  useLayer('popup', () => onClose(true));

  const year = Number(focus.slice(0, 4));
  const month = Number(focus.slice(5, 7)) - 1;
  const today = dayKey(new Date());

  // Under the box, or over it when the window has no room below; never past
  // the window's right edge.
  useLayoutEffect(() => {
    const a = anchor.current?.getBoundingClientRect();
    const p = pop.current?.getBoundingClientRect();
    if (!a || !p) return;
    const below = a.bottom + 6 + p.height <= window.innerHeight - 8;
    setPlace({
      top: below ? a.bottom + 6 : Math.max(8, a.top - 6 - p.height),
      left: Math.max(8, Math.min(a.left, window.innerWidth - 8 - p.width)),
    });
  }, [anchor]);

  const placed = place.visibility !== 'hidden';
  useEffect(() => {
    // the chosen day takes the focus once the calendar shows, and keeps it as it moves
    if (!placed) return;
    grid.current?.querySelector<HTMLButtonElement>(`[data-day="${focus}"]`)?.focus({ preventScroll: !moved.current });
    moved.current = true;
  }, [focus, placed]);

  // A press anywhere outside closes it (its own box and button toggle).
  useEffect(() => {
    const down = (e: MouseEvent) => {
      if (!anchor.current?.contains(e.target as Node)) onClose(false);
    };
    document.addEventListener('mousedown', down, true);
    return () => document.removeEventListener('mousedown', down, true);
  }, [anchor, onClose]);

  const onKeyDown = (e: KeyboardEvent<HTMLTableElement>) => {
    const moves: Record<string, () => string> = {
      ArrowLeft: () => addDays(focus, -1),
      ArrowRight: () => addDays(focus, 1),
      ArrowUp: () => addDays(focus, -7),
      ArrowDown: () => addDays(focus, 7),
      PageUp: () => addMonths(focus, -1),
      PageDown: () => addMonths(focus, 1),
      Home: () => addDays(focus, -((new Date(year, month, Number(focus.slice(8))).getDay() + 6) % 7)),
      End: () => addDays(focus, 6 - ((new Date(year, month, Number(focus.slice(8))).getDay() + 6) % 7)),
    };
    const move = moves[e.key];
    if (!move) return;
    e.preventDefault();
    setFocus(clampDay(move(), min, max));
  };

  return (
    <div ref={pop} className="calendar" style={place} role="dialog" aria-label="Calendar">
      <div className="calendar-head">
        <button type="button" className="icon-btn" aria-label="Month before" onClick={() => setFocus(clampDay(addMonths(focus, -1), min, max))}>
          <Icon name="back" size={18} />
        </button>
        <span className="calendar-title" aria-live="polite">
          {monthTitle(year, month)}
        </span>
        <button type="button" className="icon-btn" aria-label="Month after" onClick={() => setFocus(clampDay(addMonths(focus, 1), min, max))}>
          <Icon name="next" size={18} />
        </button>
      </div>
      <table ref={grid} className="calendar-grid" role="grid" aria-label={monthTitle(year, month)} onKeyDown={onKeyDown}>
        <thead>
          <tr>
            {WEEKDAYS.map((d) => (
              <th key={d} scope="col">
                {d}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {monthWeeks(year, month).map((week) => (
            <tr key={week[0]}>
              {week.map((key) => {
                const other = Number(key.slice(5, 7)) - 1 !== month;
                const classes = ['calendar-day', other && 'calendar-other', key === chosen && 'calendar-chosen', key === today && 'calendar-today'];
                return (
                  <td key={key}>
                    <button
                      type="button"
                      className={classes.filter(Boolean).join(' ')}
                      data-day={key}
                      tabIndex={key === focus ? 0 : -1}
                      disabled={!inRange(key, min, max)}
                      aria-label={longDateText(key)}
                      aria-pressed={key === chosen}
                      onClick={() => onPick(key)}
                    >
                      {Number(key.slice(8))}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
