import { Fragment, useEffect, useState } from 'react';
import { post, queryString } from '../api/client';
import { useResource } from '../api/resource';
import { dayKey, whenText } from '../lib/dates';
import { onChanged, notifyChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import type { Period } from '../lib/periods';
import { Chip, PanelHead, Statement, useMoneyWords, type LineItem } from '../office/bits';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { Drawer } from '../ui/Drawer';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { rowLink } from '../ui/rows';
import { MoneyInput } from '../ui/MoneyInput';
import { PeriodPicker } from '../ui/PeriodPicker';
import { EmptyState, ErrorBox, FormError, Loading, Money, PageHead, useBusy } from '../ui/bits';
import { Segmented } from '../ui/controls';
import { toast } from '../ui/toast';
import {
  cashStatement,
  countedTotal,
  countResult,
  DENOMINATIONS,
  denominationLabel,
  firstName,
  type ShiftFigures,
} from './cash';

interface ShiftRow {
  id: number;
  opened_at: string;
  opening_float: number;
  status: string;
  cashier?: string;
  closed_at?: string | null;
  closed_by_name?: string | null;
  counted_cash?: number | null;
  expected_cash?: number | null;
  variance?: number | null;
  sales_count?: number | null;
  close_note?: string | null;
  cash_sales?: number | null;
  momo_sales?: number | null;
  card_sales?: number | null;
  credit_sales?: number | null;
  refunds?: number | null;
  payouts?: number | null;
  collections?: number | null;
  live?: ShiftFigures;
}

interface CurrentShift {
  shift: ShiftRow | null;
  figures?: ShiftFigures;
}

interface CloseAnswer {
  id: number;
  counted_cash: number;
  expected_cash: number;
  variance: number;
  figures: ShiftFigures;
}

export function StatementOf({ figures, count }: { figures: ShiftFigures; count: { counted: number; variance: number } | null }) {
  const m = useMoneyWords();
  const rows: LineItem[] = cashStatement(figures, count, m).map((r) => ({
    label: r.label,
    kind: r.kind,
    tone: r.result?.tone || undefined,
    value: r.result ? r.result.text : r.text !== undefined ? r.text : <Money value={r.amount} />,
  }));
  return <Statement rows={rows} />;
}

function ResultText({ variance }: { variance: number | null | undefined }) {
  const m = useMoneyWords();
  const r = countResult(variance, m);
  return <span className={r.tone ? `tone-${r.tone}` : ''}>{r.text}</span>;
}

function lastWeek(): Period {
  const now = new Date();
  return { from: dayKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 6)), to: dayKey(now) };
}

export function CashScreen({ arg }: { arg?: string }) {
  const { isAdmin } = useSession();
  const [period, setPeriod] = useState<Period>(lastWeek);
  const list = useResource<ShiftRow[]>(isAdmin ? `/shifts${queryString({ from: period.from, to: period.to })}` : null);
  const reloadList = list.reload;
  useEffect(() => onChanged(() => void reloadList()), [reloadList]);
  const shiftId = arg && /^\d+$/.test(arg) ? Number(arg) : null;

  return (
    <div className="page">
      <PageHead
        title={isAdmin ? 'Cash-ups' : 'My shift'}
        subtitle="At the end of every shift the cashier counts the drawer. Any shortage shows here."
      />
      <OwnShiftPanel />
      {isAdmin && (
        <div className="panel panel-pad">
          <div className="filter-bar">
            <PeriodPicker value={period} onChange={setPeriod} />
          </div>
          <ErrorBox error={list.error} />
          {!list.data ? (list.error ? null : <Loading />) : <ShiftTable rows={list.data} />}
        </div>
      )}
      {isAdmin && shiftId !== null && <ShiftDrawer id={shiftId} onClose={() => navigate('/cash')} />}
    </div>
  );
}

function ShiftTable({ rows }: { rows: ShiftRow[] }) {
  if (rows.length === 0) return <EmptyState icon="cash" title="No shifts in this period" />;
  return (
    <div className="table-wrap">
      <table className="table">
        <thead>
          <tr>
            <th>Cashier</th>
            <th>Opened</th>
            <th>Closed</th>
            <th className="num">Sales</th>
            <th className="num">Expected cash</th>
            <th className="num">Counted</th>
            <th>Result</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((s) => {
            const open = s.status === 'open';
            return (
              <tr key={s.id} {...rowLink(() => navigate(`/cash/${s.id}`))}>
                <td>{s.cashier}</td>
                <td>{whenText(s.opened_at)}</td>
                <td>{open ? <Chip tone="blue">Open now</Chip> : whenText(s.closed_at)}</td>
                <td className="num">{open ? (s.live?.sales_count ?? '—') : (s.sales_count ?? 0)}</td>
                <td className="num">
                  <Money value={open ? s.live?.expected_cash : s.expected_cash} />
                </td>
                <td className="num">{open ? '—' : <Money value={s.counted_cash} />}</td>
                <td>{open ? <span className="muted">Not counted yet</span> : <ResultText variance={s.variance} />}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function OwnShiftPanel() {
  const { user, isAdmin, cur } = useSession();
  const current = useResource<CurrentShift>('/shifts/current');
  const [float, setFloat] = useState<number | undefined>(0);
  const [busy, run] = useBusy();
  const [closing, setClosing] = useState<ShiftRow | null>(null);
  const [closed, setClosed] = useState<CloseAnswer | null>(null);
  const reload = current.reload;
  useEffect(() => onChanged(() => void reload()), [reload]);

  if (!current.data) return current.error ? <ErrorBox error={current.error} /> : null;
  const shift = current.data.shift;
  const f = current.data.figures ?? {};

  const start = () =>
    run(async () => {
      if (float === undefined) return;
      try {
        await post('/shifts', { opening_float: float });
      } catch (e) {
        toast.error(e);
        return;
      }
      toast.ok('Shift started.');
      await reload();
      notifyChanged();
    });

  return (
    <div className="panel panel-pad own-shift">
      {shift ? (
        <>
          <PanelHead title={`Your shift, ${firstName(user.full_name)}`} />
          <p className="muted">
            Started {whenText(shift.opened_at)} with {cur} {moneyText(shift.opening_float)} in the drawer.
          </p>
          <div className={isAdmin ? 'grid-4' : 'grid-3'}>
            <div className="tile">
              <div className="tile-label">Sales</div>
              <div className="tile-value">{f.sales_count ?? 0}</div>
            </div>
            <div className="tile">
              <div className="tile-label">Takings</div>
              <div className="tile-value">
                <Money value={f.sales_total ?? 0} />
              </div>
            </div>
            <div className="tile">
              <div className="tile-label">MoMo</div>
              <div className="tile-value">
                <Money value={f.momo_sales ?? 0} />
              </div>
            </div>
            {isAdmin && (
              <div className="tile">
                <div className="tile-label">Cash expected</div>
                <div className="tile-value">
                  <Money value={f.expected_cash ?? 0} />
                </div>
              </div>
            )}
          </div>
          <div className="panel-actions">
            <button type="button" className="btn btn-primary btn-lg" onClick={() => setClosing(shift)}>
              Count cash and close shift
            </button>
          </div>
        </>
      ) : (
        <>
          <PanelHead title="You do not have a shift open" />
          <p className="muted">Count the cash in the drawer and start your shift before selling.</p>
          <div className="start-shift">
            <Field label={`Cash in the drawer (${cur})`}>
              <MoneyInput value={float} onChange={setFloat} onEnter={() => void start()} />
            </Field>
            <button type="button" className="btn btn-primary" disabled={busy || float === undefined} onClick={() => void start()}>
              Start shift
            </button>
          </div>
        </>
      )}
      {closing && (
        <CloseShiftDialog
          shift={closing}
          onClose={() => setClosing(null)}
          onClosed={(a) => {
            setClosing(null);
            setClosed(a);
            void reload();
            notifyChanged();
          }}
        />
      )}
      {closed && <ShiftClosedDialog answer={closed} onClose={() => setClosed(null)} />}
    </div>
  );
}

function CloseShiftDialog({
  shift,
  onClose,
  onClosed,
}: {
  shift: ShiftRow;
  onClose: () => void;
  onClosed: (a: CloseAnswer) => void;
}) {
  const { cur } = useSession();
  const [mode, setMode] = useState<'notes' | 'total'>('notes');
  const [counts, setCounts] = useState<Record<number, string>>({});
  const [total, setTotal] = useState<number | undefined>(undefined);
  const [note, setNote] = useState('');
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();
  const amount = mode === 'notes' ? countedTotal(counts) : total;
  const canClose = !busy && amount !== undefined && amount >= 0;

  const close = () =>
    run(async () => {
      if (busy || amount === undefined || amount < 0) return;
      setError(null);
      try {
        const a = await post<CloseAnswer>(`/shifts/${shift.id}/close`, { counted_cash: amount, note });
        onClosed(a);
      } catch (e) {
        setError(e);
      }
    });

  return (
    <Modal
      title="Count the cash in the drawer"
      size="wide"
      onClose={onClose}
      onSubmit={() => void close()}
      footer={
        <>
          <CancelButton>Not yet</CancelButton>
          <button type="button" className="btn btn-primary" disabled={!canClose} onClick={() => void close()}>
            Close shift with {cur} {moneyText(amount ?? 0)}
          </button>
        </>
      }
    >
      <div className="stack">
        <p className="muted">
          Count everything in the drawer, including the starting float. Do not count MoMo. The system compares your count
          with what should be there.
        </p>
        <Segmented
          label="How to count"
          value={mode}
          onChange={setMode}
          options={[
            { value: 'notes', label: 'Count note by note' },
            { value: 'total', label: 'Enter the total' },
          ]}
        />
        {mode === 'notes' ? (
          <div className="count-rows">
            {DENOMINATIONS.map((d) => {
              const n = counts[d] ?? '';
              return (
                <Fragment key={d}>
                  <span>{denominationLabel(d, cur)}</span>
                  <input
                    className="input"
                    inputMode="numeric"
                    autoComplete="off"
                    placeholder="0"
                    aria-label={`Number of ${denominationLabel(d, cur)}`}
                    value={n}
                    onChange={(e) => {
                      const t = e.target.value.replace(/\D/g, '').slice(0, 6);
                      setCounts((c) => ({ ...c, [d]: t }));
                    }}
                    onFocus={(e) => e.target.select()}
                    onKeyDown={(e) => {
                      // Enter goes on to the next note or coin, then to the note box.
                      if (e.key !== 'Enter') return;
                      e.preventDefault();
                      const boxes = [...(e.currentTarget.closest('.modal')?.querySelectorAll<HTMLInputElement>('.modal-body input') ?? [])];
                      const next = boxes[boxes.indexOf(e.currentTarget) + 1];
                      next?.focus();
                    }}
                  />
                  <span className="count-value">{moneyText(d * (Number(n) || 0))}</span>
                </Fragment>
              );
            })}
          </div>
        ) : (
          <Field label={`Total cash counted (${cur})`}>
            <MoneyInput className="input-lg" value={total} onChange={setTotal} onEnter={() => void close()} autoFocus data-autofocus />
          </Field>
        )}
        <div className="statement-row statement-total">
          <span>You counted</span>
          <Money value={amount ?? 0} />
        </div>
        <Field label="Note (optional)">
          <input
            className="input"
            placeholder="e.g. Gave 20 cedis to Kofi for transport"
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </Field>
        <FormError error={error} />
      </div>
    </Modal>
  );
}

function ShiftClosedDialog({ answer, onClose }: { answer: CloseAnswer; onClose: () => void }) {
  const m = useMoneyWords();
  const v = answer.variance;
  return (
    <Modal
      title="Shift closed"
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-primary" onClick={onClose} data-autofocus>
          Done
        </button>
      }
    >
      {v === 0 ? (
        <div className="banner banner-green">The drawer balances to the zemora.</div>
      ) : v < 0 ? (
        <div className="banner banner-red">The drawer is short by {m(-v)}.</div>
      ) : (
        <div className="banner banner-red">There is {m(v)} more than expected.</div>
      )}
      <StatementOf figures={answer.figures} count={{ counted: answer.counted_cash, variance: v }} />
    </Modal>
  );
}

interface ShiftDetail {
  shift: ShiftRow;
  figures: ShiftFigures;
  payouts: { id: number; category: string; description?: string | null; amount: number }[];
  refunds: { id: number; receipt_no: number; voided_at?: string; paid_cash: number; void_reason?: string | null }[];
  sales: {
    id: number;
    receipt_no: number;
    created_at: string;
    total: number;
    paid_cash: number;
    paid_momo: number;
    status: string;
  }[];
}

function ShiftDrawer({ id, onClose }: { id: number; onClose: () => void }) {
  const r = useResource<ShiftDetail>(`/shifts/${id}`);
  const d = r.data;
  const s = d?.shift;
  const closedShift = s && s.status !== 'open';
  // A closed shift keeps the expected cash it was counted against.
  const figures: ShiftFigures | undefined = d
    ? closedShift
      ? { ...d.figures, expected_cash: s.expected_cash ?? d.figures.expected_cash }
      : d.figures
    : undefined;
  return (
    <Drawer title={s ? `${s.cashier}'s shift` : 'Shift'} onClose={onClose}>
      <ErrorBox error={r.error} />
      {!d || !s || !figures ? (
        !r.error && <Loading />
      ) : (
        <div className="stack">
          <p>
            Opened {whenText(s.opened_at)}.
            {closedShift ? ` Closed ${whenText(s.closed_at)} by ${s.closed_by_name ?? '—'}.` : ' Still open.'}
            {s.close_note ? ` Note: ${s.close_note}` : ''}
          </p>
          <StatementOf
            figures={figures}
            count={closedShift && s.counted_cash != null ? { counted: s.counted_cash, variance: s.variance ?? 0 } : null}
          />
          {d.payouts.length > 0 && (
            <div>
              <PanelHead title="Paid out of the drawer" />
              {d.payouts.map((p) => (
                <div key={p.id} className="statement-row">
                  <span>
                    {p.category}
                    {p.description && <span className="cell-sub">{p.description}</span>}
                  </span>
                  <Money value={p.amount} />
                </div>
              ))}
            </div>
          )}
          {d.refunds.length > 0 && (
            <div>
              <PanelHead title="Cash refunds" />
              {d.refunds.map((x) => (
                <button key={x.id} type="button" className="link-row" onClick={() => navigate(`/sales/${x.id}`)}>
                  <span className="link-main">
                    <span className="link-title">Receipt {x.receipt_no}</span>
                    {x.void_reason && <span className="cell-sub">{x.void_reason}</span>}
                  </span>
                  <Money value={x.paid_cash} />
                </button>
              ))}
            </div>
          )}
          <div>
            <PanelHead title="Sales in this shift" />
            {d.sales.length === 0 ? (
              <p className="muted">No sales</p>
            ) : (
              <table className="table">
                <thead>
                  <tr>
                    <th>Receipt</th>
                    <th>Time</th>
                    <th className="num">Cash</th>
                    <th className="num">MoMo</th>
                    <th className="num">Total</th>
                  </tr>
                </thead>
                <tbody>
                  {d.sales.map((x) => (
                    <tr key={x.id} {...rowLink(() => navigate(`/sales/${x.id}`), x.status === 'voided' ? 'struck' : '')}>
                      <td>{x.receipt_no}</td>
                      <td>{whenText(x.created_at)}</td>
                      <td className="num">{moneyText(x.paid_cash)}</td>
                      <td className="num">{moneyText(x.paid_momo)}</td>
                      <td className="num">{moneyText(x.total)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </div>
        </div>
      )}
    </Drawer>
  );
}
