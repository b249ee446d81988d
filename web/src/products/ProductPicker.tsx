import { useMemo, useRef, useState } from 'react';
import { countText } from '../lib/text';
import { Money } from '../ui/bits';
import { Icon } from '../ui/icons';
import { packWithBarcode, pickerMatches, type Picked, type Product } from '../stock/words';

// A large search box listing up to eight products; arrows move, Enter or a
// press picks, Escape clears. The box keeps the focus after a pick, so a
// scanner can go on scanning.
export function ProductPicker({
  products,
  onPick,
  placeholder = 'Find a product or scan its barcode',
  autoFocus,
}: {
  products: Product[];
  onPick: (picked: Picked) => void;
  placeholder?: string;
  autoFocus?: boolean;
}) {
  const [text, setText] = useState('');
  const [at, setAt] = useState(0);
  const box = useRef<HTMLInputElement>(null);
  const hits = useMemo(() => pickerMatches(products, text), [products, text]);
  const trimmed = text.trim();

  const pick = (p: Product) => {
    onPick({ product: p, pack: packWithBarcode(p, trimmed) });
    setText('');
    setAt(0);
    box.current?.focus();
  };

  return (
    <div className="picker">
      <div className="search picker-search">
        <Icon name="search" size={20} className="search-icon" />
        <input
          ref={box}
          className="input input-lg search-input"
          type="search"
          autoComplete="off"
          spellCheck={false}
          placeholder={placeholder}
          aria-label={placeholder}
          autoFocus={autoFocus}
          value={text}
          role="combobox"
          aria-expanded={hits.length > 0}
          aria-controls="picker-list"
          onChange={(e) => {
            setText(e.target.value);
            setAt(0);
          }}
          onKeyDown={(e) => {
            if (e.key === 'ArrowDown' && hits.length) {
              e.preventDefault();
              setAt((i) => Math.min(i + 1, hits.length - 1));
            } else if (e.key === 'ArrowUp' && hits.length) {
              e.preventDefault();
              setAt((i) => Math.max(i - 1, 0));
            } else if (e.key === 'Enter') {
              e.preventDefault();
              const p = hits[Math.min(at, hits.length - 1)];
              if (p) pick(p);
            } else if (e.key === 'Escape' && text) {
              // Clearing comes first; only an empty box lets Escape through.
              e.preventDefault();
              e.stopPropagation();
              setText('');
              setAt(0);
            }
          }}
        />
      </div>
      {trimmed && (
        <ul className="picker-list" id="picker-list" role="listbox">
          {hits.length === 0 && <li className="picker-none">No product matches “{trimmed}”.</li>}
          {hits.map((p, i) => (
            <li
              key={p.id}
              role="option"
              aria-selected={i === at}
              className={i === at ? 'picker-item picker-on' : 'picker-item'}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(p);
              }}
              onMouseEnter={() => setAt(i)}
            >
              <span className="picker-name">{p.name}</span>
              <span className="chip chip-sm">{countText(p)} in stock</span>
              <Money value={p.sell_price} className="picker-price" />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
