import { memo, useEffect, useRef, useState } from 'react';
import { moneyText } from '../lib/money';
import { Icon } from '../ui/icons';
import type { BillLine } from './bill';
import { lineChip, type Catalogue } from './catalogue';

// The line's own quantity box: digits only, committed on Enter, Tab or when
// it loses the focus; Escape puts the old number back. The text being edited
// lives in a ref as well, because Enter and Escape move the focus away in the
// same event, and the blur that follows must see what they decided.
function LineQty({
  line,
  onQty,
  onDone,
}: {
  line: BillLine;
  onQty: (n: number) => void;
  onDone: () => void;
}) {
  // Text of its own only while it is being edited; otherwise the line's number.
  const [text, setText] = useState<string | null>(null);
  const editing = useRef<string | null>(null);
  const edit = (t: string | null) => {
    editing.current = t;
    setText(t);
  };
  const commit = () => {
    const t = editing.current;
    if (t === null) return;
    edit(null);
    const n = t === '' ? NaN : Number(t);
    if (Number.isFinite(n) && n !== line.qty) onQty(n);
  };
  return (
    <input
      className="input bill-qty"
      inputMode="numeric"
      aria-label="Quantity"
      value={text ?? String(line.qty)}
      onClick={(e) => e.stopPropagation()}
      onFocus={(e) => {
        edit(String(line.qty));
        e.target.select();
      }}
      onChange={(e) => edit(e.target.value.replace(/\D/g, '').slice(0, 5))}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit();
          onDone();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          edit(null);
          onDone();
        }
      }}
    />
  );
}

export const BillTable = memo(function BillTable({
  lines,
  catalogue,
  selected,
  flash,
  onSelect,
  onQty,
  onRemove,
  onDone,
}: {
  lines: BillLine[];
  catalogue: Catalogue;
  selected: number | null;
  flash: number | null;
  onSelect: (i: number) => void;
  onQty: (i: number, n: number) => void;
  onRemove: (i: number) => void;
  onDone: () => void;
}) {
  const body = useRef<HTMLTableSectionElement>(null);
  useEffect(() => {
    const i = flash ?? selected;
    if (i !== null) body.current?.children[i]?.scrollIntoView({ block: 'nearest' });
  }, [flash, selected]);

  return (
    <div className="table-wrap bill-wrap">
      <table className="table bill-table">
        <thead>
          <tr>
            <th className="num">#</th>
            <th>Item</th>
            <th className="bill-qty-col">Qty</th>
            <th className="num">Price</th>
            <th className="num">Amount</th>
            <th aria-label="Remove" />
          </tr>
        </thead>
        <tbody ref={body}>
          {lines.map((l, i) => {
            const chip = lineChip(l, lines, catalogue.byId.get(l.pid));
            const cls = [i === selected ? 'bill-on' : '', i === flash ? 'flash' : ''].filter(Boolean).join(' ');
            return (
              <tr key={`${l.pid}-${l.packId}`} className={cls || undefined} onClick={() => onSelect(i)} aria-selected={i === selected}>
                <td className="num muted">{i + 1}</td>
                <td>
                  <div className="bill-name">{l.name}</div>
                  <span className={chip.tone === 'plain' ? 'chip chip-sm' : `chip chip-sm chip-${chip.tone}`}>{chip.text}</span>
                </td>
                <td className="bill-qty-col">
                  <div className="bill-stepper">
                    <button
                      type="button"
                      className="icon-btn"
                      aria-label="One less"
                      tabIndex={-1}
                      onClick={(e) => {
                        e.stopPropagation();
                        onSelect(i);
                        onQty(i, l.qty - 1);
                        onDone();
                      }}
                    >
                      <Icon name="minus" size={16} />
                    </button>
                    <LineQty line={l} onQty={(n) => onQty(i, n)} onDone={onDone} />
                    <button
                      type="button"
                      className="icon-btn"
                      aria-label="One more"
                      tabIndex={-1}
                      onClick={(e) => {
                        e.stopPropagation();
                        onSelect(i);
                        onQty(i, l.qty + 1);
                        onDone();
                      }}
                    >
                      <Icon name="plus" size={16} />
                    </button>
                  </div>
                </td>
                <td className="num">{moneyText(l.price)}</td>
                <td className="num bill-amount">{moneyText(l.qty * l.price)}</td>
                <td>
                  <button
                    type="button"
                    className="icon-btn bill-remove"
                    aria-label={`Remove ${l.name}`}
                    tabIndex={-1}
                    onClick={(e) => {
                      e.stopPropagation();
                      onRemove(i);
                    }}
                  >
                    <Icon name="close" size={16} />
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
});
