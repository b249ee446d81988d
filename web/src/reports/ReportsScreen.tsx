import { useState } from 'react';
import { queryString } from '../api/client';
import { exportRows } from '../api/export';
import { useResource } from '../api/resource';
import { BarChart, type ChartPoint } from '../charts/BarChart';
import { dayKey, dayLabel } from '../lib/dates';
import { moneyText, shortMoneyText } from '../lib/money';
import { periodLabel, type Period } from '../lib/periods';
import { LinkTabs, PanelHead, Statement, useMoneyWords, type LineItem } from '../office/bits';
import type { Totals } from '../overview/overview';
import { useSession } from '../session';
import { PeriodPicker } from '../ui/PeriodPicker';
import { EmptyState, ErrorBox, Loading, Money, PageHead } from '../ui/bits';
import { DayTab, ProductsTab, StaffTab, StockTab } from './tabs';
import { lossWord, marginPercent, monthLong, monthShort, periodDays } from './reports';
import { countOf } from '../lib/text';

const TABS = [
  { key: 'pnl', label: 'Profit and loss' },
  { key: 'products', label: 'Products' },
  { key: 'staff', label: 'Staff' },
  { key: 'stock', label: 'Stock value' },
  { key: 'day', label: 'Day summary' },
  { key: 'monthly', label: 'Month by month' },
];

function monthToDate(): Period {
  const now = new Date();
  return { from: dayKey(new Date(now.getFullYear(), now.getMonth(), 1)), to: dayKey(now) };
}

export function ReportsScreen({ arg }: { arg?: string }) {
  const tab = TABS.some((t) => t.key === arg) ? arg! : 'pnl';
  const [period, setPeriod] = useState<Period>(monthToDate);
  const withPeriod = tab === 'pnl' || tab === 'products' || tab === 'staff';
  return (
    <div className="page">
      <PageHead title="Reports" actions={withPeriod && <PeriodPicker value={period} onChange={setPeriod} />} />
      <LinkTabs tabs={TABS.map((t) => ({ ...t, href: `/reports/${t.key}` }))} active={tab} />
      {tab === 'pnl' && <ProfitAndLoss period={period} />}
      {tab === 'products' && <ProductsTab period={period} />}
      {tab === 'staff' && <StaffTab period={period} />}
      {tab === 'stock' && <StockTab />}
      {tab === 'day' && <DayTab />}
      {tab === 'monthly' && <MonthByMonth />}
    </div>
  );
}

interface Summary {
  from: string;
  to: string;
  sales: Totals;
  expenses: { category: string; amount: number; entries: number }[];
  expenses_total: number;
  stock_losses: { reason: string; amount: number; qty: number }[];
  stock_loss_total: number;
  stock_gain_total: number;
  net_profit: number;
  voids: { count: number; total: number };
  collected: number;
  cash_ups: { short: number; over: number; shifts: number };
  series: { day: string; receipts: number; sales: number; profit: number }[];
  purchases: number;
}

const neg = (v: number) => (v ? -v : 0);

function ProfitAndLoss({ period }: { period: Period }) {
  const { cur } = useSession();
  const m = useMoneyWords();
  const r = useResource<Summary>(`/reports/summary${queryString({ from: period.from, to: period.to })}`);
  if (!r.data) return r.error ? <ErrorBox error={r.error} /> : <Loading />;
  const s = r.data;
  const t = s.sales;
  const margin = marginPercent(t.profit, t.net);

  const rows: LineItem[] = [
    { label: 'Sales before discounts', value: <Money value={t.gross} /> },
    { label: 'Discounts given', value: t.discount ? <Money value={-t.discount} /> : <Money value={0} /> },
    { label: `Net sales (${countOf(t.count, 'receipt')})`, value: <Money value={t.net} />, kind: 'total' },
    { label: 'Cost of the goods sold', value: <Money value={neg(t.cost)} /> },
    { label: `Gross profit (${margin.toFixed(1)}% margin)`, value: <Money value={t.profit} />, kind: 'total' },
    { label: '', kind: 'gap' },
    { label: 'Expenses', value: <Money value={neg(s.expenses_total)} /> },
  ];
  if (s.expenses.length === 0) rows.push({ label: 'No expenses recorded', kind: 'sub' });
  for (const e of s.expenses) rows.push({ label: e.category, value: <Money value={neg(e.amount)} />, kind: 'sub' });
  rows.push({ label: 'Stock lost', value: <Money value={neg(s.stock_loss_total)} /> });
  for (const l of s.stock_losses)
    rows.push({ label: `${lossWord(l.reason)} (${countOf(l.qty, 'item')})`, value: <Money value={neg(l.amount)} />, kind: 'sub' });
  if (s.stock_gain_total > 0) rows.push({ label: 'Extra stock found', value: `+${moneyText(s.stock_gain_total)}` });
  rows.push({ label: 'Net profit', value: <Money value={s.net_profit} />, kind: 'total', tone: s.net_profit < 0 ? 'red' : undefined });

  const byDay = new Map(s.series.map((x) => [x.day, x]));
  const points: ChartPoint[] = periodDays(s.from, s.to).map((day) => {
    const x = byDay.get(day) ?? { day, receipts: 0, sales: 0, profit: 0 };
    return {
      key: day,
      label: dayLabel(day).replace(/^\S+ /, ''),
      value: x.sales,
      tip: (
        <>
          <b>{dayLabel(day)}</b>
          Sales {m(x.sales)}
          <br />
          Profit {m(x.profit)}
          <br />
          {countOf(x.receipts, 'receipt')}
        </>
      ),
    };
  });

  const doExport = () => {
    const lines: [string, number][] = [
      ['Sales before discounts', t.gross],
      ['Discounts', neg(t.discount)],
      ['Net sales', t.net],
      ['Cost of goods sold', neg(t.cost)],
      ['Gross profit', t.profit],
      ...s.expenses.map((e): [string, number] => [`Expense: ${e.category}`, neg(e.amount)]),
      ...s.stock_losses.map((l): [string, number] => [`Stock loss: ${lossWord(l.reason)}`, neg(l.amount)]),
    ];
    if (s.stock_gain_total > 0) lines.push(['Extra stock found', s.stock_gain_total]);
    lines.push(['Net profit', s.net_profit]);
    return exportRows(
      `profit and loss ${s.from} to ${s.to}`,
      ['Line', `Amount (${cur})`],
      lines.map(([l, v]) => [l, moneyText(v)]),
    );
  };

  return (
    <div className="report-pnl">
      <div className="side-by-side office-grid">
        <div className="panel panel-pad">
          <PanelHead
            title={periodLabel(period)}
            aside={
              <button type="button" className="btn btn-sm" onClick={() => void doExport()}>
                Export
              </button>
            }
          />
          <Statement rows={rows} />
        </div>
        <div className="stack">
          <div className="panel panel-pad">
            <PanelHead title="How customers paid" />
            <Statement
              rows={[
                { label: 'Cash', value: <Money value={t.cash} /> },
                { label: 'Mobile Money', value: <Money value={t.momo} /> },
                { label: 'Card', value: <Money value={t.card} /> },
                { label: 'On credit', value: <Money value={t.credit} /> },
                { label: 'Debts collected', value: <Money value={s.collected} />, kind: 'small' },
              ]}
            />
          </div>
          <div className="panel panel-pad">
            <PanelHead title="Watch" />
            <Statement
              rows={[
                { label: 'Cancelled sales', value: `${s.voids.count} (${m(s.voids.total)})` },
                { label: 'Cash short at cash-ups', value: <Money value={s.cash_ups.short} />, tone: s.cash_ups.short ? 'red' : undefined },
                { label: 'Cash over at cash-ups', value: <Money value={s.cash_ups.over} /> },
                { label: 'Stock bought (deliveries)', value: <Money value={s.purchases} /> },
                { label: 'Items sold', value: String(t.items) },
              ]}
            />
            <p className="panel-note">Cost of goods uses the cost price at the moment each item was sold.</p>
          </div>
        </div>
      </div>
      <div className="panel panel-pad">
        <PanelHead title="Sales by day" />
        {t.count === 0 ? (
          <p className="muted">No sales in this period</p>
        ) : (
          <BarChart points={points} format={shortMoneyText} label="Sales by day" />
        )}
      </div>
    </div>
  );
}

interface MonthRow {
  month: string;
  receipts: number;
  net_sales: number;
  gross_profit: number;
  expenses: number;
  stock_losses: number;
  net_profit: number;
  cash: number;
  momo: number;
  card: number;
  credit: number;
}

function MonthByMonth() {
  const m = useMoneyWords();
  const r = useResource<{ months: MonthRow[] }>('/reports/monthly');
  if (!r.data) return r.error ? <ErrorBox error={r.error} /> : <Loading />;
  const months = r.data.months;
  const points: ChartPoint[] = months.map((x) => ({
    key: x.month,
    label: monthShort(x.month),
    value: x.net_sales,
    tip: (
      <>
        <b>{monthLong(x.month)}</b>
        {m(x.net_sales)} sales, {m(x.net_profit)} net profit
      </>
    ),
  }));
  const doExport = () =>
    exportRows(
      'month by month',
      ['Month', 'Receipts', 'Net sales', 'Gross profit', 'Expenses', 'Stock losses', 'Net profit', 'Cash', 'Mobile Money', 'Card', 'Credit'],
      [...months]
        .reverse()
        .map((x) => [
          x.month,
          x.receipts,
          moneyText(x.net_sales),
          moneyText(x.gross_profit),
          moneyText(x.expenses),
          moneyText(x.stock_losses),
          moneyText(x.net_profit),
          moneyText(x.cash),
          moneyText(x.momo),
          moneyText(x.card),
          moneyText(x.credit),
        ]),
    );
  return (
    <div className="stack">
      <div className="panel panel-pad">
        <PanelHead
          title="Net sales, last 12 months"
          aside={
            <button type="button" className="btn btn-sm" onClick={() => void doExport()}>
              Export
            </button>
          }
        />
        <BarChart points={points} format={shortMoneyText} stressLast minTop={10000} label="Net sales, last 12 months" />
      </div>
      <div className="panel">
        {months.length === 0 ? (
          <EmptyState icon="chart" title="Nothing sold yet" />
        ) : (
          <div className="table-wrap">
            <table className="table">
              <thead>
                <tr>
                  <th>Month</th>
                  <th className="num">Receipts</th>
                  <th className="num">Net sales</th>
                  <th className="num">Gross profit</th>
                  <th className="num">Expenses</th>
                  <th className="num">Stock losses</th>
                  <th className="num">Net profit</th>
                </tr>
              </thead>
              <tbody>
                {[...months].reverse().map((x) => (
                  <tr key={x.month}>
                    <td>{monthLong(x.month)}</td>
                    <td className="num">{x.receipts}</td>
                    <td className="num">{moneyText(x.net_sales)}</td>
                    <td className={`num${x.gross_profit < 0 ? ' tone-red' : ''}`}>{moneyText(x.gross_profit)}</td>
                    <td className="num">{moneyText(x.expenses)}</td>
                    <td className="num">{moneyText(x.stock_losses)}</td>
                    <td className={`num${x.net_profit < 0 ? ' tone-red' : ''}`}>{moneyText(x.net_profit)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </div>
    </div>
  );
}
