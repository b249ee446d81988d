import { useMemo, useRef, useState } from 'react';
import { post, put } from '../api/client';
import { useResource } from '../api/resource';
import { notifyChanged } from '../lib/events';
import { moneyText, parseWholeNumber } from '../lib/money';
import { countText, pluralWord, unitWord, type Pack } from '../lib/text';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { MoneyInput } from '../ui/MoneyInput';
import { QuantityInput } from '../ui/QuantityInput';
import { SuggestInput } from '../ui/SuggestInput';
import { FormError, formComplaint, useBusy } from '../ui/bits';
import { CheckOption } from '../ui/controls';
import { Icon } from '../ui/icons';
import { toast } from '../ui/toast';
import { capitalised, marginOf, UNIT_WORDS, type Product } from '../stock/words';
import type { Category } from './ProductsScreen';

interface SizeRow {
  key: number;
  id: number;
  name: string;
  qty: string;
  price: number | undefined;
  barcode: string;
}

const digits = (s: string, max: number) => s.replace(/\D/g, '').slice(0, max);
let nextKey = 1;

// Enter in a barcode box does nothing: a scanner ends with Enter and must not
// submit the form.
const swallowEnter = (e: React.KeyboardEvent) => {
  if (e.key === 'Enter') {
    e.preventDefault();
    e.stopPropagation();
  }
};

export function largestSize(rows: { name: string; qty: string }[]): { name: string; qty: number } | undefined {
  let best: { name: string; qty: number } | undefined;
  for (const r of rows) {
    const q = Number(r.qty || '0');
    if (q >= 2 && (!best || q > best.qty)) best = { name: r.name.trim() || 'Pack', qty: q };
  }
  return best;
}

// The half size offered for the largest pack: an even number of at least 4
// pieces whose half is not yet a size of its own.
export function halfSizeOffer(rows: { name: string; qty: string }[]): { name: string; qty: number } | undefined {
  const big = largestSize(rows);
  if (!big || big.qty < 4 || big.qty % 2 !== 0) return undefined;
  const half = big.qty / 2;
  if (rows.some((r) => Number(r.qty || '0') === half)) return undefined;
  return { name: `Half ${big.name.toLowerCase()}`, qty: half };
}

export function ProductForm({ product, onClose, onSplit, onDone }: { product?: Product; onClose: () => void; onSplit: (p: Product) => void; onDone?: () => void }) {
  const { cur } = useSession();
  const cats = useResource<Category[]>('/categories');
  const categoryNames = useMemo(() => (cats.data ?? []).map((c) => c.name), [cats.data]);
  const editing = !!product;
  const [name, setName] = useState(product?.name ?? '');
  const [barcode, setBarcode] = useState(product?.barcode ?? '');
  const [category, setCategory] = useState(product?.category ?? '');
  const [cost, setCost] = useState<number | undefined>(product ? product.cost_price ?? 0 : undefined);
  const [price, setPrice] = useState<number | undefined>(product?.sell_price);
  const [unit, setUnit] = useState(product?.unit || 'pc');
  const [reorder, setReorder] = useState(String(product?.reorder_level ?? 3));
  const [stock, setStock] = useState('');
  const [rows, setRows] = useState<SizeRow[]>(() =>
    (product?.packs ?? []).map((k) => ({ key: nextKey++, id: k.id, name: k.name, qty: String(k.qty), price: k.sell_price, barcode: k.barcode ?? '' })),
  );
  const [reason, setReason] = useState('');
  const [active, setActive] = useState(product ? product.active !== 0 : true);
  const [error, setError] = useState<unknown>();
  const [busy, run] = useBusy();
  const lastName = useRef<HTMLInputElement>(null);

  const u = { unit };
  const one = unitWord(u);
  const many = unitWord(u, 2);
  const hasSizes = rows.length > 0;
  const hadSizes = (product?.packs.length ?? 0) > 0;
  const margin = price !== undefined && cost !== undefined ? marginOf(cost, price) : undefined;
  const big = largestSize(rows);
  const half = halfSizeOffer(rows);
  const priceChanged = editing && (price !== product.sell_price || (cost ?? 0) !== (product.cost_price ?? 0));

  // Opening stock is typed in the largest size typed so far.
  const counted = useMemo(() => ({ unit, packs: big ? [{ name: big.name, qty: big.qty } as Pack] : [] }), [unit, big?.name, big?.qty]);

  const setRow = (key: number, patch: Partial<SizeRow>) => setRows((rs) => rs.map((r) => (r.key === key ? { ...r, ...patch } : r)));
  const addRow = (name: string, qty = '') => {
    setRows((rs) => [...rs, { key: nextKey++, id: 0, name, qty, price: undefined, barcode: '' }]);
    setTimeout(() => lastName.current?.focus());
  };

  const save = () => {
    if (busy) return;
    const fail = (text: string) => setError(formComplaint(text));
    if (price === undefined) return fail(hasSizes ? `Enter the price of one ${one}.` : 'Enter the selling price.');
    if (rows.some((r) => !r.name.trim())) return fail('Give every pack size a name, e.g. Pack or Crate.');
    if (rows.some((r) => Number(r.qty || '0') < 2)) return fail(`A pack must hold 2 or more ${many}.`);
    if (rows.some((r) => r.price === undefined)) return fail('Enter the price of every pack size.');
    const body: Record<string, unknown> = {
      name,
      barcode,
      category_name: category,
      unit,
      cost_price: cost ?? 0,
      sell_price: price,
      reorder_level: parseWholeNumber(reorder) ?? 0,
      packs: rows.map((r) => ({ id: r.id, name: r.name.trim(), qty: Number(r.qty), sell_price: r.price, barcode: r.barcode.trim() })),
    };
    void run(async () => {
      try {
        if (product) {
          await put(`/products/${product.id}`, { ...body, active, reason });
          toast.ok(`${name} saved.`);
        } else {
          await post('/products', { ...body, stock: parseWholeNumber(stock) ?? 0 });
          toast.ok(`${name} added.`);
        }
        notifyChanged();
        onDone?.();
        onClose();
      } catch (e) {
        setError(e);
      }
    });
  };

  return (
    <Modal
      title={product ? `Edit ${product.name}` : 'Add a product'}
      onClose={onClose}
      onSubmit={save}
      size="wide"
      footer={
        <>
          <CancelButton />
          <button type="button" className="btn btn-primary" disabled={busy} onClick={save}>
            {product ? 'Save changes' : 'Add product'}
          </button>
        </>
      }
    >
      <div className="stack">
        <FormError error={error} />
        <Field label="Product name" hint="Write it the way you want it on the receipt, e.g. Milo 3 in 1 strip">
          <input className="input" value={name} onChange={(e) => setName(e.target.value)} data-autofocus autoFocus />
        </Field>
        <div className="grid-2">
          <Field label={hasSizes ? `Barcode of one ${one} (optional)` : 'Barcode (optional)'} hint="Click here and scan the item">
            <input className="input mono" value={barcode} onChange={(e) => setBarcode(e.target.value)} onKeyDown={swallowEnter} />
          </Field>
          <Field label="Category">
            <SuggestInput placeholder="e.g. Beverages" value={category} onChange={setCategory} options={categoryNames} />
          </Field>
          <Field
            label={hasSizes ? `Cost of one ${one} (${cur})` : `Cost price (${cur})`}
            hint={hasSizes ? `What one ${one} costs you` : 'What you pay the supplier for one'}
          >
            <MoneyInput value={cost} onChange={setCost} />
          </Field>
          <Field
            label={hasSizes ? `Price of one ${one} (${cur})` : `Selling price (${cur})`}
            hint={margin !== undefined && price !== undefined ? `Profit ${cur} ${moneyText(price - (cost ?? 0))} each (${margin}% margin)` : undefined}
          >
            <MoneyInput value={price} onChange={setPrice} />
          </Field>
          <Field label={hasSizes ? 'One piece is called' : 'Sold as'} hint={hasSizes ? 'e.g. bottle, sachet, tin' : undefined}>
            <SuggestInput value={unit} onChange={setUnit} options={UNIT_WORDS} />
          </Field>
          <Field label="Warn me when stock gets down to" hint={hasSizes ? `Counted in ${many}` : 'The computer tells you when it is running low'}>
            <input className="input" inputMode="numeric" value={reorder} onChange={(e) => setReorder(digits(e.target.value, 9))} />
          </Field>
        </div>
        {product ? (
          <Field label="Stock">
            <div className="muted">{countText(product)} in stock. To change it, use Adjust stock or a stock count, so the change is recorded.</div>
          </Field>
        ) : (
          <Field label="How many are in the shop now?" hint="Opening stock. Later deliveries go through Stock › Receive">
            <QuantityInput product={counted} value={stock} onChange={setStock} />
          </Field>
        )}

        <div className="sizes">
          <div className="sizes-title">Sizes it is sold in</div>
          <p className="muted small">
            {hasSizes
              ? `Sell a pack, part of a pack or one ${one}. Stock, cost and the price above are for one ${one}.`
              : product
                ? `${product.name} is sold as one ${unitWord({ unit: product.unit })} now.`
                : `Sold in packs too? Add a pack size, e.g. a pack of 12 bottles. Then the prices and stock above are for one ${one}.`}
          </p>
          {hasSizes && (
            <table className="table sizes-table">
              <thead>
                <tr>
                  <th>Name</th>
                  <th>{capitalised(many)} in it</th>
                  <th>Price ({cur})</th>
                  <th>Barcode (optional)</th>
                  <th aria-label="Remove" />
                </tr>
              </thead>
              <tbody>
                {rows.map((r, i) => {
                  const q = Number(r.qty || '0');
                  const profit = r.price !== undefined && q >= 2 && cost !== undefined ? r.price - q * cost : undefined;
                  return (
                    <tr key={r.key}>
                      <td>
                        <input
                          ref={i === rows.length - 1 ? lastName : undefined}
                          className="input"
                          aria-label="Pack name"
                          placeholder="e.g. Pack"
                          value={r.name}
                          onChange={(e) => setRow(r.key, { name: e.target.value })}
                        />
                      </td>
                      <td>
                        <input className="input input-qty" aria-label={`${capitalised(many)} in it`} inputMode="numeric" value={r.qty} onChange={(e) => setRow(r.key, { qty: digits(e.target.value, 6) })} />
                      </td>
                      <td>
                        <MoneyInput aria-label="Pack price" value={r.price} onChange={(v) => setRow(r.key, { price: v })} />
                        {profit !== undefined && <div className={`small${profit < 0 ? ' text-red' : ' muted'}`}>Profit {moneyText(profit)}</div>}
                      </td>
                      <td>
                        <input className="input mono" aria-label="Pack barcode" value={r.barcode} onChange={(e) => setRow(r.key, { barcode: e.target.value })} onKeyDown={swallowEnter} />
                      </td>
                      <td>
                        <button
                          type="button"
                          className="icon-btn"
                          aria-label={`Remove ${r.name.trim() || 'this size'}`}
                          onClick={() => setRows((rs) => rs.filter((x) => x.key !== r.key))}
                        >
                          <Icon name="close" size={16} />
                        </button>
                      </td>
                    </tr>
                  );
                })}
                <tr className="size-piece">
                  <td>{unit}</td>
                  <td>1</td>
                  <td>{price === undefined ? '—' : moneyText(price)}</td>
                  <td colSpan={2}>The price above</td>
                </tr>
              </tbody>
            </table>
          )}
          <div className="row-gap">
            <button type="button" className="btn btn-sm" onClick={() => addRow(rows.length === 0 ? 'Pack' : '')}>
              Add a pack size
            </button>
            {half && (
              <button type="button" className="btn btn-sm" onClick={() => addRow(half.name, String(half.qty))}>
                Add {half.name.toLowerCase()} ({half.qty})
              </button>
            )}
            {product && !hadSizes && !hasSizes && (
              <button type="button" className="btn btn-sm" onClick={() => onSplit(product)}>
                Sell in pieces too
              </button>
            )}
          </div>
          {product && !hadSizes && !hasSizes && (
            <p className="muted small">
              Sell in pieces too if one {unitWord({ unit: product.unit })} is really a pack and customers want half a pack or single pieces. The stock is changed to pieces. Add a pack size if {product.name} is already counted in single pieces and you also sell it in packs.
            </p>
          )}
          {product && !hadSizes && hasSizes && (
            <div className="warn-box">
              The stock stays {product.stock} {pluralWord(one)}. If {product.name} is counted in packs now, remove these sizes and use Sell in pieces too instead.
            </div>
          )}
        </div>

        {priceChanged && (
          <Field label="Why is the price changing? (optional)">
            <input className="input" placeholder="e.g. Supplier increased price" value={reason} onChange={(e) => setReason(e.target.value)} />
          </Field>
        )}
        {product && (
          <CheckOption checked={active} onChange={setActive} title="For sale" description="Turn off to hide this product from the Sell screen. Its sales history is kept." />
        )}
      </div>
    </Modal>
  );
}
