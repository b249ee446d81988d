import { useEffect, useState } from 'react';
import { post, queryString } from '../api/client';
import { exportRows } from '../api/export';
import { useResource } from '../api/resource';
import { dayKey, whenText } from '../lib/dates';
import { notifyChanged, onChanged } from '../lib/events';
import { moneyText, parseWholeNumber } from '../lib/money';
import type { Period } from '../lib/periods';
import { countOf, countText, largestPack, sizeLabel } from '../lib/text';
import { ProductPicker } from '../products/ProductPicker';
import { AdjustDialog } from '../products/AdjustDialog';
import { useLeaveGuard } from '../screens/leaveGuard';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { MoneyInput } from '../ui/MoneyInput';
import { PeriodPicker } from '../ui/PeriodPicker';
import { EmptyState, ErrorBox, FormError, formComplaint, Loading, Money, PageHead, useBusy } from '../ui/bits';
import { Segmented } from '../ui/controls';
import { Icon } from '../ui/icons';
import { toast } from '../ui/toast';
import { rowLink } from '../ui/rows';
import { changeTone, movementNote, movementWord, signedText, type Picked, type Product } from './words';
import './back-office.css';

const daysAgo = (n: number) => {
  const d = new Date();
  return dayKey(new Date(d.getFullYear(), d.getMonth(), d.getDate() - n));
};

export function StockScreen({ arg }: { arg?: string }) {
  const { isAdmin } = useSession();
  const tab = isAdmin && (arg === 'adjust' || arg === 'history') ? arg : 'receive';
  const tabs = [
    { key: 'receive', label: 'Receive a delivery' },
    { key: 'adjust', label: 'Adjust stock' },
    { key: 'history', label: 'Stock history' },
  ];
  return (
    <div className="page">
      <PageHead title="Stock" />
      {isAdmin && (
        <div className="tabs" role="tablist">
          {tabs.map((t) => (
            <a key={t.key} role="tab" aria-selected={tab === t.key} className={tab === t.key ? 'tab tab-on' : 'tab'} href={`#/stock/${t.key}`}>
              {t.label}
            </a>
          ))}
        </div>
      )}
      {tab === 'receive' && <ReceiveTab />}
      {tab === 'adjust' && <AdjustTab />}
      {tab === 'history' && <HistoryTab />}
    </div>
  );
}

function useProductList() {
  const res = useResource<Product[]>('/products');
  const { reload } = res;
  useEffect(() => onChanged(() => void reload()), [reload]);
  return res;
}

export interface DeliveryLine {
  key: number;
  product: Product;
  packId: number;
  qty: string;
  cost: number | undefined;
  newPrice: number | undefined;
}

// Pieces a delivery brings in: each line's quantity times the pieces in its size.
export function deliveryPieces(lines: DeliveryLine[]): number {
  return lines.reduce((s, l) => s + (parseWholeNumber(l.qty) ?? 0) * (sizeOf(l.product, l.packId)?.qty ?? 1), 0);
}

export function sizeOf(p: Product, packId: number) {
  return p.packs.find((k) => k.id === packId) ?? null;
}

export function lineCost(p: Product, packId: number): number | undefined {
  if (p.cost_price === undefined || p.cost_price === null) return undefined;
  return p.cost_price * (sizeOf(p, packId)?.qty ?? 1);
}

export function linePrice(p: Product, packId: number): number {
  return sizeOf(p, packId)?.sell_price ?? p.sell_price;
}

let nextKey = 1;

// Picking adds a line in the scanned pack, else the largest pack, else pieces;
// the same product and size again adds one to that line.
export function addPicked(lines: DeliveryLine[], { product, pack }: Picked): DeliveryLine[] {
  const packId = (pack ?? largestPack(product) ?? null)?.id ?? 0;
  const at = lines.findIndex((l) => l.product.id === product.id && l.packId === packId);
  if (at >= 0) return lines.map((l, i) => (i === at ? { ...l, qty: String((parseWholeNumber(l.qty) ?? 0) + 1) } : l));
  return [...lines, { key: nextKey++, product, packId, qty: '1', cost: lineCost(product, packId), newPrice: undefined }];
}

function ReceiveTab() {
  const { isAdmin, cur } = useSession();
  const products = useProductList();
  const [supplier, setSupplier] = useState('');
  const [invoice, setInvoice] = useState('');
  const [note, setNote] = useState('');
  const [lines, setLines] = useState<DeliveryLine[]>([]);
  const [costMode, setCostMode] = useState<'average' | 'latest'>('average');
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();
  const recent = useResource<{ id: number; at: string; supplier: string | null; invoice_no: string | null; by_name: string | null; units: number; total_cost: number }[]>(
    isAdmin ? `/stock/deliveries${queryString({ from: daysAgo(30), to: daysAgo(0) })}` : null,
  );

  // A delivery typed in but not saved is not dropped by a click on the rail.
  useLeaveGuard(lines.length > 0);

  const setLine = (key: number, patch: Partial<DeliveryLine>) => setLines((ls) => ls.map((l) => (l.key === key ? { ...l, ...patch } : l)));
  // counted in pieces, as the deliveries list counts them
  const pieces = deliveryPieces(lines);
  const costTotal = lines.reduce((s, l) => s + (parseWholeNumber(l.qty) ?? 0) * (l.cost ?? 0), 0);

  const save = () => {
    if (busy || lines.length === 0) return;
    if (lines.some((l) => (parseWholeNumber(l.qty) ?? 0) < 1)) return setError(formComplaint('Every line needs a quantity of 1 or more.'));
    void run(async () => {
      try {
        await post('/stock/deliveries', {
          supplier,
          invoice_no: invoice,
          note,
          cost_mode: costMode,
          items: lines.map((l) => ({
            product_id: l.product.id,
            pack_id: l.packId,
            qty: parseWholeNumber(l.qty),
            unit_cost: l.cost ?? 0,
            ...(l.newPrice !== undefined ? { sell_price: l.newPrice } : {}),
          })),
        });
        toast.ok(`Delivery saved: ${countOf(pieces, 'piece')} added to stock.`);
        setLines([]);
        setSupplier('');
        setInvoice('');
        setNote('');
        setError(undefined);
        notifyChanged();
        void recent.reload();
      } catch (e) {
        setError(e);
      }
    });
  };

  return (
    <div className="stack">
      <div className="panel panel-pad">
        <div className="delivery-head">
          <Field label="Supplier">
            <input className="input" placeholder="e.g. Kasapreko depot" value={supplier} onChange={(e) => setSupplier(e.target.value)} />
          </Field>
          <Field label="Invoice or waybill number">
            <input className="input" value={invoice} onChange={(e) => setInvoice(e.target.value)} />
          </Field>
          <Field label="Note">
            <input className="input" value={note} onChange={(e) => setNote(e.target.value)} />
          </Field>
        </div>
        <ErrorBox error={products.error} />
        <ProductPicker products={products.data ?? []} onPick={(p) => setLines((ls) => addPicked(ls, p))} autoFocus />
      </div>
      <div className="panel table-wrap">
        {lines.length === 0 ? (
          <EmptyState icon="box" title="Add the items that arrived" text="Search above, press Enter, then type how many came and what you paid for each." />
        ) : (
          <table className="table lines-table">
            <thead>
              <tr>
                <th>Product</th>
                <th>In stock now</th>
                <th>Size</th>
                <th>Qty received</th>
                {isAdmin && <th className="num">Cost each ({cur})</th>}
                {isAdmin && <th className="num">New selling price</th>}
                {isAdmin && <th className="num">Line total</th>}
                <th aria-label="Remove" />
              </tr>
            </thead>
            <tbody>
              {lines.map((l) => {
                const p = l.product;
                return (
                  <tr key={l.key}>
                    <td className="cell-name">
                      <div className="name-wrap name-clamp" title={p.name}>
                        {p.name}
                      </div>
                    </td>
                    <td className="nowrap">{countText(p)}</td>
                    <td>
                      {p.packs.length > 0 ? (
                        <select
                          className="input"
                          aria-label={`Size of ${p.name}`}
                          value={l.packId}
                          onChange={(e) => {
                            const id = Number(e.target.value);
                            setLine(l.key, { packId: id, cost: lineCost(p, id), newPrice: undefined });
                          }}
                        >
                          {p.packs.map((k) => (
                            <option key={k.id} value={k.id}>
                              {sizeLabel(p, k)}
                            </option>
                          ))}
                          <option value={0}>{sizeLabel(p)}</option>
                        </select>
                      ) : (
                        p.unit || '—'
                      )}
                    </td>
                    <td>
                      <input
                        className="input input-qty"
                        inputMode="numeric"
                        aria-label={`Quantity of ${p.name}`}
                        value={l.qty}
                        onChange={(e) => setLine(l.key, { qty: e.target.value.replace(/\D/g, '').slice(0, 6) })}
                        onFocus={(e) => e.target.select()}
                      />
                    </td>
                    {isAdmin && (
                      <td>
                        <MoneyInput aria-label={`Cost of ${p.name}`} value={l.cost} onChange={(v) => setLine(l.key, { cost: v })} />
                      </td>
                    )}
                    {isAdmin && (
                      <td>
                        <MoneyInput
                          aria-label={`New price of ${p.name}`}
                          placeholder={`${moneyText(linePrice(p, l.packId))} (keep)`}
                          value={l.newPrice}
                          onChange={(v) => setLine(l.key, { newPrice: v })}
                        />
                      </td>
                    )}
                    {isAdmin && <td className="num">{moneyText((parseWholeNumber(l.qty) ?? 0) * (l.cost ?? 0))}</td>}
                    <td>
                      <button type="button" className="icon-btn" aria-label={`Remove ${p.name}`} onClick={() => setLines((ls) => ls.filter((x) => x.key !== l.key))}>
                        <Icon name="close" size={16} />
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
            <tfoot>
              <tr className="lines-foot">
                <td colSpan={3} />
                <td>{countOf(pieces, 'piece')}</td>
                {isAdmin && <td colSpan={2} />}
                {isAdmin && <td className="num">{moneyText(costTotal)}</td>}
                <td />
              </tr>
            </tfoot>
          </table>
        )}
      </div>
      <FormError error={error} />
      <div className="save-row">
        {isAdmin ? (
          <div className="row-gap">
            <span>Update the cost price to</span>
            <Segmented
              label="Update the cost price to"
              value={costMode}
              onChange={setCostMode}
              options={[
                { value: 'average', label: 'Average of old and new stock' },
                { value: 'latest', label: 'This delivery’s price' },
              ]}
            />
          </div>
        ) : (
          <span />
        )}
        <button type="button" className="btn btn-primary btn-lg" disabled={busy || lines.length === 0} onClick={save}>
          Save delivery
        </button>
      </div>
      {isAdmin && (recent.data?.length ?? 0) > 0 && (
        <div className="panel panel-pad">
          <h2 className="panel-title">Deliveries in the last 30 days</h2>
          <div className="table-wrap">
            <table className="table">
              <thead>
                <tr>
                  <th>When</th>
                  <th>Supplier</th>
                  <th>Invoice</th>
                  <th>By</th>
                  <th className="num">Items</th>
                  <th className="num">Cost</th>
                </tr>
              </thead>
              <tbody>
                {recent.data!.map((d) => (
                  <tr key={d.id}>
                    <td className="nowrap">{whenText(d.at)}</td>
                    <td>{d.supplier || '—'}</td>
                    <td>{d.invoice_no || '—'}</td>
                    <td>{d.by_name || '—'}</td>
                    <td className="num">{d.units}</td>
                    <td className="num">
                      <Money value={d.total_cost} cur={cur} />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </div>
      )}
    </div>
  );
}

function AdjustTab() {
  const products = useProductList();
  const [product, setProduct] = useState<Product | null>(null);
  return (
    <div className="panel panel-pad stack">
      <p>
        Use this when stock is damaged, expires, goes missing, is taken for use, or when you find extra. Every change is saved with your name and the reason, and
        lost stock shows in Profit and loss.
      </p>
      <ErrorBox error={products.error} />
      <ProductPicker products={products.data ?? []} onPick={(p) => setProduct(p.product)} autoFocus />
      {product && <AdjustDialog product={product} onClose={() => setProduct(null)} onDone={() => void products.reload()} />}
    </div>
  );
}

interface MovementRow {
  id: number;
  at: string;
  product_id: number;
  name: string;
  kind: string;
  qty: number;
  balance_after: number;
  unit_cost: number;
  value: number;
  note: string | null;
  by_name: string | null;
}

export const MOVEMENT_KINDS = [
  { value: '', label: 'Everything' },
  { value: 'losses', label: 'Losses only' },
  { value: 'sale', label: 'Sales' },
  { value: 'delivery', label: 'Deliveries' },
  { value: 'adjust', label: 'Adjustments' },
  { value: 'count', label: 'Stock counts' },
  { value: 'void', label: 'Cancelled sales' },
  { value: 'opening', label: 'Opening stock' },
];

function HistoryTab() {
  const [period, setPeriod] = useState<Period>(() => ({ from: daysAgo(6), to: daysAgo(0) }));
  const [kind, setKind] = useState('');
  const list = useResource<MovementRow[]>(`/stock/movements${queryString({ from: period.from, to: period.to, kind })}`);
  const { reload } = list;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const rows = list.data ?? [];
  const note = (m: MovementRow) => movementNote(m.kind, m.note);

  const doExport = () =>
    void exportRows(
      `stock history ${period.from} to ${period.to}`,
      ['When', 'Product', 'What', 'Change', 'Left after', 'Cost each', 'Value', 'By', 'Note'],
      rows.map((m) => [m.at, m.name, movementWord(m.kind), m.qty, m.balance_after, moneyText(m.unit_cost), moneyText(m.value), m.by_name ?? '', m.note ?? '']),
    );

  return (
    <div className="stack">
      <div className="filter-bar">
        <PeriodPicker value={period} onChange={setPeriod} />
        <select className="input filter-select" aria-label="What happened" value={kind} onChange={(e) => setKind(e.target.value)}>
          {MOVEMENT_KINDS.map((k) => (
            <option key={k.value} value={k.value}>
              {k.label}
            </option>
          ))}
        </select>
        <span className="filter-gap" />
        <button type="button" className="btn" disabled={rows.length === 0} onClick={doExport}>
          Export
        </button>
      </div>
      <ErrorBox error={list.error} />
      {!list.data ? (
        list.error ? null : <Loading />
      ) : rows.length === 0 ? (
        <div className="panel">
          <EmptyState icon="box" title="No stock movements in this period" />
        </div>
      ) : (
        <div className="panel table-wrap history-scroll">
          <table className="table">
            <thead>
              <tr>
                <th>When</th>
                <th>Product</th>
                <th>What happened</th>
                <th>By</th>
                <th className="num">Change</th>
                <th className="num">Left after</th>
                <th className="num">Value at cost</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((m) => (
                <tr key={m.id} {...rowLink(() => navigate(`/products/${m.product_id}`))}>
                  <td className="nowrap">{whenText(m.at)}</td>
                  <td className="cell-name">
                    <div className="name-wrap name-clamp" title={m.name}>
                        {m.name}
                      </div>
                  </td>
                  <td>
                    {movementWord(m.kind)}
                    {note(m) && <span className="muted small movement-note">{note(m)}</span>}
                  </td>
                  <td className="nowrap">{m.by_name || '—'}</td>
                  <td className={`num change-${changeTone(m.kind, m.qty) || 'plain'}`}>{signedText(m.qty)}</td>
                  <td className="num">{m.balance_after}</td>
                  <td className="num">{moneyText(m.value)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

