import { useState } from 'react';
import { post } from '../api/client';
import { notifyChanged } from '../lib/events';
import { moneyText, parseWholeNumber } from '../lib/money';
import { countText, MINUS } from '../lib/text';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { QuantityInput } from '../ui/QuantityInput';
import { FormError, useBusy } from '../ui/bits';
import { Segmented } from '../ui/controls';
import { toast } from '../ui/toast';
import { ADJUST_REASONS, reasonSign, type Direction, type Product } from '../stock/words';

export function AdjustDialog({ product, onClose, onDone }: { product: Product; onClose: () => void; onDone?: () => void }) {
  const { isAdmin, cur } = useSession();
  const [reason, setReason] = useState('damaged');
  const [dir, setDir] = useState<Direction>('remove');
  const [qty, setQty] = useState('');
  const [note, setNote] = useState('');
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();

  const n = parseWholeNumber(qty) ?? 0;
  const sign = reasonSign(reason, dir);
  const signed = sign * n;
  const after = product.stock + signed;
  const lost = isAdmin && sign < 0 && (product.cost_price ?? 0) > 0 ? n * (product.cost_price ?? 0) : 0;
  const amount = countText(product, n);

  const save = () => {
    if (n === 0 || busy) return;
    void run(async () => {
      try {
        await post('/stock/adjust', { product_id: product.id, qty: signed, reason, note });
        toast.ok(`${product.name}: ${sign > 0 ? '+' : MINUS}${amount}. Now ${countText(product, after)} in stock.`);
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
      title={`Adjust stock: ${product.name}`}
      onClose={onClose}
      onSubmit={save}
      footer={
        <>
          <CancelButton />
          <button
            type="button"
            className={sign < 0 && n > 0 ? 'btn btn-danger-solid' : 'btn btn-primary'}
            disabled={n === 0 || busy}
            onClick={save}
          >
            {n === 0 ? 'Save' : sign < 0 ? `Remove ${amount}` : `Add ${amount}`}
          </button>
        </>
      }
    >
      <div className="stack">
        <FormError error={error} />
        <Field label="What happened?">
          <select className="input" value={reason} onChange={(e) => setReason(e.target.value)}>
            {ADJUST_REASONS.map((r) => (
              <option key={r.value} value={r.value}>
                {r.label}
              </option>
            ))}
          </select>
        </Field>
        {reason === 'correction' && (
          <Segmented
            label="Direction"
            value={dir}
            onChange={setDir}
            options={[
              { value: 'remove', label: 'Remove from stock' },
              { value: 'add', label: 'Add to stock' },
            ]}
          />
        )}
        <Field label="How many?">
          <QuantityInput product={product} value={qty} onChange={setQty} onEnter={save} autoFocus />
        </Field>
        <Field label="Note (optional)">
          <input
            className="input"
            placeholder="e.g. Rats got into the carton"
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </Field>
        <p className="adjust-after">
          Stock now: {countText(product)}. After: {countText(product, after)}.
          {lost > 0 && (
            <span className="text-red">
              {' '}
              Value lost: {cur} {moneyText(lost)}.
            </span>
          )}
        </p>
      </div>
    </Modal>
  );
}
