import { useState } from 'react';
import { post } from '../api/client';
import { useResource } from '../api/resource';
import { whenText } from '../lib/dates';
import { notifyChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { ReceiptPaper } from '../receipt/ReceiptPaper';
import { printSaleReceipt } from '../receipt/print';
import type { Receipt } from '../receipt/types';
import { useSession } from '../session';
import { Drawer } from '../ui/Drawer';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { ErrorBox, FormError, Loading, useBusy } from '../ui/bits';
import { toast } from '../ui/toast';

interface SaleDetail {
  sale: {
    id: number;
    receipt_no: number;
    created_at: string;
    cashier: string;
    status: string;
    total: number;
    paid_cash: number;
    paid_credit: number;
    print_count: number;
    momo_ref: string | null;
    cost_total?: number;
    voided_at: string | null;
    voided_by_name: string | null;
    void_reason: string | null;
  };
  receipt: Receipt;
  items: { id: number; name: string; qty: number; unit_price: number; line_total: number; unit_cost?: number; profit?: number }[];
}

export function printedText(n: number): string {
  if (n <= 0) return 'Not printed';
  if (n === 1) return 'Once';
  return `${n} times`;
}

// A reason counts from three characters, spaces not counted.
export function reasonReady(reason: string): boolean {
  return reason.trim().length >= 3;
}

function VoidDialog({ detail, onClose, onDone }: { detail: SaleDetail; onClose: () => void; onDone: () => void }) {
  const { cur } = useSession();
  const s = detail.sale;
  const [reason, setReason] = useState('');
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();
  const ready = reasonReady(reason) && !busy;
  const submit = () => {
    if (!ready) return;
    void run(async () => {
      try {
        await post(`/sales/${s.id}/void`, { reason });
        toast.ok(`Receipt ${s.receipt_no} cancelled. Items are back in stock.`);
        notifyChanged();
        onDone();
        onClose();
      } catch (e) {
        setError(e);
      }
    });
  };
  let text = 'The sale stays in the records, marked as cancelled. All items go back into stock.';
  if (s.paid_cash > 0) text += ` Give the customer back ${cur} ${moneyText(s.paid_cash)} cash — it will be taken off the expected cash in the drawer.`;
  if (s.paid_credit > 0) text += ` ${cur} ${moneyText(s.paid_credit)} is removed from what the customer owes.`;
  return (
    <Modal
      title={`Cancel receipt ${s.receipt_no}?`}
      onClose={onClose}
      onSubmit={submit}
      footer={
        <>
          <CancelButton>Keep the sale</CancelButton>
          <button type="button" className="btn btn-danger-solid" disabled={!ready} onClick={submit}>
            Cancel sale
          </button>
        </>
      }
    >
      <div className="stack">
        <FormError error={error} />
        <p>{text}</p>
        <Field label="Reason (required)">
          <input
            className="input"
            placeholder="e.g. Customer returned the items"
            value={reason}
            autoFocus
            data-autofocus
            onChange={(e) => setReason(e.target.value)}
          />
        </Field>
      </div>
    </Modal>
  );
}

export function ReceiptDrawer({ id, onClose, onChanged }: { id: number; onClose: () => void; onChanged: () => void }) {
  const { isAdmin, settings } = useSession();
  const res = useResource<SaleDetail>(`/sales/${id}`);
  const [voiding, setVoiding] = useState(false);
  const [printing, runPrint] = useBusy();
  const d = res.data;
  const s = d?.sale;
  const voided = s?.status === 'voided';

  const print = () =>
    void runPrint(async () => {
      if (!d) return;
      try {
        await printSaleReceipt(settings, d.sale.id, { ...d.receipt, print_count: d.sale.print_count });
        toast.ok('Receipt printed.');
        void res.reload();
      } catch (e) {
        toast.error(e);
      }
    });

  const costTotal = s?.cost_total ?? 0;
  return (
    <Drawer
      title={s ? `Receipt ${s.receipt_no}` : 'Receipt'}
      onClose={onClose}
      className="drawer-wide"
      actions={
        s && (
          <>
            <button type="button" className="btn btn-sm" disabled={printing} onClick={print}>
              {s.print_count > 0 ? 'Print copy' : 'Print'}
            </button>
            {isAdmin && s.status === 'completed' && (
              <button type="button" className="btn btn-sm btn-danger" onClick={() => setVoiding(true)}>
                Cancel sale
              </button>
            )}
          </>
        )
      }
    >
      <ErrorBox error={res.error} />
      {!d || !s ? (
        res.loading && <Loading />
      ) : (
        <div className="receipt-layout">
          <ReceiptPaper receipt={d.receipt} stamp={voided ? 'CANCELLED' : undefined} copy={s.print_count > 0} />
          <div className="stack">
            {voided && (
              <div className="red-box">
                Cancelled by {s.voided_by_name} ({whenText(s.voided_at)}). Reason: {s.void_reason}. The items went back into stock.
              </div>
            )}
            <div className="panel panel-pad">
              <dl className="facts">
                <dt>Sold by</dt>
                <dd>{s.cashier}</dd>
                <dt>Time</dt>
                <dd>{whenText(s.created_at)}</dd>
                <dt>Printed</dt>
                <dd>{printedText(s.print_count)}</dd>
                {s.momo_ref && (
                  <>
                    <dt>MoMo ID</dt>
                    <dd>{s.momo_ref}</dd>
                  </>
                )}
              </dl>
            </div>
            {isAdmin && (
              <div className="panel table-wrap">
                <table className="table">
                  <thead>
                    <tr>
                      <th>Item</th>
                      <th className="num">Qty</th>
                      <th className="num">Price</th>
                      <th className="num">Cost</th>
                      <th className="num">Profit</th>
                    </tr>
                  </thead>
                  <tbody>
                    {d.items.map((i) => (
                      <tr key={i.id}>
                        <td className="name-wrap">{i.name}</td>
                        <td className="num">{i.qty}</td>
                        <td className="num">{moneyText(i.unit_price)}</td>
                        <td className="num">{moneyText(i.qty * (i.unit_cost ?? 0))}</td>
                        <td className="num">{moneyText(i.profit ?? 0)}</td>
                      </tr>
                    ))}
                  </tbody>
                  <tfoot>
                    <tr className="lines-foot">
                      <td colSpan={3}>Profit on this sale</td>
                      <td className="num">{moneyText(costTotal)}</td>
                      <td className="num">{moneyText(s.total - costTotal)}</td>
                    </tr>
                  </tfoot>
                </table>
              </div>
            )}
          </div>
        </div>
      )}
      {voiding && d && (
        <VoidDialog
          detail={d}
          onClose={() => setVoiding(false)}
          onDone={() => {
            void res.reload();
            onChanged();
          }}
        />
      )}
    </Drawer>
  );
}
