import { useState } from 'react';
import { post, put } from '../api/client';
import { notifyChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { sizeLabel, unitWord } from '../lib/text';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { MoneyInput } from '../ui/MoneyInput';
import { FormError, useBusy } from '../ui/bits';
import { toast } from '../ui/toast';
import { marginOf, type Product } from '../stock/words';

export function PriceDialog({ product, onClose, onDone }: { product: Product; onClose: () => void; onDone?: () => void }) {
  const { cur } = useSession();
  const hasPacks = product.packs.length > 0;
  const one = unitWord(product);
  const [price, setPrice] = useState<number | undefined>(product.sell_price);
  const [cost, setCost] = useState<number | undefined>(product.cost_price ?? 0);
  const [packPrices, setPackPrices] = useState<(number | undefined)[]>(() => product.packs.map((k) => k.sell_price));
  const [reason, setReason] = useState('');
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();
  const complete = price !== undefined && cost !== undefined && packPrices.every((v) => v !== undefined);
  const margin = price !== undefined && cost !== undefined ? marginOf(cost, price) : undefined;

  const save = () => {
    if (!complete || busy) return;
    void run(async () => {
      try {
        if (hasPacks) {
          await put(`/products/${product.id}`, {
            name: product.name,
            barcode: product.barcode ?? '',
            category_name: product.category ?? '',
            unit: product.unit,
            reorder_level: product.reorder_level,
            active: product.active !== 0,
            cost_price: cost,
            sell_price: price,
            reason,
            packs: product.packs.map((k, i) => ({ id: k.id, name: k.name, qty: k.qty, sell_price: packPrices[i], barcode: k.barcode ?? '' })),
          });
        } else {
          await post(`/products/${product.id}/price`, { sell_price: price, cost_price: cost, reason });
        }
        toast.ok(`New price for ${product.name}: ${cur} ${moneyText(price)}${hasPacks ? ` a ${one}` : ''}`);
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
      title={`Change price: ${product.name}`}
      onClose={onClose}
      onSubmit={save}
      footer={
        <>
          <CancelButton />
          <button type="button" className="btn btn-primary" disabled={!complete || busy} onClick={save}>
            Save new price
          </button>
        </>
      }
    >
      <div className="stack">
        <FormError error={error} />
        <Field label={hasPacks ? `Price of one ${one} (${cur})` : `Selling price (${cur})`} hint={`Was ${moneyText(product.sell_price)}`}>
          <MoneyInput className="input-lg" value={price} onChange={setPrice} onEnter={save} autoFocus data-autofocus />
        </Field>
        <Field label={hasPacks ? `Cost of one ${one} (${cur})` : `Cost price (${cur})`} hint={`Was ${moneyText(product.cost_price ?? 0)}`}>
          <MoneyInput className="input-lg" value={cost} onChange={setCost} onEnter={save} />
        </Field>
        {product.packs.map((k, i) => {
          const v = packPrices[i];
          return (
            <Field
              key={k.id}
              label={`${sizeLabel(product, k)} (${cur})`}
              hint={`Was ${moneyText(k.sell_price)}.${cost !== undefined && v !== undefined ? ` Profit ${moneyText(v - k.qty * cost)}` : ''}`}
            >
              <MoneyInput
                className="input-lg"
                value={v}
                onChange={(x) => setPackPrices((ps) => ps.map((p, j) => (j === i ? x : p)))}
                onEnter={save}
              />
            </Field>
          );
        })}
        {price !== undefined && cost !== undefined && (
          <p>
            Profit per {hasPacks ? one : 'item'}: {cur} {moneyText(price - cost)}
            {margin !== undefined && ` (${margin}% margin)`}
          </p>
        )}
        <Field label="Reason (optional)">
          <input className="input" value={reason} onChange={(e) => setReason(e.target.value)} />
        </Field>
        <p className="muted small">Old prices stay on receipts already printed. The change is recorded with your name.</p>
      </div>
    </Modal>
  );
}
