import { useEffect, useRef, useState } from 'react';
import { del, post, queryString } from '../api/client';
import { exportRows } from '../api/export';
import { useResource } from '../api/resource';
import { HorizontalBars } from '../charts/BarChart';
import { dayKey, shortDateText, whenText } from '../lib/dates';
import { notifyChanged, onChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import type { Period } from '../lib/periods';
import { PanelHead, useMoneyWords } from '../office/bits';
import { useSession } from '../session';
import { askConfirm } from '../ui/ConfirmDialog';
import { Field } from '../ui/Field';
import { MoneyInput } from '../ui/MoneyInput';
import { PeriodPicker } from '../ui/PeriodPicker';
import { EmptyState, ErrorBox, FormError, Loading, Money, PageHead, useBusy } from '../ui/bits';
import { Icon } from '../ui/icons';
import { DateInput } from '../ui/DateInput';
import { toast } from '../ui/toast';
import { byCategory } from './expenses';

export interface Expense {
  id: number;
  spent_on: string;
  category: string;
  description?: string | null;
  amount: number;
  method: string;
  created_at: string;
  by_name?: string | null;
}

const METHOD_WORDS: Record<string, string> = { drawer: 'Cash from drawer', momo: 'MoMo', other: 'Other money' };

function monthToDate(): Period {
  const now = new Date();
  return { from: dayKey(new Date(now.getFullYear(), now.getMonth(), 1)), to: dayKey(now) };
}

export function ExpensesScreen() {
  const { isAdmin } = useSession();
  const m = useMoneyWords();
  const [period, setPeriod] = useState<Period>(monthToDate);
  const today = dayKey(new Date());
  const range = isAdmin ? period : { from: today, to: today };
  const list = useResource<{ expenses: Expense[]; categories: string[] }>(`/expenses${queryString({ from: range.from, to: range.to })}`);
  const reload = list.reload;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const rows = list.data?.expenses ?? [];
  const total = rows.reduce((s, e) => s + e.amount, 0);
  const groups = byCategory(rows);
  const table = useRef<HTMLTableSectionElement>(null);
  const page = useRef<HTMLDivElement>(null);
  // After a delete the focus goes to the next row's delete button (or the
  // form when the list is empty), not to nowhere with the row that went.
  const deleted = useRef<{ id: number; at: number } | null>(null);
  useEffect(() => {
    const d = deleted.current;
    if (!d || rows.some((e) => e.id === d.id)) return;
    deleted.current = null;
    const buttons = table.current?.querySelectorAll<HTMLButtonElement>('.row-delete') ?? [];
    const target = buttons[Math.min(d.at, buttons.length - 1)] ?? page.current?.querySelector<HTMLElement>('.expense-form select, .expense-form input');
    target?.focus();
  }, [rows]);

  const remove = async (e: Expense) => {
    const yes = await askConfirm({
      title: 'Delete this expense?',
      body: `${e.category}: ${m(e.amount)}. It is kept in the activity log.`,
      yesLabel: 'Delete',
      danger: true,
    });
    if (!yes) return;
    try {
      await del(`/expenses/${e.id}`);
    } catch (err) {
      toast.error(err);
      return;
    }
    deleted.current = { id: e.id, at: rows.findIndex((x) => x.id === e.id) };
    notifyChanged();
    toast.ok(`Expense deleted: ${e.category}, ${m(e.amount)}.`);
  };

  const doExport = () =>
    exportRows(
      `expenses ${range.from} to ${range.to}`,
      ['Date', 'Category', 'Description', 'Amount', 'Paid with', 'Recorded by'],
      rows.map((e) => [e.spent_on, e.category, e.description, moneyText(e.amount), METHOD_WORDS[e.method] ?? e.method, e.by_name]),
    );

  return (
    <div className="page" ref={page}>
      <PageHead
        title={isAdmin ? 'Expenses' : 'Money paid out'}
        subtitle={
          isAdmin
            ? 'Shop running costs. They are taken off profit in the Profit and loss report.'
            : 'Record any cash you take from the drawer to pay for something, so your cash-up balances.'
        }
        actions={
          isAdmin && (
            <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void doExport()}>
              Export
            </button>
          )
        }
      />
      {isAdmin && (
        <div className="filter-bar">
          <PeriodPicker value={period} onChange={setPeriod} />
        </div>
      )}
      <div className="split-form">
        <div className="stack">
          <div className="panel">
            <ErrorBox error={list.error} />
            {!list.data ? (
              list.error ? null : <Loading />
            ) : rows.length === 0 ? (
              <EmptyState icon="wallet" title="No expenses in this period" />
            ) : (
              <div className="table-wrap">
                <table className="table">
                  <thead>
                    <tr>
                      <th>Date</th>
                      <th>For</th>
                      <th>Paid with</th>
                      <th>By</th>
                      <th className="num">Amount</th>
                      {isAdmin && <th aria-label="Delete" />}
                    </tr>
                  </thead>
                  <tbody ref={table}>
                    {rows.map((e) => (
                      <tr key={e.id}>
                        <td>{shortDateText(e.spent_on)}</td>
                        <td>
                          {e.category}
                          {e.description && <span className="cell-sub">{e.description}</span>}
                        </td>
                        <td>{METHOD_WORDS[e.method] ?? e.method}</td>
                        <td>
                          {e.by_name ?? '—'}
                          <span className="cell-sub">{whenText(e.created_at)}</span>
                        </td>
                        <td className="num">
                          <Money value={e.amount} />
                        </td>
                        {isAdmin && (
                          <td className="num">
                            <button
                              type="button"
                              className="icon-btn row-delete"
                              aria-label={`Delete ${e.category} ${moneyText(e.amount)}`}
                              onClick={() => void remove(e)}
                            >
                              <Icon name="close" size={16} />
                            </button>
                          </td>
                        )}
                      </tr>
                    ))}
                  </tbody>
                  <tfoot>
                    <tr>
                      <td colSpan={4}>Total</td>
                      <td className="num">
                        <Money value={total} />
                      </td>
                      {isAdmin && <td />}
                    </tr>
                  </tfoot>
                </table>
              </div>
            )}
          </div>
          {isAdmin && groups.length > 1 && (
            <div className="panel panel-pad">
              <PanelHead title="Where the money went" />
              <HorizontalBars
                rows={groups.map((g) => ({ key: g.category, label: g.category, value: g.amount }))}
                format={(v) => m(v)}
              />
            </div>
          )}
        </div>
        <ExpenseForm categories={list.data?.categories ?? []} />
      </div>
    </div>
  );
}

function ExpenseForm({ categories }: { categories: string[] }) {
  const { isAdmin, cur } = useSession();
  const m = useMoneyWords();
  const today = dayKey(new Date());
  const [date, setDate] = useState(today);
  const [category, setCategory] = useState('');
  const [description, setDescription] = useState('');
  const [amount, setAmount] = useState<number | undefined>(undefined);
  const [method, setMethod] = useState('drawer');
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();
  const ready = amount !== undefined && amount > 0 && category !== '';
  const drawer = !isAdmin || method === 'drawer';

  const save = () =>
    run(async () => {
      if (!ready) return;
      setError(null);
      try {
        await post('/expenses', {
          spent_on: isAdmin ? date : dayKey(new Date()),
          category,
          description,
          amount,
          method: isAdmin ? method : 'drawer',
        });
      } catch (e) {
        setError(e);
        return;
      }
      toast.ok(`${m(amount)} for ${category} recorded.`);
      setDescription('');
      setAmount(undefined);
      notifyChanged();
    });

  return (
    <div className="panel panel-pad expense-form">
      <PanelHead title="Record an expense" />
      <div className="stack">
        {isAdmin && (
          <Field label="Date">
            <DateInput className="date-block" max={today} value={date} onChange={setDate} />
          </Field>
        )}
        <Field label="What for?">
          <select className="input" value={category} onChange={(e) => setCategory(e.target.value)} required>
            <option value="">Choose…</option>
            {categories.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Details (optional)">
          <input
            className="input"
            placeholder="e.g. Prepaid units for the fridge"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
        </Field>
        <Field label={`Amount (${cur})`}>
          <MoneyInput className="input-lg" value={amount} onChange={setAmount} onEnter={() => void save()} />
        </Field>
        {isAdmin && (
          <Field label="Paid with">
            <select className="input" value={method} onChange={(e) => setMethod(e.target.value)}>
              <option value="drawer">Drawer cash</option>
              <option value="momo">MoMo</option>
              <option value="other">Other</option>
            </select>
          </Field>
        )}
        {drawer && <p className="muted">Taken from the cash drawer: it is subtracted from the cash expected at cash-up.</p>}
        <FormError error={error} />
        <button type="button" className="btn btn-primary btn-block" disabled={!ready || busy} onClick={() => void save()}>
          Save expense
        </button>
      </div>
    </div>
  );
}
