import { useEffect, useState } from 'react';
import { exportRows } from '../api/export';
import { queryString } from '../api/client';
import { useResource } from '../api/resource';
import { dayKey, whenText } from '../lib/dates';
import { onChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import type { Period } from '../lib/periods';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { PeriodPicker } from '../ui/PeriodPicker';
import { EmptyState, ErrorBox, Loading, Money, PageHead } from '../ui/bits';
import { SearchBox } from '../ui/controls';
import { rowLink } from '../ui/rows';
import { paidByText } from '../stock/words';
import '../stock/back-office.css';
import { ReceiptDrawer } from './ReceiptDrawer';
import { countOf } from '../lib/text';

export interface SaleRow {
  id: number;
  receipt_no: number;
  created_at: string;
  cashier: string;
  customer_name: string | null;
  subtotal: number;
  discount: number;
  total: number;
  paid_cash: number;
  paid_momo: number;
  paid_card: number;
  paid_credit: number;
  status: string;
  void_reason: string | null;
  items: number;
  cost_total?: number;
  profit?: number;
}

export interface SaleTotals {
  sales: number;
  receipts: number;
  cash: number;
  momoCard: number;
  profit: number;
  credit: number;
  cancelled: number;
}

// The tiles count completed sales only; cancelled ones are counted apart.
export function saleTotals(rows: SaleRow[]): SaleTotals {
  const t: SaleTotals = { sales: 0, receipts: 0, cash: 0, momoCard: 0, profit: 0, credit: 0, cancelled: 0 };
  for (const s of rows) {
    if (s.status !== 'completed') {
      if (s.status === 'voided') t.cancelled++;
      continue;
    }
    t.sales += s.total;
    t.receipts++;
    t.cash += s.paid_cash;
    t.momoCard += s.paid_momo + s.paid_card;
    t.profit += s.profit ?? 0;
    t.credit += s.paid_credit;
  }
  return t;
}

export function SalesScreen({ arg }: { arg?: string }) {
  const { isAdmin, cur } = useSession();
  const today = dayKey(new Date());
  const [period, setPeriod] = useState<Period>({ from: today, to: today });
  const [q, setQ] = useState('');
  const [status, setStatus] = useState('');
  const [method, setMethod] = useState('');
  const [userId, setUserId] = useState('');
  const users = useResource<{ id: number; full_name: string }[]>(isAdmin ? '/users' : null);
  const list = useResource<{ sales: SaleRow[] }>(
    `/sales${queryString({ from: period.from, to: period.to, q: q.trim(), status, method, user_id: userId })}`,
  );
  const { reload } = list;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const rows = list.data?.sales ?? [];
  const t = saleTotals(rows);
  const drawerId = arg && /^\d+$/.test(arg) ? Number(arg) : undefined;

  const doExport = () => {
    const headers = ['Receipt', 'Date', 'Cashier', 'Customer', 'Items', 'Subtotal', 'Discount', 'Total', 'Cash', 'MoMo', 'Card', 'Credit'];
    if (isAdmin) headers.push('Cost', 'Profit');
    headers.push('Status', 'Cancel reason');
    void exportRows(
      `sales ${period.from} to ${period.to}`,
      headers,
      rows.map((s) => [
        s.receipt_no,
        s.created_at,
        s.cashier,
        s.customer_name ?? '',
        s.items,
        moneyText(s.subtotal),
        moneyText(s.discount),
        moneyText(s.total),
        moneyText(s.paid_cash),
        moneyText(s.paid_momo),
        moneyText(s.paid_card),
        moneyText(s.paid_credit),
        ...(isAdmin ? [moneyText(s.cost_total ?? 0), moneyText(s.profit ?? 0)] : []),
        s.status === 'voided' ? 'Cancelled' : 'Completed',
        s.void_reason ?? '',
      ]),
    );
  };

  return (
    <div className="page page-fill">
      <PageHead
        title={isAdmin ? 'Sales' : 'My sales'}
        actions={
          <button type="button" className="btn" disabled={rows.length === 0} onClick={doExport}>
            Export to Excel
          </button>
        }
      />
      <div className="filter-bar">
        <PeriodPicker value={period} onChange={setPeriod} />
        <SearchBox value={q} onChange={setQ} placeholder="Receipt number, customer or item" className="filter-search" />
        <select className="input filter-select" aria-label="Status" value={status} onChange={(e) => setStatus(e.target.value)}>
          <option value="">All sales</option>
          <option value="completed">Completed</option>
          <option value="voided">Cancelled</option>
        </select>
        <select className="input filter-select" aria-label="Payment" value={method} onChange={(e) => setMethod(e.target.value)}>
          <option value="">Any payment</option>
          <option value="cash">Cash</option>
          <option value="momo">MoMo</option>
          <option value="card">Card</option>
          <option value="credit">Credit</option>
        </select>
        {isAdmin && (
          <select className="input filter-select" aria-label="Staff" value={userId} onChange={(e) => setUserId(e.target.value)}>
            <option value="">All staff</option>
            {(users.data ?? []).map((u) => (
              <option key={u.id} value={String(u.id)}>
                {u.full_name}
              </option>
            ))}
          </select>
        )}
      </div>
      <div className="grid-4 tiles">
        <div className="tile">
          <div className="tile-label">Sales</div>
          <div className="tile-value">
            <Money value={t.sales} cur={cur} />
          </div>
          <div className="tile-sub">{countOf(t.receipts, 'receipt')}</div>
        </div>
        <div className="tile">
          <div className="tile-label">Cash</div>
          <div className="tile-value">
            <Money value={t.cash} cur={cur} />
          </div>
        </div>
        <div className="tile">
          <div className="tile-label">MoMo and card</div>
          <div className="tile-value">
            <Money value={t.momoCard} cur={cur} />
          </div>
        </div>
        {isAdmin ? (
          <div className="tile">
            <div className="tile-label">Profit</div>
            <div className="tile-value">
              <Money value={t.profit} cur={cur} />
            </div>
            <div className="tile-sub">{t.cancelled} cancelled</div>
          </div>
        ) : (
          <div className="tile">
            <div className="tile-label">On credit</div>
            <div className="tile-value">
              <Money value={t.credit} cur={cur} />
            </div>
          </div>
        )}
      </div>
      <ErrorBox error={list.error} />
      {!list.data ? (
        list.error ? null : <Loading />
      ) : rows.length === 0 ? (
        <div className="panel">
          <EmptyState icon="receipt" title="No sales in this period" />
        </div>
      ) : (
        <div className="panel table-wrap list-scroll">
          <table className="table sales-table">
            <thead>
              <tr>
                <th>Receipt</th>
                <th>Time</th>
                {isAdmin && <th>Cashier</th>}
                <th>Customer</th>
                <th className="num">Items</th>
                <th>Paid by</th>
                <th className="num">Total</th>
                {isAdmin && <th className="num">Profit</th>}
                <th aria-label="Status" />
              </tr>
            </thead>
            <tbody>
              {rows.map((s) => (
                <tr key={s.id} {...rowLink(() => navigate(`/sales/${s.id}`), s.status === 'voided' ? 'sale-void' : '')}>
                  <td className="mono">{s.receipt_no}</td>
                  <td className="nowrap">{whenText(s.created_at)}</td>
                  {isAdmin && <td>{s.cashier}</td>}
                  <td>{s.customer_name ? s.customer_name : <span className="muted">Walk-in</span>}</td>
                  <td className="num">{s.items}</td>
                  <td>{paidByText(s)}</td>
                  <td className="num">{moneyText(s.total)}</td>
                  {isAdmin && <td className="num">{moneyText(s.profit ?? 0)}</td>}
                  <td className="chip-cell">
                    {s.status === 'voided' ? (
                      <span className="chip chip-red">Cancelled</span>
                    ) : s.discount > 0 ? (
                      <span className="chip chip-blue">Discount {moneyText(s.discount)}</span>
                    ) : null}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {drawerId !== undefined && <ReceiptDrawer id={drawerId} onClose={() => navigate('/sales')} onChanged={() => void list.reload()} />}
    </div>
  );
}
