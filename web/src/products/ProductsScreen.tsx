import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { exportRows } from '../api/export';
import { queryString } from '../api/client';
import { useResource } from '../api/resource';
import { onChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { countText, unitWord } from '../lib/text';
import { navigate, useRoute } from '../screens/routes';
import { useSession } from '../session';
import { EmptyState, ErrorBox, Loading, PageHead } from '../ui/bits';
import { SearchBox, Segmented } from '../ui/controls';
import { Icon } from '../ui/icons';
import { rowLink } from '../ui/rows';
import { hasBarcode, marginOf, stockFilterMatches, type Product, type StockFilter } from '../stock/words';
import '../stock/back-office.css';
import { ProductDialogs, type ProductDialog } from './ProductDialogs';
import { ProductDrawer } from './ProductDrawer';

export interface Category {
  id: number;
  name: string;
}

// Rows drawn at first and added per step as the list scrolls: 20,000 rows at
// once would take seconds to lay out, and a tall screen shows about 20. Every
// keystroke draws them again, so no more than a screenful and a little.
export const ROW_STEP = 24;

function useGrowingCount(resetKey: unknown) {
  const [shown, setShown] = useState(ROW_STEP);
  const [key, setKey] = useState(resetKey);
  const sentinel = useRef<HTMLTableRowElement>(null);
  // Back to the first step in the same render as the new list, rather than
  // drawing the longer list once before an effect cuts it.
  if (key !== resetKey) {
    setKey(resetKey);
    setShown(ROW_STEP);
  }
  useEffect(() => {
    const el = sentinel.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const io = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setShown((n) => n + ROW_STEP);
      },
      { rootMargin: '400px' },
    );
    io.observe(el);
    return () => io.disconnect();
  });
  return { shown, sentinel, more: () => setShown((n) => n + ROW_STEP) };
}

function readFilter(q: URLSearchParams, admin: boolean): StockFilter {
  const f = q.get('filter');
  if (f === 'low' || f === 'out' || (f === 'hidden' && admin)) return f;
  return 'all';
}

export function StockCell({ p }: { p: Product }) {
  if (p.stock <= 0) return <span className="chip chip-red">{countText(p)} finished</span>;
  if (p.stock <= p.reorder_level) return <span className="chip chip-amber">{countText(p)} low</span>;
  return (
    <span>
      {countText(p)}
      {p.packs.length === 0 && <span className="muted"> {unitWord(p, p.stock)}</span>}
    </span>
  );
}

// One row, drawn again only when its product changes: a keystroke that
// narrows the list keeps the rows that stay.
const ProductRow = memo(function ProductRow({
  p,
  isAdmin,
  setDialog,
}: {
  p: Product;
  isAdmin: boolean;
  setDialog: (d: ProductDialog) => void;
}) {
  const margin = isAdmin ? marginOf(p.cost_price ?? 0, p.sell_price) : undefined;
  return (
    <tr {...(isAdmin ? rowLink(() => navigate(`/products/${p.id}`)) : {})}>
      <td className="cell-name">
        <div className="name-wrap name-clamp" title={p.name}>
          {p.name}
        </div>
        {p.barcode && <div className="muted mono small">{p.barcode}</div>}
      </td>
      <td>{p.category || '—'}</td>
      {isAdmin && <td className="num">{moneyText(p.cost_price ?? 0)}</td>}
      <td className="num">
        {moneyText(p.sell_price)}
        {p.packs.length > 0 && <span className="muted"> a {unitWord(p)}</span>}
        {p.packs.map((k) => (
          <div key={k.id} className="muted small">
            {k.name} {moneyText(k.sell_price)}
          </div>
        ))}
      </td>
      {isAdmin && (
        <td className={`num${margin !== undefined && margin < 5 ? ' text-red' : ''}`}>{margin === undefined ? '—' : `${margin}%`}</td>
      )}
      <td className="num">
        <StockCell p={p} />
      </td>
      {isAdmin && (
        <td className="cell-buttons" onClick={(e) => e.stopPropagation()}>
          <button type="button" className="btn btn-sm" title="Change price" onClick={() => setDialog({ kind: 'price', product: p })}>
            Price
          </button>
          <button type="button" className="btn btn-sm" title="Adjust stock" onClick={() => setDialog({ kind: 'adjust', product: p })}>
            Stock
          </button>
          <button type="button" className="icon-btn" title="Edit" aria-label={`Edit ${p.name}`} onClick={() => setDialog({ kind: 'form', product: p })}>
            <Icon name="settings" size={18} />
          </button>
        </td>
      )}
    </tr>
  );
});

export function ProductsScreen({ arg }: { arg?: string }) {
  const { isAdmin } = useSession();
  const route = useRoute();
  const [filter, setFilter] = useState<StockFilter>(() => readFilter(route.query, isAdmin));
  const [categoryId, setCategoryId] = useState('');
  const [text, setText] = useState('');
  const [dialog, setDialog] = useState<ProductDialog | null>(null);

  const params = { status: filter === 'hidden' ? 'inactive' : 'active', category_id: categoryId };
  const path = `/products${queryString(params)}`;
  // The first rows in the same order are asked for first and shown until the
  // whole list comes: on a big shop the whole list takes a while, and reading
  // its megabytes beside them would hold up their drawing.
  const [askWhole, setAskWhole] = useState(false);
  const list = useResource<Product[]>(askWhole ? path : null);
  const firstRows = useResource<Product[]>(list.data ? null : `/products${queryString({ ...params, limit: ROW_STEP })}`);
  const firstAnswered = firstRows.data !== undefined || firstRows.error !== undefined;
  useEffect(() => {
    if (firstAnswered) setAskWhole(true);
  }, [firstAnswered]);
  const cats = useResource<Category[]>('/categories');
  const { reload } = list;
  useEffect(() => onChanged(() => void reload()), [reload]);

  const products = list.data ?? [];
  const search = text.trim();
  // Only the plain list can be shown from its first rows; a search or a
  // stock filter waits for the whole list.
  const preview = !list.data && !search && (filter === 'all' || filter === 'hidden') ? firstRows.data : undefined;
  // Names in lower case once per load, not once per keystroke.
  const lowerNames = useMemo(() => (list.data ?? []).map((p) => p.name.toLowerCase()), [list.data]);
  const rows = useMemo(() => {
    const lower = search.toLowerCase();
    return (list.data ?? []).filter(
      (p, i) => stockFilterMatches(p, filter) && (!search || lowerNames[i].includes(lower) || hasBarcode(p, search)),
    );
  }, [list.data, lowerNames, filter, search]);
  const { shown, sentinel, more } = useGrowingCount(`${path}|${filter}|${search}`);
  const shownRows = preview ?? rows.slice(0, shown);

  const drawerId = arg && /^\d+$/.test(arg) && isAdmin ? Number(arg) : undefined;

  const doExport = () => {
    const headers = ['Name', 'Barcode', 'Category', 'Unit', ...(isAdmin ? ['Cost price'] : []), 'Selling price', 'Stock', 'Low-stock level'];
    void exportRows(
      'products',
      headers,
      rows.map((p) => [
        p.name,
        p.barcode ?? '',
        p.category ?? '',
        p.unit,
        ...(isAdmin ? [moneyText(p.cost_price ?? 0)] : []),
        moneyText(p.sell_price),
        p.stock,
        p.reorder_level,
      ]),
    );
  };

  const filters = [
    { value: 'all' as const, label: 'All' },
    { value: 'low' as const, label: 'Running low' },
    { value: 'out' as const, label: 'Finished' },
    ...(isAdmin ? [{ value: 'hidden' as const, label: 'Hidden' }] : []),
  ];

  return (
    <div className="page page-fill">
      <PageHead
        title={isAdmin ? 'Products' : 'Prices and stock'}
        subtitle={list.data ? `${products.length} ${filter === 'hidden' ? 'hidden' : 'for sale'}` : undefined}
        actions={
          <>
            <button type="button" className="btn" disabled={rows.length === 0} onClick={doExport}>
              Export
            </button>
            {isAdmin && (
              <>
                <button type="button" className="btn" onClick={() => setDialog({ kind: 'import' })}>
                  Import from Excel
                </button>
                <button type="button" className="btn btn-primary" onClick={() => setDialog({ kind: 'form' })}>
                  Add product
                </button>
              </>
            )}
          </>
        }
      />
      <div className="filter-bar">
        <SearchBox value={text} onChange={setText} placeholder="Search name or scan barcode" autoFocus className="filter-search" />
        <Segmented label="Show" value={filter} onChange={setFilter} options={filters} />
        <select className="input filter-select" aria-label="Category" value={categoryId} onChange={(e) => setCategoryId(e.target.value)}>
          <option value="">All categories</option>
          {(cats.data ?? []).map((c) => (
            <option key={c.id} value={String(c.id)}>
              {c.name}
            </option>
          ))}
        </select>
      </div>
      <ErrorBox error={list.error} />
      {!list.data && !preview?.length ? (
        list.error ? null : <Loading />
      ) : shownRows.length === 0 ? (
        <div className="panel">
          {products.length > 0 || filter !== 'all' || categoryId ? (
            <EmptyState icon="tag" title="No product matches" />
          ) : (
            <EmptyState
              icon="tag"
              title="No products yet"
              text={isAdmin ? 'Add your products one by one, or import your whole list from an Excel file.' : undefined}
              action={
                isAdmin && (
                  <>
                    <button type="button" className="btn btn-primary" onClick={() => setDialog({ kind: 'form' })}>
                      Add product
                    </button>{' '}
                    <button type="button" className="btn" onClick={() => setDialog({ kind: 'import' })}>
                      Import from Excel
                    </button>
                  </>
                )
              }
            />
          )}
        </div>
      ) : (
        <div className="panel table-wrap list-scroll">
          <table className="table product-table">
            <thead>
              <tr>
                <th>Product</th>
                <th>Category</th>
                {isAdmin && <th className="num">Cost</th>}
                <th className="num">Price</th>
                {isAdmin && <th className="num">Margin</th>}
                <th className="num">In stock</th>
                {isAdmin && <th aria-label="Actions" />}
              </tr>
            </thead>
            <tbody>
              {shownRows.map((p) => (
                <ProductRow key={p.id} p={p} isAdmin={isAdmin} setDialog={setDialog} />
              ))}
              {!preview && shown < rows.length && (
                <tr ref={sentinel} className="more-row">
                  <td colSpan={7}>
                    <button type="button" className="btn btn-ghost btn-sm" onClick={more}>
                      Showing {shown} of {rows.length}…
                    </button>
                  </td>
                </tr>
              )}
            </tbody>
          </table>
        </div>
      )}
      {drawerId !== undefined && (
        <ProductDrawer id={drawerId} onClose={() => navigate('/products')} onOpen={(d) => setDialog(d)} />
      )}
      {dialog && <ProductDialogs dialog={dialog} setDialog={setDialog} onDone={() => void list.reload()} />}
    </div>
  );
}
