import { useEffect, useRef, useState } from 'react';
import { del } from '../api/client';
import { useResource } from '../api/resource';
import { whenText } from '../lib/dates';
import { moneyText } from '../lib/money';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { Modal } from '../ui/Modal';
import { MoneyInput } from '../ui/MoneyInput';
import { ErrorBox, Kbd, Loading, Money } from '../ui/bits';
import { Segmented } from '../ui/controls';
import { toast } from '../ui/toast';
import { itemCount, parseBill, percentDiscount, subtotalOf } from './bill';

export function DiscountDialog({
  subtotal,
  discount,
  onApply,
  onClose,
}: {
  subtotal: number;
  discount: number;
  onApply: (d: number) => void;
  onClose: () => void;
}) {
  const { cur } = useSession();
  const [mode, setMode] = useState<'amount' | 'percent'>('amount');
  const [amount, setAmount] = useState<number | undefined>(discount > 0 ? discount : undefined);
  const [percent, setPercent] = useState('');
  const value = mode === 'amount' ? amount : percentDiscount(subtotal, percent);
  const valid = value !== undefined && value >= 0 && value <= subtotal;
  const apply = () => {
    if (valid) onApply(value);
  };
  return (
    <Modal
      title="Discount on this bill"
      onClose={onClose}
      guard={false}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn-primary" disabled={!valid} onClick={apply}>
            Apply discount
          </button>
        </>
      }
    >
      <div className="stack">
        <Segmented
          label="Discount as"
          value={mode}
          onChange={setMode}
          options={[
            { value: 'amount', label: `Amount (${cur})` },
            { value: 'percent', label: 'Percent (%)' },
          ]}
        />
        {mode === 'amount' ? (
          <Field label={`Discount (${cur})`}>
            <MoneyInput className="input-lg" value={amount} onChange={setAmount} onEnter={apply} data-autofocus />
          </Field>
        ) : (
          <Field label="Discount (%)">
            <input
              className="input input-lg input-money"
              inputMode="decimal"
              autoComplete="off"
              autoFocus
              value={percent}
              onChange={(e) => setPercent(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  apply();
                }
              }}
            />
          </Field>
        )}
        <div className="discount-sum">
          Bill {cur} {moneyText(subtotal)} − discount {cur} {moneyText(value ?? 0)} = {cur}{' '}
          {moneyText(subtotal - (value ?? 0))}
        </div>
        {value !== undefined && value > subtotal && <ErrorBox error="The discount cannot be more than the bill." />}
        <p className="muted">Discounts are recorded with your name.</p>
      </div>
    </Modal>
  );
}

export function HoldDialog({ onHold, onClose }: { onHold: (label: string) => Promise<void>; onClose: () => void }) {
  const [label, setLabel] = useState('');
  const [busy, setBusy] = useState(false);
  const hold = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await onHold(label);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal
      title="Hold this bill"
      onClose={onClose}
      guard={false}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void hold()}>
            Hold bill
          </button>
        </>
      }
    >
      <Field label="Who is it for? (optional)" hint="For example: lady in red, or Kwame">
        <input
          className="input"
          autoComplete="off"
          data-autofocus
          value={label}
          onChange={(e) => setLabel(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void hold();
            }
          }}
        />
      </Field>
    </Modal>
  );
}

export interface HeldBill {
  id: number;
  created_at: string;
  label: string | null;
  payload: string;
  user_id: number;
  cashier: string;
}

export function HeldBillsDialog({
  onBringBack,
  onClose,
}: {
  onBringBack: (h: HeldBill) => Promise<void>;
  onClose: () => void;
}) {
  const { isAdmin } = useSession();
  const held = useResource<HeldBill[]>('/held');
  const box = useRef<HTMLDivElement>(null);
  const loaded = held.data !== undefined;
  // The list arrives after the dialog opened: put the focus on its first bill.
  useEffect(() => {
    if (loaded) box.current?.querySelector<HTMLElement>('.held-actions .btn-primary')?.focus();
  }, [loaded]);
  const discard = async (h: HeldBill) => {
    try {
      await del(`/held/${h.id}`);
    } catch (e) {
      toast.error(e);
    }
    await held.reload();
  };
  let body;
  if (held.data === undefined) body = held.error ? <ErrorBox error={held.error} /> : <Loading />;
  else if (held.data.length === 0) body = <p className="muted">No bills on hold.</p>;
  else
    body = (
      <div className="table-wrap" ref={box}>
        <table className="table">
          <thead>
            <tr>
              <th>For</th>
              <th>Held at</th>
              {isAdmin && <th>By</th>}
              <th className="num">Items</th>
              <th className="num">Total</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {held.data.map((h) => {
              const b = parseBill(h.payload);
              return (
                <tr key={h.id}>
                  <td>{h.label || 'Customer'}</td>
                  <td>{whenText(h.created_at)}</td>
                  {isAdmin && <td>{h.cashier}</td>}
                  <td className="num">{itemCount(b.lines)}</td>
                  <td className="num">
                    <Money value={subtotalOf(b.lines) - b.discount} />
                  </td>
                  <td className="held-actions">
                    <button
                      type="button"
                      className="btn btn-primary btn-sm"
                      onClick={() => void onBringBack(h)}
                    >
                      Bring back
                    </button>
                    <button type="button" className="btn btn-danger btn-sm" onClick={() => void discard(h)}>
                      Discard
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    );
  return (
    <Modal title="Held bills" size="wide" onClose={onClose}>
      {body}
      <p className="muted held-hint">
        <Kbd>Esc</Kbd> back to the bill
      </p>
    </Modal>
  );
}
