import { useCallback, useEffect, useRef, useState } from 'react';
import { post } from '../api/client';
import { moneyText } from '../lib/money';
import { draftReceipt } from '../receipt/build';
import { printSaleReceipt } from '../receipt/print';
import { ReceiptPaper } from '../receipt/ReceiptPaper';
import type { Receipt } from '../receipt/types';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { Modal } from '../ui/Modal';
import { MoneyInput } from '../ui/MoneyInput';
import { ErrorBox, FormError, Kbd } from '../ui/bits';
import { Segmented } from '../ui/controls';
import { Icon, type IconName } from '../ui/icons';
import { toast } from '../ui/toast';
import { SPOT_LAYER, ToastSpot } from '../ui/toastSpot';
import { subtotalOf, type Bill } from './bill';
import { CreditPanel, type CreditCustomer } from './CreditPanel';
import {
  canComplete,
  isPriceChange,
  newClientRef,
  PAY_METHODS,
  payFigures,
  quickCashAmounts,
  quickCashLabel,
  saleRequest,
  type PayInput,
  type PayMethod,
  type StockAlert,
} from './payment';

export interface SaleAnswer {
  sale_id: number;
  receipt: Receipt;
  duplicate?: boolean;
  stock_alerts: StockAlert[] | null;
}

const METHOD_ICONS: Record<PayMethod, IconName> = {
  cash: 'cash',
  momo: 'phone',
  mixed: 'wallet',
  card: 'card',
  credit: 'book',
};

type PrintState = { kind: 'idle' } | { kind: 'printing' } | { kind: 'done' } | { kind: 'failed'; error: unknown };

interface Saved {
  saleId: number;
  receipt: Receipt;
}

export function PaymentDialog({
  bill,
  onClose,
  onSaved,
  onPricesChanged,
  onFocusBack,
}: {
  bill: Bill;
  onClose: () => void;
  onFocusBack: () => void;
  onSaved: (answer: SaleAnswer) => Promise<void>;
  onPricesChanged: () => Promise<void>;
}) {
  const { settings, user, cur } = useSession();
  // Made once: every attempt from this dialog is the same sale to the program.
  const [clientRef] = useState(newClientRef);
  const [method, setMethod] = useState<PayMethod>('cash');
  const [cashTyped, setCashTyped] = useState<number | undefined>(undefined);
  const [momoTyped, setMomoTyped] = useState<number | undefined>(undefined);
  const [payNowTyped, setPayNowTyped] = useState<number | undefined>(undefined);
  const [momoRef, setMomoRef] = useState('');
  const [typedName, setTypedName] = useState('');
  const [nameOpen, setNameOpen] = useState(false);
  const [customer, setCustomer] = useState<CreditCustomer | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState<Saved | null>(null);
  const [print, setPrint] = useState<PrintState>({ kind: 'idle' });
  const printedOnce = useRef(false);
  const methodByKey = useRef(false);

  const cashBox = useRef<HTMLInputElement>(null);
  const momoBox = useRef<HTMLInputElement>(null);
  const momoRefBox = useRef<HTMLInputElement>(null);
  const nextBtn = useRef<HTMLButtonElement>(null);

  const total = subtotalOf(bill.lines) - bill.discount;
  const input: PayInput = { method, total, cashTyped, momoTyped, payNowTyped, typedName, customer };
  const f = payFigures(input);
  const ready = !saved && canComplete(input, f);
  const autoPrint = settings.auto_print === '1';

  const chooseMethod = (m: PayMethod, byKey?: boolean) => {
    setMethod(m);
    setError(null);
    methodByKey.current = !!byKey;
    // Arrowing through the methods keeps the focus on them; Tab goes on to the boxes.
    if (byKey) return;
    const target = m === 'cash' ? cashBox : m === 'mixed' ? momoBox : m === 'momo' ? momoRefBox : null;
    if (target) setTimeout(() => target.current?.focus(), 30);
  };

  const printReceipt = useCallback(
    async (s: Saved) => {
      setPrint({ kind: 'printing' });
      try {
        await printSaleReceipt(settings, s.saleId, { ...s.receipt, print_count: printedOnce.current ? 1 : 0 });
        printedOnce.current = true;
        setPrint({ kind: 'done' });
      } catch (e) {
        setPrint({ kind: 'failed', error: e });
        toast.error(e);
      }
      // The print dialog's frame took the focus: give it back, to "Next
      // customer" while this dialog is open, else to the search box.
      const lost = !document.activeElement || document.activeElement === document.body;
      if (nextBtn.current) nextBtn.current.focus();
      else if (lost) onFocusBack();
    },
    [settings, onFocusBack],
  );

  const complete = async () => {
    if (!ready || saving) return;
    setError(null);
    setSaving(true);
    let answer: SaleAnswer;
    try {
      answer = await post<SaleAnswer>(
        '/sales',
        saleRequest(clientRef, bill.lines, bill.discount, total, input, f, momoRef),
      );
    } catch (e) {
      if (isPriceChange(e)) await onPricesChanged();
      setError(e);
      setSaving(false);
      return;
    }
    const s = { saleId: answer.sale_id, receipt: answer.receipt };
    setSaved(s);
    setSaving(false);
    void onSaved(answer);
    if (autoPrint) void printReceipt(s);
  };

  // F9 completes from anywhere in the dialog; the till's own keys are off
  // while it is open.
  const completeRef = useRef(complete);
  completeRef.current = complete;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'F9') return;
      e.preventDefault();
      void completeRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Once saved, the dialog owns the keys: "Next customer" has the focus, and
  // an Enter that finds no control (the print frame just let the focus go) is
  // still the next customer.
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useEffect(() => {
    if (!saved) return;
    nextBtn.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Enter' || e.defaultPrevented) return;
      const t = e.target as HTMLElement | null;
      if (t && t !== document.body && !t.classList.contains('modal')) return;
      e.preventDefault();
      closeRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [saved]);

  const draft = draftReceipt({
    settings,
    servedBy: user.full_name,
    lines: bill.lines.map((l) => ({ name: l.name, qty: l.qty, unit_price: l.price })),
    discount: bill.discount,
    cashGiven: f.cashGiven,
    momo: f.momo,
    card: f.card,
    credit: f.credit,
    momoRef: method === 'momo' || method === 'mixed' ? momoRef.trim() : '',
    customer: f.customerName.trim(),
  });

  const enterCompletes = () => void complete();
  const showCash = method === 'cash' || method === 'mixed';
  const due = Math.max(0, f.cashDue);
  const short = cashTyped !== undefined && f.cashGiven < f.cashDue;

  return (
    <Modal
      size="xwide"
      title={saved ? undefined : 'Take payment'}
      onClose={saving ? undefined : onClose}
      escapeCloses={!saving}
      // Esc is the cashier's way back to the bill: the bill itself is kept.
      guard={false}
      className="pay"
      toasts={false}
    >
      <div
        className="pay-grid"
        onKeyDown={(e) => {
          // Enter on a method button completes, as the main button says.
          if (e.key === 'Enter' && (e.target as HTMLElement).getAttribute('role') === 'radio') {
            e.preventDefault();
            void complete();
          }
        }}
      >
        <div className="pay-receipt-col">
          <div className="pay-receipt">
            {saved ? (
              <ReceiptPaper receipt={saved.receipt} stamp="PAID" printing={print.kind === 'printing'} copy={false} />
            ) : (
              <ReceiptPaper receipt={draft} pending />
            )}
          </div>
          {/* Notices lie over the foot of the preview, never over the payment. */}
          <ToastSpot level={SPOT_LAYER} className="pay-toasts" />
        </div>

        {saved ? (
          <div className="pay-panel">
            <div className="saved-banner" role="status">
              <Icon name="tick" size={22} /> Sale saved — receipt {saved.receipt.receipt_no}
            </div>
            {saved.receipt.change > 0 && (
              <div className="change-box change-give">
                <span>Give change</span>
                <span className="change-value">
                  <span className="money-sign">{cur}</span> {moneyText(saved.receipt.change)}
                </span>
              </div>
            )}
            {print.kind === 'printing' && <p className="muted">Printing the receipt…</p>}
            {print.kind === 'done' && <p className="print-ok">Receipt printed.</p>}
            {print.kind === 'failed' && <ErrorBox error={print.error} />}
            <div className="pay-buttons">
              <button ref={nextBtn} type="button" className="btn btn-primary btn-xl btn-block" onClick={onClose}>
                Next customer <Kbd>Enter</Kbd>
              </button>
              <button
                type="button"
                className="btn btn-block"
                disabled={print.kind === 'printing'}
                onClick={() => void printReceipt(saved)}
              >
                <Icon name="printer" size={18} /> {print.kind === 'done' ? 'Print again' : 'Print receipt'}
              </button>
            </div>
          </div>
        ) : (
          <div className="pay-panel">
            <div className="pay-total">
              <span className="muted">Total</span>
              <span className="pay-total-value" data-testid="pay-total">
                <span className="money-sign">{cur}</span> {moneyText(total)}
              </span>
            </div>
            <Segmented
              label="How the customer pays"
              className="pay-methods"
              value={method}
              onChange={chooseMethod}
              options={PAY_METHODS.map((m) => ({
                value: m.value,
                label: (
                  <>
                    <Icon name={METHOD_ICONS[m.value]} size={18} /> {m.label}
                  </>
                ),
              }))}
            />

            {(method === 'momo' || method === 'mixed') && (
              // Side by side for a mix: the dialog must fit a short window.
              <div className={method === 'mixed' ? 'pay-pair' : undefined}>
                {method === 'mixed' && (
                  <Field label={`Paid by MoMo (${cur})`}>
                    <MoneyInput
                      ref={momoBox}
                      className="input-lg"
                      value={momoTyped}
                      onChange={setMomoTyped}
                      onEnter={() => cashBox.current?.focus()}
                    />
                  </Field>
                )}
                <Field label="MoMo transaction ID (optional)" hint="Helps you match the MoMo statement later">
                  <input
                    ref={momoRefBox}
                    className={method === 'mixed' ? 'input input-lg' : 'input'}
                    autoComplete="off"
                    value={momoRef}
                    onChange={(e) => setMomoRef(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key !== 'Enter') return;
                      e.preventDefault();
                      if (method === 'momo') void complete();
                      else cashBox.current?.focus();
                    }}
                  />
                </Field>
              </div>
            )}
            {showCash && (
              <>
                <Field
                  label={
                    method === 'cash'
                      ? `Cash given by customer (${cur})`
                      : `Cash given for the remaining ${cur} ${moneyText(due)}`
                  }
                >
                  <MoneyInput
                    ref={cashBox}
                    className="input-xl"
                    value={cashTyped}
                    onChange={setCashTyped}
                    onEnter={enterCompletes}
                    placeholder={moneyText(due)}
                    data-autofocus={method === 'cash' || undefined}
                  />
                </Field>
                {f.cashDue > 0 && (
                  <div className="quick-cash">
                    {quickCashAmounts(f.cashDue).map((a, i) => (
                      <button
                        key={a}
                        type="button"
                        className="btn btn-sm"
                        onClick={() => {
                          setCashTyped(a);
                          cashBox.current?.focus();
                        }}
                      >
                        {quickCashLabel(a, i === 0)}
                      </button>
                    ))}
                  </div>
                )}
                {short ? (
                  <div className="change-box change-short">
                    <span>Still to pay</span>
                    <span className="change-value">
                      <span className="money-sign">{cur}</span> {moneyText(f.cashDue - f.cashGiven)}
                    </span>
                  </div>
                ) : (
                  <div className={cashTyped === undefined ? 'change-box' : 'change-box change-give'}>
                    <span>Change to give</span>
                    <span className="change-value">
                      <span className="money-sign">{cur}</span> {moneyText(cashTyped === undefined ? 0 : f.change)}
                    </span>
                  </div>
                )}
              </>
            )}
            {method === 'card' && (
              <p className="pay-note">
                Charge {cur} {moneyText(total)} on the card machine, then press Complete.
              </p>
            )}
            {method === 'momo' && (
              <p className="pay-note">
                Confirm that {cur} {moneyText(total)} has arrived on the shop's MoMo before you complete the sale.
              </p>
            )}
            {method === 'credit' && (
              <CreditPanel
                total={total}
                customer={customer}
                onCustomer={setCustomer}
                payNow={payNowTyped}
                onPayNow={setPayNowTyped}
                onEnter={enterCompletes}
                takeFocus={!methodByKey.current}
              />
            )}
            {method !== 'credit' &&
              (nameOpen ? (
                <Field label="Customer name on receipt">
                  <input
                    className="input"
                    autoComplete="off"
                    autoFocus
                    value={typedName}
                    onChange={(e) => setTypedName(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') {
                        e.preventDefault();
                        void complete();
                      }
                    }}
                  />
                </Field>
              ) : (
                <button type="button" className="btn btn-ghost btn-sm pay-name-btn" onClick={() => setNameOpen(true)}>
                  Put the customer's name on the receipt
                </button>
              ))}
            <FormError error={error} focus={false} />
            <div className="pay-buttons">
              <button
                type="button"
                className="btn btn-primary btn-xl btn-block"
                disabled={!ready || saving}
                onClick={() => void complete()}
              >
                {saving ? 'Saving…' : autoPrint ? 'Complete sale and print' : 'Complete sale'} <Kbd>Enter</Kbd>
              </button>
              <button type="button" className="btn btn-block" disabled={saving} onClick={onClose}>
                Back to the bill <Kbd>Esc</Kbd>
              </button>
            </div>
          </div>
        )}
      </div>
    </Modal>
  );
}
