import { memo, useEffect, useRef, type ReactNode } from 'react';
import { moneyText } from '../lib/money';
import { sizeLabel } from '../lib/text';
import { useSession } from '../session';
import { piecesInBill, type BillLine } from './bill';
import { hitBarcode, hitPrice, hitSize, normaliseName, stockChip, type Hit } from './catalogue';

// The typed words marked in a name, matched without regard to letter case.
export function markWords(name: string, query: string): ReactNode[] {
  const words = normaliseName(query).split(' ').filter(Boolean);
  if (!words.length) return [name];
  const lower = name.toLowerCase();
  const marked = new Array<boolean>(name.length).fill(false);
  for (const w of words) {
    let at = lower.indexOf(w);
    while (at >= 0) {
      for (let i = at; i < at + w.length; i++) marked[i] = true;
      at = lower.indexOf(w, at + w.length);
    }
  }
  const out: ReactNode[] = [];
  let i = 0;
  while (i < name.length) {
    let j = i;
    while (j < name.length && marked[j] === marked[i]) j++;
    const part = name.slice(i, j);
    out.push(marked[i] ? <mark key={i}>{part}</mark> : part);
    i = j;
  }
  return out;
}

export const Suggestions = memo(function Suggestions({
  query,
  hits,
  highlighted,
  lines,
  onHighlight,
  onPick,
}: {
  query: string;
  hits: Hit[];
  highlighted: number;
  lines: BillLine[];
  onHighlight: (i: number) => void;
  onPick: (hit: Hit) => void;
}) {
  const { cur } = useSession();
  const list = useRef<HTMLUListElement>(null);
  useEffect(() => {
    list.current?.children[highlighted]?.scrollIntoView({ block: 'nearest' });
  }, [highlighted]);

  if (hits.length === 0) {
    return (
      <div className="suggest suggest-none" role="status">
        No item matches “{query.trim()}”.
      </div>
    );
  }
  return (
    <ul className="suggest" role="listbox" aria-label="Matching items" ref={list}>
      {hits.map((h, i) => {
        const p = h.product;
        const chip = stockChip(p, piecesInBill(lines, p.id), hitSize(h));
        const code = hitBarcode(h);
        return (
          <li
            key={`${p.id}-${h.pack?.id ?? 0}`}
            role="option"
            aria-selected={i === highlighted}
            className={i === highlighted ? 'suggest-item suggest-on' : 'suggest-item'}
            onMouseEnter={() => onHighlight(i)}
            onMouseDown={(e) => {
              e.preventDefault();
              onPick(h);
            }}
          >
            <div className="suggest-main">
              <div className="suggest-name">
                {markWords(p.name, query)}
                {p.packs?.length ? <span className="suggest-size"> · {sizeLabel(p, h.pack)}</span> : null}
              </div>
              <div className="suggest-sub">
                {p.category || 'No category'}
                {code && ` — ${code}`}
              </div>
            </div>
            <span className={chip.tone === 'plain' ? 'chip' : `chip chip-${chip.tone}`}>{chip.text}</span>
            <span className="suggest-price">
              <span className="money-sign">{cur}</span> {moneyText(hitPrice(h))}
            </span>
          </li>
        );
      })}
    </ul>
  );
});
