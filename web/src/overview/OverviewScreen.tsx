import { post } from '../api/client';
import { useResource } from '../api/resource';
import { BarChart, HorizontalBars, type ChartPoint } from '../charts/BarChart';
import { hourLabel } from '../charts/scale';
import { agoText, dayKey, dayLabel, whenText } from '../lib/dates';
import { shortMoneyText } from '../lib/money';
import { countOf, countText, type Pack } from '../lib/text';
import { Chip, PanelHead, useMoneyWords } from '../office/bits';
import { firstName } from '../cashup/cash';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { EmptyState, ErrorBox, Loading, Money, PageHead } from '../ui/bits';
import { Icon } from '../ui/icons';
import { toast } from '../ui/toast';
import { compareWithYesterday, fourteenDays, greeting, hoursSince, hourSpan, percentOf, type DayRow, type HourRow, type Totals } from './overview';
import './overview.css';

interface WatchRow {
  kind: string;
  at: string;
  ref_id: number;
  receipt_no?: number | null;
  amount: number;
  by_name?: string | null;
  note?: string | null;
}

interface Dashboard {
  today: Totals;
  yesterday: Totals;
  month: Totals;
  month_net_profit: number;
  month_stock_loss: number;
  series: DayRow[];
  hourly: HourRow[];
  top: { product_id: number; name: string; qty: number; revenue: number }[];
  low_stock: { id: number; name: string; stock: number; reorder_level: number; unit?: string | null; packs?: Pack[] | null }[];
  low_count: number;
  stock_value: { at_cost: number; at_price: number; products: number };
  open_shifts: { id: number; opened_at: string; cashier: string; expected_cash?: number; sales_count?: number }[];
  watch: WatchRow[];
  owed: number;
  last_backup?: string;
}

// "Day summary" on the overview and in the reports: the receipt printer, or the report page.
export async function printDayOnPrinter(date?: string): Promise<boolean> {
  try {
    await post(`/print/day${date ? `?date=${encodeURIComponent(date)}` : ''}`, {});
    return true;
  } catch (e) {
    toast.error(e);
    return false;
  }
}

export function OverviewScreen() {
  const { user, settings } = useSession();
  const m = useMoneyWords();
  const r = useResource<Dashboard>('/reports/dashboard');
  const now = new Date();

  const daySummary = async () => {
    if (settings.print_mode === 'escpos') {
      if (await printDayOnPrinter()) toast.ok('Day summary sent to the printer.');
    } else navigate('/reports/day');
  };

  const head = (
    <PageHead
      title={`${greeting(now.getHours())}, ${firstName(user.full_name)}`}
      subtitle={`${dayLabel(dayKey(now))}. Here is how the shop is doing.`}
      actions={
        <>
          <button type="button" className="btn" onClick={() => void daySummary()}>
            <Icon name="printer" size={18} /> Day summary
          </button>
          <button type="button" className="btn btn-primary" onClick={() => navigate('/sell')}>
            Sell
          </button>
        </>
      }
    />
  );
  if (!r.data) {
    return (
      <div className="page">
        {head}
        {r.error ? <ErrorBox error={r.error} /> : <Loading />}
      </div>
    );
  }
  const d = r.data;
  const cmp = compareWithYesterday(d.today.net, d.yesterday.net);
  const days = fourteenDays(d.series, now);
  const todayKey = dayKey(now);
  const dayPoints: ChartPoint[] = days.map((x) => ({
    key: x.day,
    label: dayLabel(x.day).replace(/^\S+ /, ''),
    value: x.sales,
    tip: (
      <>
        <b>{x.day === todayKey ? 'Today' : dayLabel(x.day)}</b>
        Sales {m(x.sales)}
        <br />
        Profit {m(x.profit)}
        <br />
        {countOf(x.receipts, 'receipt')}
      </>
    ),
  }));
  const [h0, h1] = hourSpan(d.hourly, now.getHours());
  const byHour = new Map(d.hourly.map((x) => [x.hour, x]));
  const hourPoints: ChartPoint[] = [];
  for (let h = h0; h <= h1; h++) {
    const x = byHour.get(h) ?? { hour: h, receipts: 0, sales: 0 };
    hourPoints.push({
      key: String(h),
      label: hourLabel(h),
      value: x.sales,
      tip: (
        <>
          <b>{hourLabel(h)}</b>
          {countOf(x.receipts, 'receipt')}, {m(x.sales)}
        </>
      ),
    });
  }
  const backupHours = hoursSince(d.last_backup, now);

  return (
    <div className="page overview">
      {head}
      <div className="grid-3 office-grid overview-tiles">
        <div className="tile" data-tile="sales">
          <div className="tile-label">Sales today</div>
          <div className="tile-value tile-value-lg">
            <Money value={d.today.net} />
          </div>
          <div className={`tile-sub${cmp.trend === 'up' ? ' tone-green' : cmp.trend === 'down' ? ' tone-red' : ''}`}>{cmp.text}</div>
        </div>
        <div className="tile" data-tile="profit">
          <div className="tile-label">Profit today</div>
          <div className="tile-value">
            <Money value={d.today.profit} />
          </div>
          <div className="tile-sub">{percentOf(d.today.profit, d.today.net)}% of sales, after cost of goods</div>
        </div>
        <div className="tile" data-tile="receipts">
          <div className="tile-label">Receipts today</div>
          <div className="tile-value">{d.today.count}</div>
          <div className="tile-sub">
            {countOf(d.today.items, 'item')}, average {m(d.today.count ? Math.round(d.today.net / d.today.count) : 0)}
          </div>
        </div>
      </div>

      <div className="overview-wide office-grid">
        <div className="panel panel-pad">
          <PanelHead
            title="Sales, last 14 days"
            aside={
              <span data-figure="month">
                This month: {m(d.month.net)} sales,{' '}
                <span className={d.month_net_profit < 0 ? 'tone-red' : ''}>{m(d.month_net_profit)}</span> net profit
              </span>
            }
          />
          <BarChart points={dayPoints} format={shortMoneyText} stressLast minTop={10000} label="Sales, last 14 days" />
          <p className="panel-note">Hover a day to see its sales, profit and number of receipts. Today is the darkest bar.</p>
        </div>
        <div className="panel panel-pad">
          <PanelHead title="Things to check" />
          {d.watch.length === 0 ? (
            <EmptyState icon="tick" title="All clear this week" text="No cancelled sales, cash shortages or stock losses in the last 7 days." />
          ) : (
            <div className="watch-list">
              {d.watch.map((w, i) => (
                <WatchItem key={i} w={w} />
              ))}
            </div>
          )}
        </div>
      </div>

      <div className="side-by-side office-grid">
        <div className="panel panel-pad">
          <PanelHead title="Today by the hour" />
          {d.today.count === 0 ? (
            <p className="muted">No sales yet today</p>
          ) : (
            <BarChart points={hourPoints} format={shortMoneyText} minTop={5000} label="Today by the hour" height={180} />
          )}
        </div>
        <div className="panel panel-pad">
          <PanelHead title="Best sellers, last 7 days" />
          {d.top.length === 0 ? (
            <p className="muted">No sales yet</p>
          ) : (
            <HorizontalBars
              rows={d.top.map((t) => ({ key: String(t.product_id), label: `${t.name} (${t.qty})`, value: t.revenue }))}
              format={(v) => m(v)}
            />
          )}
        </div>
      </div>

      <div className="grid-3 office-grid">
        <div className="panel panel-pad">
          <PanelHead
            title="Running low"
            aside={
              d.low_count > 0 && (
                <a href="#/products?filter=low" className="link">
                  See all {d.low_count}
                </a>
              )
            }
          />
          {d.low_stock.length === 0 ? (
            <p className="muted">Stock looks fine</p>
          ) : (
            d.low_stock.map((p) => (
              <button key={p.id} type="button" className="link-row" onClick={() => navigate(`/products/${p.id}`)}>
                <span className="link-title">{p.name}</span>
                {p.stock <= 0 ? <Chip tone="red">Finished</Chip> : <Chip tone="amber">{countText(p, p.stock)} left</Chip>}
              </button>
            ))
          )}
        </div>
        <div className="panel panel-pad">
          <PanelHead title="Cash drawers open now" />
          {d.open_shifts.length === 0 ? (
            <p className="muted">Nobody has a shift open.</p>
          ) : (
            d.open_shifts.map((s) => (
              <button key={s.id} type="button" className="link-row" onClick={() => navigate(`/cash/${s.id}`)}>
                <span className="link-main">
                  <span className="link-title">{s.cashier}</span>
                  <span className="link-sub">
                    Since {whenText(s.opened_at)}, {s.sales_count ?? 0} sales
                  </span>
                </span>
                <span className="link-end">
                  <Money value={s.expected_cash ?? 0} />
                  <span className="link-sub">should be in drawer</span>
                </span>
              </button>
            ))
          )}
        </div>
        <div className="panel panel-pad">
          <PanelHead title="Money and stock" />
          <button type="button" className="link-row" onClick={() => navigate('/customers')}>
            <span className="link-main">
              <span className="link-title">Customers owe you</span>
              <span className="link-sub">Credit sales not yet paid</span>
            </span>
            <Money value={d.owed} />
          </button>
          <button type="button" className="link-row" onClick={() => navigate('/reports/stock')}>
            <span className="link-main">
              <span className="link-title">Stock on the shelves</span>
              <span className="link-sub">Worth {m(d.stock_value.at_price)} at selling price</span>
            </span>
            <span className="link-end">
              <Money value={d.stock_value.at_cost} />
              <span className="link-sub">at cost</span>
            </span>
          </button>
          <div className="link-row link-static">
            <span className="link-main">
              <span className="link-title">Stock lost this month</span>
              <span className="link-sub">Damaged, expired, missing and count shortages</span>
            </span>
            <span className={d.month_stock_loss > 0 ? 'tone-red' : ''}>
              <Money value={d.month_stock_loss} />
            </span>
          </div>
        </div>
      </div>

      <div className="panel panel-pad backup-panel">
        <span className={backupHours > 26 ? 'backup-icon tone-red' : 'backup-icon'}>
          <Icon name={backupHours > 26 ? 'warn' : 'tick'} size={22} />
        </span>
        <div className="link-main">
          <div className="link-title">{d.last_backup ? `Last backup ${agoText(d.last_backup, now)}` : 'No backup yet'}</div>
          <div className="link-sub">
            {backupHours > 26
              ? 'Make a backup now and copy it to a flash drive.'
              : 'Backups are made automatically every 2 hours and when the app closes.'}
          </div>
        </div>
        <button type="button" className="btn" onClick={() => navigate('/settings/backups')}>
          Manage backups
        </button>
      </div>
    </div>
  );
}

function WatchItem({ w }: { w: WatchRow }) {
  const m = useMoneyWords();
  if (w.kind === 'void') {
    return (
      <button type="button" className="link-row" onClick={() => navigate(`/sales/${w.ref_id}`)}>
        <span className="link-main">
          <span className="link-title">Receipt {w.receipt_no} cancelled</span>
          <span className="link-sub">
            {w.by_name}, {whenText(w.at)}: {w.note}
          </span>
        </span>
        <span>{m(w.amount)}</span>
      </button>
    );
  }
  if (w.kind === 'cash_short') {
    const short = w.amount < 0;
    return (
      <button type="button" className="link-row" onClick={() => navigate(`/cash/${w.ref_id}`)}>
        <span className="link-main">
          <span className={`link-title ${short ? 'tone-red' : 'tone-amber'}`}>
            {short ? `Cash short at ${w.by_name}'s cash-up` : `Cash over at ${w.by_name}'s cash-up`}
          </span>
          <span className="link-sub">{whenText(w.at)}</span>
        </span>
        <span>{m(Math.abs(w.amount))}</span>
      </button>
    );
  }
  return (
    <button type="button" className="link-row" onClick={() => navigate(`/products/${w.ref_id}`)}>
      <span className="link-main">
        <span className="link-title">Stock removed</span>
        <span className="link-sub">
          {w.note}, {w.by_name}, {whenText(w.at)}
        </span>
      </span>
      <span>{m(Math.abs(w.amount))}</span>
    </button>
  );
}

