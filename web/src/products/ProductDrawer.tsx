import { useEffect, useState } from 'react';
import { useResource } from '../api/resource';
import { onChanged } from '../lib/events';
import { shortDateText, whenText } from '../lib/dates';
import { moneyText } from '../lib/money';
import { countText, pluralWord, sizeLabel, unitWord } from '../lib/text';
import { useSession } from '../session';
import { Drawer } from '../ui/Drawer';
import { ErrorBox, Loading, Money } from '../ui/bits';
import { changeTone, movementNote, movementWord, signedText, type Product } from '../stock/words';
import type { ProductDialog } from './ProductDialogs';

interface Movement {
  id: number;
  at: string;
  kind: string;
  qty: number;
  balance_after: number;
  note: string | null;
  by_name: string | null;
}

interface PriceChange {
  at: string;
  old_sell: number;
  new_sell: number;
  old_cost: number;
  new_cost: number;
  reason: string | null;
  by_name: string | null;
}

interface Detail {
  product: Product & { created_at: string };
  stats: { qty_30d: number; revenue_30d: number; profit_30d: number; last_sold: string | null };
  movements: Movement[];
  prices: PriceChange[];
}

export function ProductDrawer({ id, onClose, onOpen }: { id: number; onClose: () => void; onOpen: (d: ProductDialog) => void }) {
  const { cur } = useSession();
  const res = useResource<Detail>(`/products/${id}`);
  const { reload } = res;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const [tab, setTab] = useState<'stock' | 'prices'>('stock');
  const d = res.data;
  const p = d?.product;
  const hasPacks = (p?.packs.length ?? 0) > 0;

  return (
    <Drawer
      title={p?.name ?? 'Product'}
      onClose={onClose}
      actions={
        p && (
          <>
            <button type="button" className="btn btn-sm" onClick={() => onOpen({ kind: 'price', product: p })}>
              Change price
            </button>
            <button type="button" className="btn btn-sm" onClick={() => onOpen({ kind: 'adjust', product: p })}>
              Adjust stock
            </button>
            {!hasPacks && (
              <button type="button" className="btn btn-sm" onClick={() => onOpen({ kind: 'split', product: p })}>
                Sell in pieces too
              </button>
            )}
            <button type="button" className="btn btn-sm" onClick={() => onOpen({ kind: 'form', product: p })}>
              Edit
            </button>
          </>
        )
      }
    >
      <ErrorBox error={res.error} />
      {!d || !p ? (
        res.loading && <Loading />
      ) : (
        <div className="stack">
          {!p.active && <span className="chip">Hidden from the Sell screen</span>}
          <div className="grid-2">
            <div className="tile">
              <div className="tile-label">{hasPacks ? `Price of one ${unitWord(p)}` : 'Price'}</div>
              <div className="tile-value">
                <Money value={p.sell_price} cur={cur} />
              </div>
              <div className="tile-sub">Cost {moneyText(p.cost_price ?? 0)}</div>
            </div>
            <div className="tile">
              <div className="tile-label">In stock</div>
              <div className={`tile-value${p.stock <= p.reorder_level ? ' text-amber' : ''}`}>{countText(p)}</div>
              <div className="tile-sub">Warn at {countText(p, p.reorder_level)}</div>
            </div>
            <div className="tile">
              <div className="tile-label">Sold in 30 days</div>
              <div className="tile-value">{countText(p, d.stats.qty_30d)}</div>
              <div className="tile-sub">
                <Money value={d.stats.revenue_30d} cur={cur} />
              </div>
            </div>
            <div className="tile">
              <div className="tile-label">Profit in 30 days</div>
              <div className="tile-value">
                <Money value={d.stats.profit_30d} cur={cur} />
              </div>
              <div className="tile-sub">Last sold {d.stats.last_sold ? whenText(d.stats.last_sold) : 'never'}</div>
            </div>
          </div>
          {hasPacks && (
            <p>
              Sold as: {[...p.packs.map((k) => `${sizeLabel(p, k)} ${cur} ${moneyText(k.sell_price)}`), `${sizeLabel(p)} ${cur} ${moneyText(p.sell_price)}`].join(' · ')}. Stock is counted in{' '}
              {pluralWord(unitWord(p))}.
            </p>
          )}
          <div className="tabs" role="tablist">
            <button type="button" role="tab" aria-selected={tab === 'stock'} className={tab === 'stock' ? 'tab tab-on' : 'tab'} onClick={() => setTab('stock')}>
              Stock history
            </button>
            <button type="button" role="tab" aria-selected={tab === 'prices'} className={tab === 'prices' ? 'tab tab-on' : 'tab'} onClick={() => setTab('prices')}>
              Price changes
            </button>
          </div>
          {tab === 'stock' ? (
            d.movements.length === 0 ? (
              <p className="muted">No stock movements yet</p>
            ) : (
              <table className="table">
                <thead>
                  <tr>
                    <th>When</th>
                    <th>What happened</th>
                    <th>By</th>
                    <th className="num">Change</th>
                    <th className="num">Left after</th>
                  </tr>
                </thead>
                <tbody>
                  {d.movements.map((m) => (
                    <tr key={m.id}>
                      <td className="nowrap">{whenText(m.at)}</td>
                      <td>
                        {movementWord(m.kind)}
                        {movementNote(m.kind, m.note) && <div className="muted small">{movementNote(m.kind, m.note)}</div>}
                      </td>
                      <td>{m.by_name || '—'}</td>
                      <td className={`num change-${changeTone(m.kind, m.qty) || 'plain'}`}>{signedText(m.qty)}</td>
                      <td className="num">{m.balance_after}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )
          ) : d.prices.length === 0 ? (
            <p className="muted">The price has not changed since it was added</p>
          ) : (
            <table className="table">
              <thead>
                <tr>
                  <th>When</th>
                  <th>By</th>
                  <th className="num">Selling price</th>
                  <th className="num">Cost price</th>
                  <th>Reason</th>
                </tr>
              </thead>
              <tbody>
                {d.prices.map((c, i) => (
                  <tr key={i}>
                    <td className="nowrap">{whenText(c.at)}</td>
                    <td>{c.by_name || '—'}</td>
                    <td className="num">
                      {moneyText(c.old_sell)} → {moneyText(c.new_sell)}
                    </td>
                    <td className="num">
                      {moneyText(c.old_cost)} → {moneyText(c.new_cost)}
                    </td>
                    <td>{c.reason || '—'}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <p className="muted small">Added {shortDateText(p.created_at)}.</p>
        </div>
      )}
    </Drawer>
  );
}
