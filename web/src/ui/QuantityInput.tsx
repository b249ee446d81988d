import { useEffect, useRef, useState } from 'react';
import { largestPack, pluralWord, unitWord, type CountedProduct } from '../lib/text';

const digitsOnly = (s: string) => s.replace(/\D/g, '').slice(0, 6);

export interface QuantityInputProps {
  product: CountedProduct;
  // Pieces as text; empty when nothing is typed.
  value: string;
  onChange: (pieces: string) => void;
  onEnter?: () => void;
  autoFocus?: boolean;
  disabled?: boolean;
}

function split(total: string, size: number): [string, string] {
  if (total === '') return ['', ''];
  const n = Number(total);
  if (!Number.isFinite(n)) return ['', ''];
  const packs = Math.floor(n / size);
  const rest = n % size;
  return [packs > 0 ? String(packs) : '', rest > 0 || packs === 0 ? String(rest) : ''];
}

function joined(packs: string, pieces: string, size: number): string {
  if (packs === '' && pieces === '') return '';
  return String(Number(packs || '0') * size + Number(pieces || '0'));
}

export function QuantityInput(props: QuantityInputProps) {
  const pack = largestPack(props.product);
  if (!pack) return <SingleBox {...props} />;
  return <PackBoxes {...props} size={pack.qty} packName={pack.name} />;
}

function SingleBox({ value, onChange, onEnter, autoFocus, disabled }: QuantityInputProps) {
  return (
    <input
      className="input input-qty"
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder="0"
      value={value}
      autoFocus={autoFocus}
      disabled={disabled}
      onChange={(e) => onChange(digitsOnly(e.target.value))}
      onFocus={(e) => e.target.select()}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && onEnter) {
          e.preventDefault();
          onEnter();
        }
      }}
    />
  );
}

function PackBoxes({
  product,
  value,
  onChange,
  onEnter,
  autoFocus,
  disabled,
  size,
  packName,
}: QuantityInputProps & { size: number; packName: string }) {
  const [boxes, setBoxes] = useState<[string, string]>(() => split(value, size));
  const lastSize = useRef(size);
  const piecesRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const old = lastSize.current;
    lastSize.current = size;
    if (old !== size) {
      // A new pack size refills the boxes from the same total.
      setBoxes((b) => split(joined(b[0], b[1], old), size));
      return;
    }
    setBoxes((b) => (joined(b[0], b[1], size) === value ? b : split(value, size)));
  }, [value, size]);

  const set = (next: [string, string]) => {
    setBoxes(next);
    onChange(joined(next[0], next[1], size));
  };

  return (
    <div className="qty-boxes">
      <label className="qty-box">
        <input
          className="input input-qty"
          type="text"
          inputMode="numeric"
          autoComplete="off"
          value={boxes[0]}
          autoFocus={autoFocus}
          disabled={disabled}
          onChange={(e) => set([digitsOnly(e.target.value), boxes[1]])}
          onFocus={(e) => e.target.select()}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              piecesRef.current?.focus();
              piecesRef.current?.select();
            }
          }}
        />
        <span className="qty-unit">{pluralWord(packName.toLowerCase())} +</span>
      </label>
      <label className="qty-box">
        <input
          ref={piecesRef}
          className="input input-qty"
          type="text"
          inputMode="numeric"
          autoComplete="off"
          value={boxes[1]}
          disabled={disabled}
          onChange={(e) => set([boxes[0], digitsOnly(e.target.value)])}
          onFocus={(e) => e.target.select()}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && onEnter) {
              e.preventDefault();
              onEnter();
            }
          }}
        />
        <span className="qty-unit">{unitWord(product, 2)}</span>
      </label>
    </div>
  );
}
