import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { del, post } from '../api/client';
import { clockText, parseServerTime } from '../lib/dates';
import { notifyChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { useSession } from '../session';
import { askConfirm } from '../ui/ConfirmDialog';
import { Kbd, Money } from '../ui/bits';
import { Icon } from '../ui/icons';
import { useDialogOpen } from '../ui/layers';
import { toast } from '../ui/toast';
import { SPOT_SCREEN, ToastSpot } from '../ui/toastSpot';
import {
  findLine,
  itemCount,
  loadStoredBill,
  parseBill,
  piecesInBill,
  removeLine,
  selectionAfterRemove,
  setLineQty,
  storeBill,
  subtotalOf,
  withLines,
  type Bill,
  type BillLine,
} from './bill';
import { BillTable } from './BillTable';
import {
  findByBarcode,
  hitName,
  hitPrice,
  hitSize,
  makeCatalogue,
  overStockMessage,
  readSearchText,
  repriceLines,
  searchProducts,
  stockWords,
  type Hit,
} from './catalogue';
import { PaymentDialog, type SaleAnswer } from './PaymentDialog';
import { ShiftGate } from './ShiftGate';
import { Suggestions } from './Suggestions';
import { DiscountDialog, HeldBillsDialog, HoldDialog, type HeldBill } from './TillDialogs';
import { stockAlertText } from './payment';
import { useTillData } from './useTillData';
import { countOf } from '../lib/text';

type DialogName = 'none' | 'pay' | 'discount' | 'hold' | 'held';

// Cart events only feed the activity log: a failure never blocks selling.
function cartEvent(action: string, details: Record<string, unknown>): void {
  post('/cart-events', { action, details }).catch(() => undefined);
}

const FLASH_MS = 750;

export function TillScreen() {
  const { user, settings, isAdmin, cur } = useSession();
  const data = useTillData();
  const { catalogue, shift } = data;

  const [bill, setBillState] = useState<Bill>(() => loadStoredBill(user.id));
  const [selected, setSelected] = useState<number | null>(null);
  const [flash, setFlash] = useState<{ index: number; n: number } | null>(null);
  const [search, setSearch] = useState('');
  const [qtyText, setQtyText] = useState('1');
  // The highlighted suggestion belongs to the text it was chosen for; new
  // text starts again at the first. Kept together rather than reset by an
  // effect: that reset was a second render after every key, and a scanner's
  // burst of keys, each adding one before the last was drawn, ran into the
  // library's limit on updates in a row, which dropped a key or left the
  // scanned code in the box.
  const [pick, setPick] = useState({ query: '', index: 0 });
  const [dialog, setDialog] = useState<DialogName>('none');
  const otherDialog = useDialogOpen();

  const searchRef = useRef<HTMLInputElement>(null);
  const qtyRef = useRef<HTMLInputElement>(null);
  const billRef = useRef(bill);
  billRef.current = bill;

  const canDiscount = isAdmin || settings.sales_can_discount === '1';
  const allowNegative = settings.allow_negative_stock === '1';
  const requireShift = settings.require_shift === '1';
  const noShift = shift !== undefined && !shift.shift;

  const setBill = useCallback((next: Bill) => {
    billRef.current = next;
    setBillState(next);
  }, []);

  const focusSearch = useCallback(() => {
    searchRef.current?.focus();
  }, []);

  // The bill is kept per user, so it outlives a closed window or a sign-out.
  useEffect(() => {
    storeBill(user.id, bill);
  }, [user.id, bill]);

  useEffect(() => {
    if (billRef.current.lines.length > 0) toast.ok('Your unfinished bill was kept. Carry on selling.', { duration: 3000 });
  }, []);

  const { qty: prefixQty, query } = readSearchText(search);
  const suggestions = useMemo(() => searchProducts(catalogue, query), [catalogue, query]);
  const hi = pick.query === query ? pick.index : 0;
  const setHi = useCallback((index: number) => setPick({ query, index }), [query]);

  // ---- adding, changing and removing lines ----

  const addHit = useCallback(
    (hit: Hit, given: number | null) => {
      const boxQty = Number(qtyText) || 1;
      const qty = given ?? boxQty;
      if (qty <= 0) return;
      const { product, pack } = hit;
      const size = hitSize(hit);
      const cur = billRef.current;
      const inBill = piecesInBill(cur.lines, product.id);
      if (inBill + qty * size > product.stock) {
        if (!allowNegative) {
          toast.error(product.stock <= 0 ? `${product.name} is out of stock.` : overStockMessage(product, inBill));
          return;
        }
        toast.warn(
          product.stock <= 0
            ? `${product.name} shows 0 in stock. It was added, but check the shelf and record a delivery.`
            : `Only ${stockWords(product)} should be in stock. Added anyway.`,
        );
      }
      const packId = pack ? pack.id : 0;
      let index = findLine(cur.lines, product.id, packId);
      let lines: BillLine[];
      if (index >= 0) {
        lines = cur.lines.map((l, i) => (i === index ? { ...l, qty: l.qty + qty } : l));
      } else {
        index = cur.lines.length;
        lines = [
          ...cur.lines,
          {
            pid: product.id,
            packId,
            size,
            name: hitName(hit),
            price: hitPrice(hit),
            qty,
            stock: product.stock,
            reorder: product.reorder_level,
            unit: product.unit,
          },
        ];
      }
      setBill({ lines, discount: cur.discount });
      setSelected(index);
      setFlash((f) => ({ index, n: (f?.n ?? 0) + 1 }));
      setSearch('');
      setQtyText('1');
      focusSearch();
    },
    [qtyText, allowNegative, setBill, focusSearch],
  );

  useEffect(() => {
    if (!flash) return;
    const t = setTimeout(() => setFlash(null), FLASH_MS);
    return () => clearTimeout(t);
  }, [flash]);

  const dropLine = useCallback(
    (index: number) => {
      const cur = billRef.current;
      const l = cur.lines[index];
      if (!l) return;
      cartEvent('remove_item', { name: l.name, qty: l.qty, price: l.price, amount: l.qty * l.price });
      const next = removeLine(cur, index);
      setBill(next);
      setSelected(selectionAfterRemove(index, next.lines.length));
      focusSearch();
    },
    [setBill, focusSearch],
  );

  const changeQty = useCallback(
    (index: number, n: number) => {
      const cur = billRef.current;
      const l = cur.lines[index];
      if (!l) return;
      if (n <= 0) {
        dropLine(index);
        return;
      }
      if (n === l.qty) return;
      if (n > l.qty) {
        const product = catalogue.byId.get(l.pid);
        if (product && piecesInBill(cur.lines, l.pid) + (n - l.qty) * l.size > product.stock) {
          if (!allowNegative) {
            toast.error(overStockMessage(product, piecesInBill(cur.lines, l.pid)));
            return;
          }
          toast.warn(`Only ${stockWords(product)} should be in stock.`);
        }
      } else {
        cartEvent('reduce_qty', { name: l.name, from: l.qty, to: n, price: l.price });
      }
      setBill(setLineQty(cur, index, n));
    },
    [catalogue, allowNegative, dropLine, setBill],
  );

  const clearBill = useCallback(async () => {
    const cur = billRef.current;
    if (cur.lines.length > 0) {
      const yes = await askConfirm({
        title: 'Clear this bill?',
        body: `All ${countOf(cur.lines.length, 'item')} will be removed. This is recorded in the activity log.`,
        yesLabel: 'Clear bill',
        danger: true,
      });
      if (yes) {
        cartEvent('clear_cart', {
          items: cur.lines.map((l) => ({ name: l.name, qty: l.qty, price: l.price })),
          total: subtotalOf(cur.lines) - cur.discount,
        });
        setBill({ lines: [], discount: 0 });
        setSelected(null);
      }
    }
    focusSearch();
  }, [setBill, focusSearch]);

  // ---- dialogs ----

  const openPayment = useCallback(() => {
    if (billRef.current.lines.length === 0) {
      toast.warn('Add items to the bill first.');
      focusSearch();
      return;
    }
    if (requireShift && !shift?.shift) {
      toast.warn('Start your shift first.');
      return;
    }
    setDialog('pay');
  }, [requireShift, shift, focusSearch]);

  const closeDialog = useCallback(() => {
    setDialog('none');
    setTimeout(focusSearch, 0);
  }, [focusSearch]);

  const holdOrList = useCallback(() => {
    setDialog(billRef.current.lines.length > 0 ? 'hold' : 'held');
  }, []);

  const holdBill = useCallback(
    async (label: string) => {
      const cur = billRef.current;
      try {
        await post('/held', { label, payload: JSON.stringify({ lines: cur.lines, discount: cur.discount }) });
      } catch (e) {
        toast.error(e);
        return;
      }
      setBill({ lines: [], discount: 0 });
      setSelected(null);
      closeDialog();
      void data.loadHeldCount();
      toast.ok('Bill is on hold. Press F8 to bring it back.');
    },
    [setBill, closeDialog, data],
  );

  const bringBack = useCallback(
    async (held: HeldBill) => {
      let payload: Bill;
      try {
        payload = parseBill(held.payload);
      } catch (e) {
        toast.error(e);
        return;
      }
      if (billRef.current.lines.length > 0) {
        const yes = await askConfirm({
          title: 'Replace the current bill?',
          body: 'Hold the current bill first if you still need it.',
          yesLabel: 'Replace',
        });
        if (!yes) return;
      }
      try {
        await del(`/held/${held.id}`);
      } catch (e) {
        toast.error(e);
        return;
      }
      setBill(payload);
      setSelected(null);
      closeDialog();
      void data.loadHeldCount();
      const list = await data.loadProducts();
      if (list) {
        // Held bills come back at today's prices, without the things no longer sold.
        const { lines } = repriceLines(makeCatalogue(list), billRef.current.lines, true);
        setBill(withLines(billRef.current, lines));
      }
      focusSearch();
    },
    [setBill, closeDialog, data, focusSearch],
  );

  // ---- after a sale, and when the program says prices changed ----

  const afterSale = useCallback(
    async (answer: SaleAnswer) => {
      setBill({ lines: [], discount: 0 });
      setSelected(null);
      const list = await data.loadProducts();
      void data.loadShift();
      notifyChanged();
      const byId = new Map((list ?? catalogue.products).map((p) => [p.id, p]));
      for (const a of answer.stock_alerts ?? []) {
        toast.warn(stockAlertText(a, byId.get(a.id)?.packs), { duration: 7000 });
      }
    },
    [setBill, data, catalogue],
  );

  const updatePrices = useCallback(async () => {
    const list = await data.loadProducts();
    if (!list) return;
    const { lines, changed } = repriceLines(makeCatalogue(list), billRef.current.lines, false);
    setBill(withLines(billRef.current, lines));
    if (changed.length) {
      toast.warn(`Price updated: ${changed.map((c) => `${c.name} is now ${cur} ${moneyText(c.price)}`).join('; ')}`);
    }
  }, [data, setBill, cur]);

  // ---- keys ----

  const dialogOpen = dialog !== 'none' || otherDialog;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (dialogOpen) return;
      switch (e.key) {
        case 'F2':
          e.preventDefault();
          focusSearch();
          break;
        case 'F3':
          e.preventDefault();
          qtyRef.current?.focus();
          qtyRef.current?.select();
          break;
        case 'F4':
          e.preventDefault();
          if (canDiscount && billRef.current.lines.length > 0) setDialog('discount');
          break;
        case 'F8':
          e.preventDefault();
          holdOrList();
          break;
        case 'F9':
          e.preventDefault();
          openPayment();
          break;
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [dialogOpen, canDiscount, holdOrList, openPayment, focusSearch]);

  const onSearchKey = (e: React.KeyboardEvent<HTMLInputElement>) => {
    const text = e.currentTarget.value;
    const empty = text.trim() === '';
    const lines = billRef.current.lines;
    switch (e.key) {
      case 'Enter': {
        e.preventDefault();
        if (empty) {
          if (lines.length > 0) openPayment();
          return;
        }
        const read = readSearchText(text);
        const scanned = findByBarcode(catalogue, read.query.trim());
        if (scanned) addHit(scanned, read.qty);
        else if (suggestions[hi]) addHit(suggestions[hi], read.qty);
        else toast.warn(`Nothing called “${read.query.trim()}”. Check the spelling or ask the admin to add it.`);
        return;
      }
      case 'ArrowDown':
      case 'ArrowUp': {
        e.preventDefault();
        const step = e.key === 'ArrowDown' ? 1 : -1;
        if (!empty) {
          if (suggestions.length) setHi((hi + step + suggestions.length) % suggestions.length);
        } else if (lines.length) {
          setSelected((s) => (s === null ? (step > 0 ? 0 : lines.length - 1) : Math.max(0, Math.min(lines.length - 1, s + step))));
        }
        return;
      }
      case 'Escape':
        if (text !== '') {
          e.preventDefault();
          setSearch('');
        }
        return;
    }
    if (!empty || selected === null) return;
    if (e.key === '+' || e.key === '=') {
      e.preventDefault();
      changeQty(selected, lines[selected].qty + 1);
    } else if (e.key === '-' || e.key === '−') {
      e.preventDefault();
      changeQty(selected, lines[selected].qty - 1);
    } else if (e.key === 'Delete') {
      e.preventDefault();
      dropLine(selected);
    }
  };

  if (shift === undefined) return <div className="till" />;
  if (requireShift && noShift) return <ShiftGate onStarted={data.loadShift} />;

  const subtotal = subtotalOf(bill.lines);
  const total = subtotal - bill.discount;
  const count = itemCount(bill.lines);
  const empty = bill.lines.length === 0;
  const opened = shift.shift ? parseServerTime(shift.shift.opened_at) : undefined;

  return (
    <div className="till">
      <section className="till-left">
        <div className="till-find">
          <label className="till-qty">
            <span className="field-label">Qty (F3)</span>
            <input
              ref={qtyRef}
              className="input till-qty-input"
              inputMode="numeric"
              autoComplete="off"
              value={qtyText}
              onChange={(e) => setQtyText(e.target.value.replace(/\D/g, '').slice(0, 4))}
              onFocus={(e) => e.target.select()}
              onKeyDown={(e) => {
                if (e.key === 'Enter' || (e.key === 'Tab' && !e.shiftKey)) {
                  e.preventDefault();
                  focusSearch();
                }
              }}
            />
          </label>
          <div className="till-search">
            <Icon name={search ? 'search' : 'scan'} size={22} className="till-search-icon" />
            <input
              ref={searchRef}
              className="input till-search-input"
              placeholder="Type the item name or scan the barcode"
              aria-label="Find item"
              autoComplete="off"
              autoCorrect="off"
              autoCapitalize="off"
              spellCheck={false}
              autoFocus
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              onKeyDown={onSearchKey}
            />
            {!search && (
              <span className="till-search-key">
                <Kbd>F2</Kbd>
              </span>
            )}
            {search.trim() !== '' && (
              <Suggestions
                query={query}
                hits={suggestions}
                highlighted={hi}
                lines={bill.lines}
                onHighlight={setHi}
                onPick={(h) => addHit(h, prefixQty)}
              />
            )}
          </div>
        </div>
        <div className="panel till-bill">
          {empty ? (
            <div className="till-empty">
              <Icon name="sell" size={40} className="empty-icon" />
              <div className="empty-title">Start a new bill</div>
              <div className="empty-text">Type an item and press Enter. It drops into the bill and the total adds up.</div>
              <dl className="key-guide">
                <dt><Kbd>Enter</Kbd></dt>
                <dd>Add the highlighted item</dd>
                <dt><Kbd>3*milo</Kbd></dt>
                <dd>Add 3 at once</dd>
                <dt><Kbd>↑ ↓</Kbd></dt>
                <dd>Move between items</dd>
                <dt><Kbd>+ −</Kbd></dt>
                <dd>Change quantity of the selected line</dd>
                <dt><Kbd>F9</Kbd></dt>
                <dd>Take payment</dd>
                <dt><Kbd>F8</Kbd></dt>
                <dd>Hold this bill / see held bills</dd>
              </dl>
            </div>
          ) : (
            <BillTable
              lines={bill.lines}
              catalogue={catalogue}
              selected={selected}
              flash={flash?.index ?? null}
              onSelect={setSelected}
              onQty={changeQty}
              onRemove={dropLine}
              onDone={focusSearch}
            />
          )}
        </div>
        <div className="till-foot muted">
          <span>
            <Kbd>Enter</Kbd> on an empty search box also opens payment.
          </span>
          <a href="#/sales">{isAdmin ? 'Recent sales' : 'My sales today'}</a>
        </div>
      </section>

      <aside className="till-right panel">
        <div className="till-sum">
          <h2 className="till-sum-head">
            Bill{' '}
            <span className="muted">
              {bill.lines.length} {bill.lines.length === 1 ? 'line' : 'lines'}, {count} {count === 1 ? 'item' : 'items'}
            </span>
          </h2>
          <div className="till-sum-row">
            <span>Subtotal</span>
            <Money value={subtotal} />
          </div>
          {bill.discount > 0 && (
            <div className="till-sum-row">
              <span>
                Discount{' '}
                <button
                  type="button"
                  className="btn btn-ghost btn-sm"
                  onClick={() => {
                    setBill({ ...billRef.current, discount: 0 });
                    focusSearch();
                  }}
                >
                  Remove
                </button>
              </span>
              <span className="till-discount">
                <Money value={-bill.discount} />
              </span>
            </div>
          )}
          <div className="till-total">
            <span className="till-total-label">Total to pay</span>
            <span className="till-total-value" data-testid="till-total">
              <span className="money-sign">{cur}</span> {moneyText(total)}
            </span>
          </div>
        </div>
        <div className="till-actions">
          <button type="button" className="btn btn-primary btn-xl btn-block" disabled={empty} onClick={openPayment}>
            Take payment <Kbd>F9</Kbd>
          </button>
          <div className="till-actions-row">
            <button type="button" className="btn" disabled={empty} onClick={() => setDialog('hold')}>
              Hold <Kbd>F8</Kbd>
            </button>
            <button type="button" className="btn" onClick={() => setDialog('held')}>
              Held bills{data.heldCount > 0 ? ` (${data.heldCount})` : ''}
            </button>
          </div>
          <div className="till-actions-row">
            {canDiscount && (
              <button type="button" className="btn" disabled={empty} onClick={() => setDialog('discount')}>
                Discount <Kbd>F4</Kbd>
              </button>
            )}
            <button type="button" className="btn btn-danger" disabled={empty} onClick={() => void clearBill()}>
              Clear bill
            </button>
          </div>
        </div>
        {/* The free room under the buttons: notices there hide neither the bill nor
            the shift; when they do not fit, they go to the lane under the page. */}
        <ToastSpot level={SPOT_SCREEN} className="till-toasts" limited />
        <div className="till-shift">
          {shift.shift ? (
            <>
              <span>
                Shift since {opened ? clockText(opened) : '—'}: {shift.figures?.sales_count ?? 0} sales, {cur}{' '}
                {moneyText(shift.figures?.sales_total ?? 0)}
              </span>
              <a href="#/cash">Close shift</a>
            </>
          ) : (
            <span>No shift open. Sales will not be linked to a cash drawer.</span>
          )}
        </div>
      </aside>

      {dialog === 'pay' && (
        <PaymentDialog
          bill={bill}
          onClose={closeDialog}
          onSaved={afterSale}
          onPricesChanged={updatePrices}
          onFocusBack={focusSearch}
        />
      )}
      {dialog === 'discount' && (
        <DiscountDialog
          subtotal={subtotal}
          discount={bill.discount}
          onApply={(d) => {
            setBill({ ...billRef.current, discount: d });
            closeDialog();
          }}
          onClose={closeDialog}
        />
      )}
      {dialog === 'hold' && <HoldDialog onHold={holdBill} onClose={closeDialog} />}
      {dialog === 'held' && <HeldBillsDialog onBringBack={bringBack} onClose={closeDialog} />}
    </div>
  );
}


