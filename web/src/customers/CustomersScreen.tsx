import { useEffect, useState } from 'react';
import { post, put, queryString } from '../api/client';
import { exportRows } from '../api/export';
import { useResource } from '../api/resource';
import { whenText } from '../lib/dates';
import { notifyChanged, onChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { Chip, PanelHead, useMoneyWords } from '../office/bits';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { Drawer } from '../ui/Drawer';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { MoneyInput } from '../ui/MoneyInput';
import { EmptyState, ErrorBox, FormError, Loading, Money, PageHead, useBusy } from '../ui/bits';
import { CheckOption, SearchBox, Segmented } from '../ui/controls';
import { toast } from '../ui/toast';
import { rowLink } from '../ui/rows';

export interface Customer {
  id: number;
  name: string;
  phone?: string | null;
  note?: string | null;
  balance: number;
  credit_limit: number;
  active: boolean | number;
  last_purchase?: string | null;
  last_payment?: string | null;
}

interface LedgerEntry {
  kind: 'sale' | 'payment';
  ref_id: number;
  at: string;
  receipt_no?: number | null;
  amount: number;
  status?: string;
  by_name?: string | null;
  method?: string | null;
  note?: string | null;
}

const METHOD_WORDS: Record<string, string> = { cash: 'Cash', momo: 'MoMo', card: 'Card' };
export const methodWord = (m: string | null | undefined) => (m === 'momo' ? 'MoMo' : (m ?? ''));

// The sum of what the listed customers owe.
export function totalOwed(rows: Pick<Customer, 'balance'>[]): number {
  return rows.reduce((s, c) => s + (c.balance > 0 ? c.balance : 0), 0);
}

export function CustomersScreen({ arg }: { arg?: string }) {
  const { cur } = useSession();
  const [q, setQ] = useState('');
  const [who, setWho] = useState<'all' | 'owing'>('all');
  const list = useResource<Customer[]>(`/customers${queryString({ q: q.trim(), owing: who === 'owing' ? 1 : null })}`);
  const [adding, setAdding] = useState(false);
  const reload = list.reload;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const rows = list.data ?? [];
  const id = arg && /^\d+$/.test(arg) ? Number(arg) : null;

  const doExport = () =>
    exportRows(
      'customers',
      ['Name', 'Phone', 'Owes', 'Credit limit', 'Last purchase', 'Last payment'],
      rows.map((c) => [c.name, c.phone, moneyText(c.balance), moneyText(c.credit_limit), c.last_purchase, c.last_payment]),
    );

  return (
    <div className="page">
      <PageHead
        title="Customers"
        subtitle={`People who buy on credit. Total owed: ${cur} ${moneyText(totalOwed(rows))}`}
        actions={
          <>
            <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void doExport()}>
              Export
            </button>
            <button type="button" className="btn btn-primary" onClick={() => setAdding(true)}>
              Add customer
            </button>
          </>
        }
      />
      <div className="filter-bar">
        <SearchBox value={q} onChange={setQ} placeholder="Name or phone" className="search-wide" />
        <Segmented
          label="Show"
          value={who}
          onChange={setWho}
          options={[
            { value: 'all', label: 'Everyone' },
            { value: 'owing', label: 'Owing money' },
          ]}
        />
      </div>
      <div className="panel">
        <ErrorBox error={list.error} />
        {/* "No customers yet" only after a real, empty answer: not when the program could not be reached */}
        {!list.data ? (
          list.error ? null : <Loading />
        ) : rows.length === 0 ? (
          <EmptyState icon="people" title="No customers yet" text="Customers are added when you sell on credit, or here." />
        ) : (
          <div className="table-wrap">
            <table className="table">
              <thead>
                <tr>
                  <th>Name</th>
                  <th>Phone</th>
                  <th>Last bought</th>
                  <th>Last paid</th>
                  <th className="num">Credit limit</th>
                  <th className="num">Owes</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((c) => (
                  <tr key={c.id} {...rowLink(() => navigate(`/customers/${c.id}`))}>
                    <td>
                      {c.name}
                      {c.note && <span className="cell-sub">{c.note}</span>}
                    </td>
                    <td>{c.phone || '—'}</td>
                    <td>{whenText(c.last_purchase)}</td>
                    <td>{whenText(c.last_payment)}</td>
                    <td className="num">{c.credit_limit === 0 ? 'No limit' : <Money value={c.credit_limit} />}</td>
                    <td className={`num${c.balance > 0 ? ' tone-red' : ''}`}>
                      <Money value={c.balance} />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </div>
      {adding && (
        <CustomerForm
          onClose={() => setAdding(false)}
          onSaved={() => {
            setAdding(false);
            void reload();
          }}
        />
      )}
      {id !== null && <CustomerDrawer id={id} onListChanged={() => void reload()} />}
    </div>
  );
}

function CustomerForm({ customer, onClose, onSaved }: { customer?: Customer; onClose: () => void; onSaved: () => void }) {
  const { isAdmin } = useSession();
  const [name, setName] = useState(customer?.name ?? '');
  const [phone, setPhone] = useState(customer?.phone ?? '');
  const [note, setNote] = useState(customer?.note ?? '');
  const [limit, setLimit] = useState<number | undefined>(customer ? customer.credit_limit : undefined);
  const [active, setActive] = useState(customer ? !!customer.active : true);
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();

  const save = () =>
    run(async () => {
      if (busy) return;
      setError(null);
      const body = { name, phone, note, credit_limit: limit ?? 0, active: customer ? active : true };
      try {
        if (customer) await put(`/customers/${customer.id}`, body);
        else await post('/customers', body);
        // the name as the program keeps it: runs of spaces made one, ends trimmed
        const shown = name.trim().replace(/\s+/g, ' ');
        toast.ok(customer ? `${shown} saved.` : `${shown} added.`);
        onSaved();
      } catch (e) {
        setError(e);
      }
    });

  return (
    <Modal
      title={customer ? `Edit ${customer.name}` : 'Add a customer'}
      onClose={onClose}
      onSubmit={() => void save()}
      footer={
        <>
          <CancelButton />
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void save()}>
            {customer ? 'Save' : 'Add customer'}
          </button>
        </>
      }
    >
      <div className="stack">
        <Field label="Name">
          <input className="input" value={name} onChange={(e) => setName(e.target.value)} autoFocus data-autofocus />
        </Field>
        <Field label="Phone">
          <input className="input" inputMode="tel" value={phone} onChange={(e) => setPhone(e.target.value)} />
        </Field>
        <Field label="Note">
          <input className="input" placeholder="e.g. Teacher at the JHS" value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        {isAdmin && (
          <Field label="Credit limit" hint="The most this customer may owe. 0 means no limit.">
            <MoneyInput value={limit} onChange={setLimit} />
          </Field>
        )}
        {isAdmin && customer && (
          <CheckOption
            checked={active}
            onChange={setActive}
            title="Active"
            description="Turn off to remove this customer from lists. Only possible when they owe nothing."
          />
        )}
        <FormError error={error} />
      </div>
    </Modal>
  );
}

function CustomerDrawer({ id, onListChanged }: { id: number; onListChanged: () => void }) {
  const { isAdmin, cur } = useSession();
  const r = useResource<{ customer: Customer; ledger: LedgerEntry[] }>(`/customers/${id}`);
  const [editing, setEditing] = useState(false);
  const [paying, setPaying] = useState(false);
  const c = r.data?.customer;
  const close = () => navigate('/customers');
  return (
    <Drawer
      title={c?.name ?? 'Customer'}
      onClose={close}
      actions={
        c && (
          <>
            {isAdmin && (
              <button type="button" className="btn btn-sm" onClick={() => setEditing(true)}>
                Edit
              </button>
            )}
            <button type="button" className="btn btn-sm btn-primary" disabled={c.balance <= 0} onClick={() => setPaying(true)}>
              Record payment
            </button>
          </>
        )
      }
    >
      <ErrorBox error={r.error} />
      {!c ? (
        !r.error && <Loading />
      ) : (
        <div className="stack">
          <div className="grid-2">
            <div className="tile">
              <div className="tile-label">Owes now</div>
              <div className={`tile-value${c.balance > 0 ? ' tone-red' : ''}`}>
                <Money value={c.balance} />
              </div>
            </div>
            <div className="tile">
              <div className="tile-label">Phone</div>
              <div className="tile-value tile-value-sm">{c.phone || '—'}</div>
              <div className="tile-sub">{c.credit_limit > 0 ? `Limit ${cur} ${moneyText(c.credit_limit)}` : 'No credit limit'}</div>
            </div>
          </div>
          <div>
            <PanelHead title="Credit and payments" />
            {(r.data?.ledger ?? []).length === 0 ? (
              <p className="muted">Nothing yet</p>
            ) : (
              <table className="table">
                <thead>
                  <tr>
                    <th>When</th>
                    <th>What</th>
                    <th>By</th>
                    <th className="num">Took on credit</th>
                    <th className="num">Paid</th>
                  </tr>
                </thead>
                <tbody>
                  {r.data!.ledger.map((e) => {
                    const voided = e.kind === 'sale' && e.status === 'voided';
                    return (
                      <tr key={`${e.kind}-${e.ref_id}`} className={voided ? 'struck' : undefined}>
                        <td>{whenText(e.at)}</td>
                        <td>
                          {e.kind === 'sale' ? (
                            <a href={`#/sales/${e.ref_id}`}>Receipt {e.receipt_no}</a>
                          ) : (
                            `Payment by ${methodWord(e.method)}`
                          )}
                          {voided && (
                            <>
                              {' '}
                              <Chip tone="red">Cancelled</Chip>
                            </>
                          )}
                          {e.note && <span className="cell-sub">{e.note}</span>}
                        </td>
                        <td>{e.by_name ?? '—'}</td>
                        <td className="num">{e.kind === 'sale' ? moneyText(e.amount) : ''}</td>
                        <td className="num tone-green">{e.kind === 'payment' ? moneyText(e.amount) : ''}</td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )}
          </div>
        </div>
      )}
      {editing && c && (
        <CustomerForm
          customer={c}
          onClose={() => setEditing(false)}
          onSaved={() => {
            setEditing(false);
            void r.reload();
            onListChanged();
          }}
        />
      )}
      {paying && c && (
        <PaymentDialog
          customer={c}
          onClose={() => setPaying(false)}
          onPaid={() => {
            setPaying(false);
            void r.reload();
            onListChanged();
          }}
        />
      )}
    </Drawer>
  );
}

function PaymentDialog({ customer, onClose, onPaid }: { customer: Customer; onClose: () => void; onPaid: () => void }) {
  const { cur } = useSession();
  const m = useMoneyWords();
  const [amount, setAmount] = useState<number | undefined>(customer.balance);
  const [method, setMethod] = useState<'cash' | 'momo' | 'card'>('cash');
  const [note, setNote] = useState('');
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();
  const tooMuch = amount !== undefined && amount > customer.balance;
  const valid = amount !== undefined && amount > 0 && !tooMuch;

  const save = () =>
    run(async () => {
      if (!valid || busy) return;
      setError(null);
      try {
        const a = await post<{ balance: number }>(`/customers/${customer.id}/payments`, { amount, method, note });
        toast.ok(`Payment recorded. ${customer.name} now owes ${m(a.balance)}.`);
        onPaid();
        notifyChanged();
      } catch (e) {
        setError(e);
      }
    });

  return (
    <Modal
      title={`Payment from ${customer.name}`}
      onClose={onClose}
      onSubmit={() => void save()}
      footer={
        <>
          <CancelButton />
          <button type="button" className="btn btn-primary" disabled={!valid || busy} onClick={() => void save()}>
            Record payment
          </button>
        </>
      }
    >
      <div className="stack">
        <p>Owes {m(customer.balance)}.</p>
        <Field
          label={`Amount paid (${cur})`}
          hint={
            tooMuch && (
              <span className="tone-red" role="alert">
                That is more than {customer.name} owes. The most you can record is {m(customer.balance)}.
              </span>
            )
          }
        >
          <MoneyInput className="input-lg" value={amount} onChange={setAmount} onEnter={() => void save()} autoFocus data-autofocus />
        </Field>
        <Segmented
          label="Paid by"
          value={method}
          onChange={setMethod}
          options={Object.entries(METHOD_WORDS).map(([value, label]) => ({ value: value as 'cash' | 'momo' | 'card', label }))}
        />
        {method === 'cash' && <p className="muted">Cash payments are added to the expected cash in your drawer.</p>}
        <Field label="Note (optional)">
          <input className="input" value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <FormError error={error} />
      </div>
    </Modal>
  );
}
