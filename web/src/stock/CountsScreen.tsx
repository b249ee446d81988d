import { useEffect, useMemo, useRef, useState } from 'react';
import { post, put } from '../api/client';
import { useResource } from '../api/resource';
import { whenText } from '../lib/dates';
import { notifyChanged, onChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { navigate } from '../screens/routes';
import { useSession } from '../session';
import { askConfirm } from '../ui/ConfirmDialog';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { QuantityInput } from '../ui/QuantityInput';
import { EmptyState, ErrorBox, FormError, Loading, Money, PageHead, useBusy } from '../ui/bits';
import { SearchBox, Segmented } from '../ui/controls';
import { Icon } from '../ui/icons';
import { toast } from '../ui/toast';
import { rowLink } from '../ui/rows';
import type { Category } from '../products/ProductsScreen';
import { BAD_COUNT, countFilterMatches, countTotals, defaultCountTitle, readCountEntry, type CountFilter, type CountItem } from './countEntry';
import { hasBarcode, signedText, type Product } from './words';
import './back-office.css';
import { countOf } from '../lib/text';

interface CountRow {
  id: number;
  title: string;
  started_at: string;
  finished_at: string | null;
  status: string;
  started_by_name: string | null;
  items: number;
  counted: number;
  short_value?: number;
  over_value?: number;
}

export function CountsScreen({ arg }: { arg?: string }) {
  if (arg && /^\d+$/.test(arg)) return <CountSheet id={Number(arg)} />;
  return <CountList />;
}

function StatusChip({ status }: { status: string }) {
  if (status === 'open') return <span className="chip chip-blue">In progress</span>;
  if (status === 'completed') return <span className="chip chip-green">Finished</span>;
  return <span className="chip">Cancelled</span>;
}

function CountList() {
  const { isAdmin, cur } = useSession();
  const list = useResource<CountRow[]>('/stock/counts');
  const { reload } = list;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const [starting, setStarting] = useState(false);
  const rows = list.data ?? [];
  const open = rows.find((c) => c.status === 'open');

  return (
    <div className="page page-fill">
      <PageHead
        title="Stock count"
        subtitle="Count what is on the shelves and see exactly what is missing."
        actions={
          isAdmin &&
          !open &&
          list.data && (
            <button type="button" className="btn btn-primary" onClick={() => setStarting(true)}>
              Start a stock count
            </button>
          )
        }
      />
      <ErrorBox error={list.error} />
      {open && (
        <div className="count-banner">
          <Icon name="clipboard" size={26} />
          <div className="count-banner-text">
            <strong>{open.title} is in progress</strong>
            <div>
              {open.counted} of {open.items} products counted. Started {whenText(open.started_at)} by {open.started_by_name}.
            </div>
          </div>
          <button type="button" className="btn btn-primary" onClick={() => navigate(`/counts/${open.id}`)}>
            Continue counting
          </button>
        </div>
      )}
      {!list.data ? (
        list.error ? null : <Loading />
      ) : rows.length === 0 ? (
        <div className="panel">
          <EmptyState
            icon="clipboard"
            title="No stock counts yet"
            text={isAdmin ? 'Start one at month end, or whenever you think stock is going missing.' : 'The admin starts a stock count. You can then help count.'}
          />
        </div>
      ) : (
        <div className="panel table-wrap list-scroll">
          <table className="table">
            <thead>
              <tr>
                <th>Count</th>
                <th>Started</th>
                <th>Finished</th>
                <th className="num">Products counted</th>
                {isAdmin && <th className="num">Missing (at cost)</th>}
                {isAdmin && <th className="num">Extra found</th>}
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((c) => (
                <tr key={c.id} {...rowLink(() => navigate(`/counts/${c.id}`))}>
                  <td className="name-wrap">{c.title}</td>
                  <td>
                    {whenText(c.started_at)}
                    <div className="muted small">{c.started_by_name}</div>
                  </td>
                  <td>{c.finished_at ? whenText(c.finished_at) : '—'}</td>
                  <td className="num">
                    {c.counted} / {c.items}
                  </td>
                  {isAdmin && <td className={`num${(c.short_value ?? 0) > 0 ? ' text-red' : ''}`}>{moneyText(c.short_value ?? 0)}</td>}
                  {isAdmin && <td className="num">{moneyText(c.over_value ?? 0)}</td>}
                  <td>
                    <StatusChip status={c.status} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {starting && <StartDialog onClose={() => setStarting(false)} cur={cur} />}
    </div>
  );
}

function StartDialog({ onClose }: { onClose: () => void; cur: string }) {
  const cats = useResource<Category[]>('/categories');
  const [title, setTitle] = useState(() => defaultCountTitle());
  const [categoryId, setCategoryId] = useState('0');
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();
  const start = () =>
    void run(async () => {
      if (busy) return;
      try {
        const res = await post<{ id: number }>('/stock/counts', { title, category_id: Number(categoryId) });
        notifyChanged();
        onClose();
        navigate(`/counts/${res.id}`);
      } catch (e) {
        setError(e);
      }
    });
  return (
    <Modal
      title="Start a stock count"
      onClose={onClose}
      onSubmit={start}
      footer={
        <>
          <CancelButton />
          <button type="button" className="btn btn-primary" disabled={busy} onClick={start}>
            Start counting
          </button>
        </>
      }
    >
      <div className="stack">
        <FormError error={error} />
        <Field label="Name">
          <input
            className="input"
            value={title}
            autoFocus
            data-autofocus
            onChange={(e) => setTitle(e.target.value)}
          />
        </Field>
        <Field label="What to count">
          <select className="input" value={categoryId} onChange={(e) => setCategoryId(e.target.value)}>
            <option value="0">Every product</option>
            {(cats.data ?? []).map((c) => (
              <option key={c.id} value={String(c.id)}>
                Only {c.name}
              </option>
            ))}
          </select>
        </Field>
        <p className="muted">
          You can keep selling while you count. Each item's expected number is taken at the moment you enter its count, so sales made during the count are not
          shown as missing.
        </p>
      </div>
    </Modal>
  );
}

interface CountDetail {
  count: CountRow & { finished_at: string | null };
  items: CountItem[];
}

interface FinishAnswer {
  changed: number;
  counted: number;
  short_qty: number;
  short_cost: number;
  short_retail: number;
  over_qty: number;
  over_cost: number;
}

// Moves the focus to the first box of the row after `row`; false when there is none.
function focusRowAfter(row: HTMLElement | null): boolean {
  const next = row?.nextElementSibling as HTMLElement | null;
  const input = next?.querySelector<HTMLInputElement>('.count-input input');
  if (!input) return false;
  input.focus();
  input.select();
  return true;
}

function CountCell({ item, product, countId, onSaved }: { item: CountItem; product?: Product; countId: number; onSaved: () => void }) {
  const saved = item.counted === null || item.counted === undefined ? '' : String(item.counted);
  const [text, setText] = useState(saved);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => setText(saved), [saved]);

  const commit = async () => {
    if (text === saved) return;
    const entry = readCountEntry(text);
    if (entry.kind === 'bad') {
      toast.error(BAD_COUNT);
      setText(saved);
      return;
    }
    try {
      await put(`/stock/counts/${countId}/items/${item.product_id}`, { counted: entry.kind === 'empty' ? null : entry.n });
      onSaved();
    } catch (e) {
      toast.error(e);
      setText(saved);
    }
  };
  // Leaving the cell saves it; on the last row Enter saves in place.
  const next = () => {
    if (!focusRowAfter(box.current?.closest('tr') ?? null)) void commit();
  };
  const hasPacks = (product?.packs.length ?? 0) > 0;

  return (
    <div
      ref={box}
      className="count-input"
      onBlur={(e) => {
        // Saved once the focus leaves the cell, not when it moves between its two boxes.
        if (!box.current?.contains(e.relatedTarget as Node | null)) void commit();
      }}
    >
      {hasPacks && product ? (
        <QuantityInput product={product} value={text} onChange={setText} onEnter={next} />
      ) : (
        <input
          className="input input-qty"
          type="text"
          inputMode="numeric"
          autoComplete="off"
          aria-label={`Count of ${item.name}`}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onFocus={(e) => e.target.select()}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              next();
            }
          }}
        />
      )}
    </div>
  );
}

function CountSheet({ id }: { id: number }) {
  const { isAdmin, cur } = useSession();
  const res = useResource<CountDetail>(`/stock/counts/${id}`);
  const products = useResource<Product[]>('/products?status=all');
  const { reload } = res;
  useEffect(() => onChanged(() => void reload()), [reload]);
  const [text, setText] = useState('');
  const [filter, setFilter] = useState<CountFilter>('all');
  const [result, setResult] = useState<FinishAnswer | null>(null);
  const [busy, run] = useBusy();
  const table = useRef<HTMLTableSectionElement>(null);

  const byId = useMemo(() => new Map((products.data ?? []).map((p) => [p.id, p])), [products.data]);
  const d = res.data;
  const items = d?.items ?? [];
  const open = d?.count.status === 'open';
  const totals = countTotals(items);
  const search = text.trim();
  const lower = search.toLowerCase();
  const rows = items.filter((i) => {
    if (!countFilterMatches(i, filter)) return false;
    if (!search) return true;
    if (i.name.toLowerCase().includes(lower) || i.barcode === search) return true;
    const p = byId.get(i.product_id);
    return !!p && hasBarcode(p, search);
  });

  const finish = async () => {
    const notCounted = totals.items - totals.counted;
    let body = `Stock for the ${countOf(totals.counted, 'counted product')} will be set to what you counted.`;
    if (notCounted > 0) body += ` ${countOf(notCounted, 'product')} ${notCounted === 1 ? 'was' : 'were'} not counted and will not change.`;
    if (isAdmin) body += ` Missing stock worth ${cur} ${moneyText(totals.shortValue)} at cost will be recorded as a loss.`;
    if (!(await askConfirm({ title: 'Finish the stock count?', body, yesLabel: 'Finish count' }))) return;
    await run(async () => {
      try {
        const answer = await post<FinishAnswer>(`/stock/counts/${id}/finish`, {});
        setResult(answer);
        notifyChanged();
        void reload();
      } catch (e) {
        toast.error(e);
      }
    });
  };

  const cancel = async () => {
    const yes = await askConfirm({
      title: 'Cancel this stock count?',
      body: 'Nothing in stock will change. The counts entered so far are kept for reference.',
      yesLabel: 'Cancel count',
      noLabel: 'Keep counting',
      danger: true,
    });
    if (!yes) return;
    await run(async () => {
      try {
        await post(`/stock/counts/${id}/finish`, { cancel: true });
        toast.ok('Stock count cancelled. Nothing in stock changed.');
        notifyChanged();
        void reload();
      } catch (e) {
        toast.error(e);
      }
    });
  };

  let sub = d ? `${totals.counted} of ${countOf(totals.items, 'product')} counted.` : '';
  if (d && d.count.status === 'completed') sub += ` Finished ${whenText(d.count.finished_at)}.`;
  if (d && d.count.status === 'cancelled') sub += ` Cancelled ${whenText(d.count.finished_at)}.`;

  const filters = [
    { value: 'all' as const, label: 'All' },
    { value: 'todo' as const, label: 'Not counted' },
    { value: 'done' as const, label: 'Counted' },
    ...(isAdmin ? [{ value: 'diff' as const, label: 'Differences' }] : []),
  ];

  return (
    <div className="page page-fill">
      <PageHead
        title={
          <span className="row-gap">
            <button type="button" className="icon-btn" aria-label="Back to stock counts" onClick={() => navigate('/counts')}>
              <Icon name="back" />
            </button>
            {d?.count.title ?? 'Stock count'}
          </span>
        }
        subtitle={sub}
        actions={
          isAdmin &&
          open && (
            <>
              <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void cancel()}>
                Cancel count
              </button>
              <button type="button" className="btn btn-primary" disabled={busy || totals.counted === 0} onClick={() => void finish()}>
                Finish count
              </button>
            </>
          )
        }
      />
      <ErrorBox error={res.error} />
      {isAdmin && d && (
        <div className="grid-3 tiles tiles-inline">
          <div className="tile">
            <div className="tile-label">Counted</div>
            <div className="tile-value">
              {totals.counted} / {totals.items}
            </div>
          </div>
          <div className="tile">
            <div className="tile-label">Missing so far (at cost)</div>
            <div className={`tile-value${totals.shortValue > 0 ? ' text-red' : ''}`}>
              <Money value={totals.shortValue} cur={cur} />
            </div>
          </div>
          <div className="tile">
            <div className="tile-label">Extra found (at cost)</div>
            <div className="tile-value">
              <Money value={totals.overValue} cur={cur} />
            </div>
          </div>
        </div>
      )}
      <div className="filter-bar">
        <SearchBox
          value={text}
          onChange={setText}
          placeholder="Find or scan the item you are holding"
          autoFocus
          className="filter-search"
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              const input = table.current?.querySelector<HTMLInputElement>('.count-input input');
              input?.focus();
              input?.select();
            }
          }}
        />
        <Segmented label="Show" value={filter} onChange={setFilter} options={filters} />
      </div>
      {!d ? (
        res.error ? null : <Loading />
      ) : (
        <div className="panel table-wrap list-scroll">
          {rows.length === 0 ? (
            <EmptyState icon="clipboard" title="Nothing here" />
          ) : (
            <table className="table count-table">
              <thead>
                <tr>
                  <th>Product</th>
                  <th>Category</th>
                  {isAdmin && <th className="num">System says</th>}
                  <th>Counted</th>
                  {isAdmin && <th className="num">Difference</th>}
                  {isAdmin && <th className="num">Value</th>}
                  <th>Counted by</th>
                </tr>
              </thead>
              <tbody ref={table}>
                {rows.map((i) => {
                  const done = i.counted !== null && i.counted !== undefined;
                  const v = i.variance ?? 0;
                  return (
                    <tr key={i.product_id}>
                      <td className="cell-name">
                        <div className="name-wrap name-clamp" title={i.name}>
                        {i.name}
                      </div>
                        {i.barcode && <div className="muted mono small">{i.barcode}</div>}
                      </td>
                      <td>{i.category || '—'}</td>
                      {isAdmin && <td className="num">{done ? i.expected : i.current_stock}</td>}
                      <td>
                        {open ? (
                          <CountCell item={i} product={byId.get(i.product_id)} countId={id} onSaved={() => void reload()} />
                        ) : done ? (
                          i.counted
                        ) : (
                          '—'
                        )}
                      </td>
                      {isAdmin && <td className={`num${done && v < 0 ? ' text-red' : done && v > 0 ? ' text-green' : ''}`}>{done ? signedText(v) : '—'}</td>}
                      {isAdmin && <td className="num">{done ? moneyText(v * (i.unit_cost ?? 0)) : '—'}</td>}
                      <td>{i.counted_by_name || '—'}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </div>
      )}
      {result && (
        <Modal
          title="Stock count finished"
          onClose={() => setResult(null)}
          footer={
            <button type="button" className="btn btn-primary" data-autofocus onClick={() => setResult(null)}>
              Done
            </button>
          }
        >
          <div className="stack">
            <p>Stock updated for {countOf(result.changed, 'product')}.</p>
            <dl className="facts">
              <dt>Products counted</dt>
              <dd>{result.counted}</dd>
              <dt>Items missing</dt>
              <dd>{result.short_qty}</dd>
              <dt>Value missing at cost</dt>
              <dd>
                <Money value={result.short_cost} cur={cur} />
              </dd>
              <dt>Value missing at selling price</dt>
              <dd>
                <Money value={result.short_retail} cur={cur} />
              </dd>
              <dt>Extra items found</dt>
              <dd>
                {result.over_qty} (<Money value={result.over_cost} cur={cur} />)
              </dd>
            </dl>
          </div>
        </Modal>
      )}
    </div>
  );
}
