import { useEffect, useRef, useState } from 'react';
import { get, post } from '../api/client';
import { moneyText } from '../lib/money';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { MoneyInput } from '../ui/MoneyInput';
import { toast } from '../ui/toast';

export interface CreditCustomer {
  id: number;
  name: string;
  phone?: string | null;
  balance: number;
  credit_limit: number;
}

const SHOWN = 6;

export function matchCustomers(list: CreditCustomer[], text: string): CreditCustomer[] {
  const t = text.trim().toLowerCase();
  const hits = t
    ? list.filter((c) => c.name.toLowerCase().includes(t) || (c.phone ?? '').toLowerCase().includes(t))
    : list;
  return hits.slice(0, SHOWN);
}

// Choosing (or adding) the customer who buys on credit, and what they pay now.
export function CreditPanel({
  total,
  customer,
  onCustomer,
  payNow,
  onPayNow,
  onEnter,
  takeFocus = true,
}: {
  total: number;
  customer: CreditCustomer | null;
  onCustomer: (c: CreditCustomer | null) => void;
  payNow: number | undefined;
  onPayNow: (v: number | undefined) => void;
  onEnter: () => void;
  // False when the cashier is still moving through the methods with the arrows.
  takeFocus?: boolean;
}) {
  const { cur } = useSession();
  const [list, setList] = useState<CreditCustomer[]>([]);
  const [text, setText] = useState('');
  const [adding, setAdding] = useState(false);
  const [phone, setPhone] = useState('');
  const [busy, setBusy] = useState(false);
  const searchBox = useRef<HTMLInputElement>(null);
  const phoneBox = useRef<HTMLInputElement>(null);
  const payBox = useRef<HTMLInputElement>(null);

  useEffect(() => {
    get<CreditCustomer[]>('/customers')
      .then((l) => setList(Array.isArray(l) ? l : []))
      .catch(() => setList([]));
  }, []);

  const first = useRef(true);
  useEffect(() => {
    const skip = first.current && !takeFocus;
    first.current = false;
    if (skip) return;
    const t = setTimeout(() => (customer ? payBox : searchBox).current?.focus(), 30);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [customer]);

  useEffect(() => {
    if (adding) phoneBox.current?.focus();
  }, [adding]);

  const add = async () => {
    const name = text.trim();
    if (name.length < 2) {
      toast.warn('Type the customer name in the search box first.');
      return;
    }
    if (busy) return;
    setBusy(true);
    try {
      const r = await post<{ id: number }>('/customers', { name: text, phone });
      onCustomer({ id: r.id, name, phone, balance: 0, credit_limit: 0 });
      setAdding(false);
    } catch (e) {
      toast.error(e);
    } finally {
      setBusy(false);
    }
  };

  if (customer) {
    const rest = Math.max(0, total - (payNow ?? 0));
    return (
      <div className="credit">
        <div className="credit-chosen">
          <div>
            <div className="credit-name">{customer.name}</div>
            <div className="muted">
              Owes {cur} {moneyText(customer.balance)} now
              {customer.credit_limit > 0 && `, limit ${cur} ${moneyText(customer.credit_limit)}`}
            </div>
          </div>
          <button type="button" className="btn btn-sm" onClick={() => onCustomer(null)}>
            Change
          </button>
        </div>
        <Field
          label={`Paying now in cash (${cur})`}
          hint={`The rest, ${cur} ${moneyText(rest)}, is added to what ${customer.name} owes.`}
        >
          <MoneyInput ref={payBox} className="input-lg" value={payNow} onChange={onPayNow} onEnter={onEnter} />
        </Field>
      </div>
    );
  }

  const shown = matchCustomers(list, text);
  return (
    <div className="credit">
      <Field label="Who is buying on credit?">
        <input
          ref={searchBox}
          className="input"
          autoComplete="off"
          placeholder="Search name or phone"
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </Field>
      <div className="credit-list">
        {shown.map((c) => (
          <button key={c.id} type="button" className="credit-item" onClick={() => onCustomer(c)}>
            <span className="credit-item-name">{c.name}</span>
            <span className="muted">{c.phone || 'No phone'}</span>
            <span className="credit-owes">
              owes {cur} {moneyText(c.balance)}
            </span>
          </button>
        ))}
        {shown.length === 0 && !adding && <p className="muted">No customer found.</p>}
      </div>
      {adding ? (
        <div className="credit-add">
          <Field label="Phone (optional)">
            <input
              ref={phoneBox}
              className="input"
              autoComplete="off"
              inputMode="tel"
              value={phone}
              onChange={(e) => setPhone(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  void add();
                }
              }}
            />
          </Field>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void add()}>
            Add
          </button>
        </div>
      ) : (
        <button type="button" className="btn btn-sm" onClick={() => setAdding(true)}>
          New customer{text.trim() ? ` “${text.trim()}”` : ''}
        </button>
      )}
    </div>
  );
}
