import { useState } from 'react';
import { queryString } from '../api/client';
import { exportRows } from '../api/export';
import { useResource } from '../api/resource';
import { dayKey } from '../lib/dates';
import { moneyText } from '../lib/money';
import type { Period } from '../lib/periods';
import { countText, type Pack } from '../lib/text';
import { Chip, PanelHead, Statement, useMoneyWords } from '../office/bits';
import { printDayOnPrinter } from '../overview/OverviewScreen';
import { printDaySummary, type DayReport } from '../receipt/print';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { EmptyState, ErrorBox, Loading, Money, useBusy } from '../ui/bits';
import { SearchBox, Segmented } from '../ui/controls';
import { DateInput } from '../ui/DateInput';
import { toast } from '../ui/toast';
import { rowLink } from '../ui/rows';
import { marginText, nextSort, sortRows, type SortKey, type Sorting } from './reports';

interface ProductRow {
  product_id: number;
  name: string;
  category?: string | null;
  unit?: string | null;
  qty: number;
  revenue: number;
  profit: number;
  stock: number;
}

interface CategoryRow {
  category: string;
  qty: number;
  revenue: number;
  profit: number;
}

const SORT_COLUMNS: [SortKey, string][] = [
  ['qty', 'Qty sold'],
  ['revenue', 'Sales'],
  ['profit', 'Profit'],
  ['margin', 'Margin'],
];

export function ProductsTab({ period }: { period: Period }) {
  const r = useResource<{ products: ProductRow[]; categories: CategoryRow[] }>(
    `/reports/products${queryString({ from: period.from, to: period.to })}`,
  );
  const [by, setBy] = useState<'product' | 'category'>('product');
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<Sorting>({ key: 'revenue', desc: true });
  if (!r.data) return r.error ? <ErrorBox error={r.error} /> : <Loading />;
  const f = filter.trim().toLowerCase();
  const match = (name: string, cat?: string | null) => !f || name.toLowerCase().includes(f) || (cat ?? '').toLowerCase().includes(f);
  const rows =
    by === 'product'
      ? sortRows(r.data.products.filter((p) => match(p.name, p.category)), sort)
      : sortRows(r.data.categories.filter((c) => match(c.category)), sort);
  const sum = rows.reduce((a, x) => ({ qty: a.qty + x.qty, revenue: a.revenue + x.revenue, profit: a.profit + x.profit }), {
    qty: 0,
    revenue: 0,
    profit: 0,
  });
  const doExport = () =>
    exportRows(
      `${by === 'product' ? 'products' : 'categories'} sales ${period.from} to ${period.to}`,
      [by === 'product' ? 'Product' : 'Category', 'Qty sold', 'Sales', 'Profit', 'Margin %'],
      rows.map((x) => [
        'name' in x ? x.name : x.category,
        x.qty,
        moneyText(x.revenue),
        moneyText(x.profit),
        x.revenue ? marginText(x.profit, x.revenue).replace('%', '') : '',
      ]),
    );
  return (
    <div className="panel panel-pad">
      <div className="filter-bar">
        <Segmented
          label="Group"
          value={by}
          onChange={setBy}
          options={[
            { value: 'product', label: 'By product' },
            { value: 'category', label: 'By category' },
          ]}
        />
        <SearchBox value={filter} onChange={setFilter} placeholder="Filter" className="search-wide" />
        <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void doExport()}>
          Export
        </button>
      </div>
      {rows.length === 0 ? (
        <EmptyState icon="chart" title="Nothing sold in this period" />
      ) : (
        <div className="table-wrap">
          <table className="table">
            <thead>
              <tr>
                <th>{by === 'product' ? 'Product' : 'Category'}</th>
                {by === 'product' && <th>Category</th>}
                {SORT_COLUMNS.map(([k, label]) => (
                  <th key={k} className="num sortable" aria-sort={sort.key === k ? (sort.desc ? 'descending' : 'ascending') : undefined}>
                    {/* A button, so that the heading is reached by Tab and sorts on Enter. */}
                    <button type="button" className="th-sort" onClick={() => setSort((s) => nextSort(s, k))}>
                      {label}
                      {sort.key === k ? (sort.desc ? ' ↓' : ' ↑') : ''}
                    </button>
                  </th>
                ))}
                {by === 'product' && <th className="num">In stock</th>}
              </tr>
            </thead>
            <tbody>
              {rows.map((x) =>
                'product_id' in x ? (
                  <tr key={x.product_id} {...rowLink(() => navigate(`/products/${x.product_id}`))}>
                    <td>{x.name}</td>
                    <td>{x.category ?? '—'}</td>
                    <SalesCells row={x} />
                    <td className="num">{countText({ unit: x.unit, stock: x.stock }, x.stock)}</td>
                  </tr>
                ) : (
                  <tr key={x.category}>
                    <td>{x.category}</td>
                    <SalesCells row={x} />
                  </tr>
                ),
              )}
            </tbody>
            <tfoot>
              <tr>
                <td colSpan={by === 'product' ? 2 : 1}>Total</td>
                <SalesCells row={sum} />
                {by === 'product' && <td />}
              </tr>
            </tfoot>
          </table>
        </div>
      )}
    </div>
  );
}

function SalesCells({ row }: { row: { qty: number; revenue: number; profit: number } }) {
  return (
    <>
      <td className="num">{row.qty}</td>
      <td className="num">{moneyText(row.revenue)}</td>
      <td className={`num${row.profit < 0 ? ' tone-red' : ''}`}>{moneyText(row.profit)}</td>
      <td className="num">{marginText(row.profit, row.revenue)}</td>
    </>
  );
}

interface StaffRow {
  id: number;
  full_name: string;
  role: string;
  receipts: number;
  sales: number;
  discounts: number;
  voided: number;
  voided_total: number;
  shifts: number;
  variance: number;
  cart_removals: number;
}

export function StaffTab({ period }: { period: Period }) {
  const m = useMoneyWords();
  const r = useResource<{ staff: StaffRow[] }>(`/reports/staff${queryString({ from: period.from, to: period.to })}`);
  if (!r.data) return r.error ? <ErrorBox error={r.error} /> : <Loading />;
  return (
    <div className="panel panel-pad">
      <div className="table-wrap">
        <table className="table">
          <thead>
            <tr>
              <th>Staff</th>
              <th className="num">Receipts</th>
              <th className="num">Sales</th>
              <th className="num">Discounts given</th>
              <th className="num">Cancelled</th>
              <th className="num">Items removed from bills</th>
              <th className="num">Cash-ups</th>
              <th>Cash short / over</th>
            </tr>
          </thead>
          <tbody>
            {r.data.staff.map((s) => (
              <tr key={s.id}>
                <td className="nowrap">
                  {s.full_name}
                  <span className="cell-sub">{s.role === 'admin' ? 'Admin' : 'Sales'}</span>
                </td>
                <td className="num">{s.receipts}</td>
                <td className="num">{moneyText(s.sales)}</td>
                <td className="num">{moneyText(s.discounts)}</td>
                <td className="num">{s.voided ? `${s.voided} (${m(s.voided_total)})` : '0'}</td>
                <td className="num">
                  <a href="#/activity">{s.cart_removals}</a>
                </td>
                <td className="num">{s.shifts}</td>
                <td className="nowrap">
                  {s.shifts === 0 ? (
                    <span className="muted">No cash-ups</span>
                  ) : s.variance === 0 ? (
                    'Balanced'
                  ) : s.variance < 0 ? (
                    <span className="tone-red">Short {m(-s.variance)}</span>
                  ) : (
                    <span className="tone-amber">Over {m(s.variance)}</span>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <p className="panel-note">
        “Items removed from bills” counts lines taken off a bill before payment. A high number can be worth a look in the Activity
        page.
      </p>
    </div>
  );
}

interface StockRow {
  id: number;
  name: string;
  category?: string | null;
  unit?: string | null;
  stock: number;
  reorder_level: number;
  cost_price: number;
  sell_price: number;
  value_cost: number;
  value_price: number;
  sold_30d: number;
  packs?: Pack[] | null;
}

type StockFilter = 'all' | 'low' | 'idle' | 'below';

export function stockFilter(rows: StockRow[], f: StockFilter, text: string): StockRow[] {
  const t = text.trim().toLowerCase();
  return rows.filter((p) => {
    if (t && !p.name.toLowerCase().includes(t)) return false;
    if (f === 'low') return p.stock <= p.reorder_level;
    if (f === 'idle') return p.stock > 0 && p.sold_30d === 0;
    if (f === 'below') return p.stock < 0;
    return true;
  });
}

export function StockTab() {
  const r = useResource<{ items: StockRow[] }>('/reports/stock');
  const [f, setF] = useState<StockFilter>('all');
  const [text, setText] = useState('');
  if (!r.data) return r.error ? <ErrorBox error={r.error} /> : <Loading />;
  const all = r.data.items;
  const atCost = all.reduce((s, p) => s + p.value_cost, 0);
  const atPrice = all.reduce((s, p) => s + p.value_price, 0);
  const rows = stockFilter(all, f, text);
  const doExport = () =>
    exportRows(
      'stock value',
      ['Product', 'Category', 'Stock', 'Cost each', 'Price each', 'Value at cost', 'Value at price', 'Sold in 30 days'],
      rows.map((p) => [
        p.name,
        p.category,
        p.stock,
        moneyText(p.cost_price),
        moneyText(p.sell_price),
        moneyText(p.value_cost),
        moneyText(p.value_price),
        p.sold_30d,
      ]),
    );
  return (
    <div className="stack">
      <div className="grid-3 tiles">
        <div className="tile">
          <div className="tile-label">Stock value at cost</div>
          <div className="tile-value">
            <Money value={atCost} />
          </div>
          <div className="tile-sub">What you paid for what is on the shelves</div>
        </div>
        <div className="tile">
          <div className="tile-label">Stock value at selling price</div>
          <div className="tile-value">
            <Money value={atPrice} />
          </div>
          <div className="tile-sub">If everything sold</div>
        </div>
        <div className="tile">
          <div className="tile-label">Profit waiting on the shelves</div>
          <div className="tile-value">
            <Money value={atPrice - atCost} />
          </div>
          <div className="tile-sub">{all.length} products</div>
        </div>
      </div>
      <div className="panel panel-pad">
        <div className="filter-bar">
          <Segmented
            label="Show"
            value={f}
            onChange={setF}
            options={[
              { value: 'all', label: 'All' },
              { value: 'low', label: 'Running low' },
              { value: 'idle', label: 'Not selling (30 days)' },
              { value: 'below', label: 'Below zero' },
            ]}
          />
          <SearchBox value={text} onChange={setText} placeholder="Filter" className="search-wide" />
          <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void doExport()}>
            Export
          </button>
        </div>
        <div className="table-wrap">
          <table className="table">
            <thead>
              <tr>
                <th>Product</th>
                <th>Category</th>
                <th className="num">In stock</th>
                <th className="num">Sold in 30 days</th>
                <th className="num">Value at cost</th>
                <th className="num">Value at price</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((p) => (
                <tr key={p.id} {...rowLink(() => navigate(`/products/${p.id}`))}>
                  <td>{p.name}</td>
                  <td>{p.category ?? '—'}</td>
                  <td className={`num${p.stock < 0 ? ' tone-red' : p.stock <= p.reorder_level ? ' tone-amber' : ''}`}>
                    {countText(p, p.stock)}
                  </td>
                  <td className="num">{countText(p, p.sold_30d)}</td>
                  <td className="num">{moneyText(p.value_cost)}</td>
                  <td className="num">{moneyText(p.value_price)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </div>
    </div>
  );
}

export function DayTab() {
  const { settings, cur } = useSession();
  const m = useMoneyWords();
  const today = dayKey(new Date());
  const [date, setDate] = useState(today);
  const r = useResource<DayReport>(`/reports/day${queryString({ date })}`);
  const [busy, run] = useBusy();
  const print = () =>
    run(async () => {
      if (settings.print_mode === 'escpos') {
        if (await printDayOnPrinter(date)) toast.ok('Sent to the printer.');
        return;
      }
      if (!r.data) return;
      try {
        await printDaySummary(r.data, settings, cur);
      } catch (e) {
        toast.error(e);
      }
    });
  const d = r.data;
  return (
    <div className="panel panel-pad day-summary">
      <div className="filter-bar">
        <DateInput label="Day" max={today} value={date} onChange={setDate} />
        <button type="button" className="btn btn-primary" disabled={busy || !d} onClick={() => void print()}>
          Print day summary
        </button>
      </div>
      <ErrorBox error={r.error} />
      {!d ? (
        !r.error && <Loading />
      ) : (
        <div className="side-by-side">
          <div>
            <PanelHead title={d.date} />
            <Statement
              rows={[
                { label: 'Receipts', value: String(d.sales_count ?? 0) },
                { label: 'Gross sales', value: <Money value={d.gross ?? 0} /> },
                { label: 'Discounts', value: <Money value={-(d.discount ?? 0) || 0} /> },
                { label: 'Net sales', value: <Money value={d.net ?? 0} />, kind: 'total' },
                { label: 'Cancelled sales', value: `${d.void_count ?? 0} (${m(d.void_total)})` },
                { label: '', kind: 'gap' },
                { label: 'Cash', value: <Money value={d.cash ?? 0} /> },
                { label: 'Mobile Money', value: <Money value={d.momo ?? 0} /> },
                { label: 'Card', value: <Money value={d.card ?? 0} /> },
                { label: 'Given on credit', value: <Money value={d.credit ?? 0} /> },
                { label: 'Debts collected', value: <Money value={d.collected ?? 0} /> },
                { label: 'Expenses', value: <Money value={d.expenses ?? 0} /> },
                { label: '', kind: 'gap' },
                { label: 'Cost of goods sold', value: <Money value={d.cost ?? 0} /> },
                { label: 'Gross profit', value: <Money value={d.gross_profit ?? 0} />, kind: 'total' },
              ]}
            />
          </div>
          <div>
            <PanelHead title="Cash-ups on this day" />
            {(d.shifts ?? []).length === 0 ? (
              <p className="muted">No shifts.</p>
            ) : (
              d.shifts!.map((s) => (
                <button key={s.id} type="button" className="link-row" onClick={() => navigate(`/cash/${s.id}`)}>
                  <span className="link-title">{s.cashier}</span>
                  {s.status === 'open' ? (
                    <Chip tone="blue">Still open</Chip>
                  ) : !s.variance ? (
                    <Chip tone="green">Balanced</Chip>
                  ) : s.variance < 0 ? (
                    <Chip tone="red">Short {m(-s.variance)}</Chip>
                  ) : (
                    <Chip tone="amber">Over {m(s.variance)}</Chip>
                  )}
                </button>
              ))
            )}
          </div>
        </div>
      )}
    </div>
  );
}
