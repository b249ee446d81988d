import { useState } from 'react';
import { post } from '../api/client';
import { notifyChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { pluralWord, unitWord } from '../lib/text';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { MoneyInput } from '../ui/MoneyInput';
import { FormError, formComplaint, useBusy } from '../ui/bits';
import { CheckOption } from '../ui/controls';
import { SuggestInput } from '../ui/SuggestInput';
import { toast } from '../ui/toast';
import { capitalised, PIECE_NAMES, type Product } from '../stock/words';

export function SplitDialog({ product, onClose, onDone }: { product: Product; onClose: () => void; onDone?: () => void }) {
  const { cur } = useSession();
  const [bigName, setBigName] = useState(product.unit && product.unit !== 'pc' ? capitalised(product.unit) : 'Pack');
  const [per, setPer] = useState('');
  const [pieceText, setPieceText] = useState('');
  const [piecePrice, setPiecePrice] = useState<number | undefined>();
  const [withHalf, setWithHalf] = useState(false);
  const [halfPrice, setHalfPrice] = useState<number | undefined>();
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();

  const n = Number(per || '0');
  const piece = pieceText.trim() || 'piece';
  const pieces = pluralWord(piece);
  const big = bigName.trim() || 'Pack';
  const bigLower = big.toLowerCase();
  const halfPossible = n >= 4 && n % 2 === 0;
  const half = withHalf && halfPossible;
  const cost = product.cost_price ?? 0;

  const save = () => {
    if (busy) return;
    const fail = (text: string) => setError(formComplaint(text));
    if (n < 2) return fail(`Type how many ${pieces} are in one ${bigLower}.`);
    if (piecePrice === undefined || piecePrice <= 0) return fail(`Type the price of one ${piece}.`);
    if (half && (halfPrice === undefined || halfPrice <= 0)) return fail(`Type the price of half a ${bigLower}.`);
    void run(async () => {
      try {
        await post(`/products/${product.id}/split`, {
          per_pack: n,
          piece_name: piece,
          piece_price: piecePrice,
          pack_name: big,
          half_price: half ? halfPrice : 0,
        });
        toast.ok(`${product.name} now sells by the ${bigLower}, ${half ? `half ${bigLower} and ` : ''}${piece}.`);
        notifyChanged();
        onDone?.();
        onClose();
      } catch (e) {
        setError(e);
      }
    });
  };

  return (
    <Modal
      title={`Sell ${product.name} in pieces too`}
      onClose={onClose}
      onSubmit={save}
      size="wide"
      footer={
        <>
          <CancelButton />
          <button type="button" className="btn btn-primary" disabled={busy} onClick={save}>
            Change to pieces
          </button>
        </>
      }
    >
      <div className="stack">
        <FormError error={error} />
        <p>
          Right now one {unitWord(product)} sells for {cur} {moneyText(product.sell_price)}. Tell the computer what is inside it, so you can also sell part of it.
        </p>
        <div className="grid-2">
          <Field label="What do you call the big size?" hint="e.g. Pack, Crate, Carton">
            <input className="input" value={bigName} onChange={(e) => setBigName(e.target.value)} />
          </Field>
          <Field label={`How many are in one ${bigLower}?`}>
            <input className="input" inputMode="numeric" placeholder="e.g. 12" autoFocus data-autofocus value={per} onChange={(e) => setPer(e.target.value.replace(/\D/g, '').slice(0, 5))} />
          </Field>
          <Field label="What is one piece called?" hint="e.g. bottle, sachet, tin">
            <SuggestInput placeholder="bottle" value={pieceText} onChange={setPieceText} options={PIECE_NAMES} />
          </Field>
          <Field
            label={`Price of one ${piece} (${cur})`}
            hint={n >= 2 && piecePrice !== undefined ? `${n} ${pieces} at this price come to ${cur} ${moneyText(piecePrice * n)}` : undefined}
          >
            <MoneyInput value={piecePrice} onChange={setPiecePrice} />
          </Field>
        </div>
        {halfPossible && (
          <CheckOption checked={withHalf} onChange={setWithHalf} title={`Also sell half a ${bigLower} (${n / 2} ${pieces})`} />
        )}
        {half && (
          <Field label={`Price of half a ${bigLower} (${cur})`}>
            <MoneyInput value={halfPrice} onChange={setHalfPrice} />
          </Field>
        )}
        {n >= 2 && (
          <div className="panel panel-pad split-preview">
            <p>
              Your stock: {product.stock} {product.stock === 1 ? bigLower : pluralWord(bigLower)} becomes {product.stock * n} {product.stock * n === 1 ? piece : pieces}.
            </p>
            <p>{product.name} will sell as:</p>
            <ul>
              <li>
                {big} of {n}: {cur} {moneyText(product.sell_price)}
              </li>
              {half && (
                <li>
                  Half {bigLower} ({n / 2}): {cur} {halfPrice === undefined ? '—' : moneyText(halfPrice)}
                </li>
              )}
              <li>
                {capitalised(piece)}: {cur} {piecePrice === undefined ? '—' : moneyText(piecePrice)}
              </li>
            </ul>
            <p className="muted">
              Cost of one {piece}: {cur} {moneyText(Math.round(cost / n))}. Warn when down to {product.reorder_level * n} {pieces}.
              {product.barcode && ` The barcode ${product.barcode} moves to the ${bigLower}.`} You can change the prices later in Edit.
            </p>
          </div>
        )}
      </div>
    </Modal>
  );
}
