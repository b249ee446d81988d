import { describe, expect, it } from 'vitest';
import { halfSizeOffer, largestSize } from '../products/ProductForm';
import { printedText, reasonReady } from '../sales/ReceiptDrawer';
import { saleTotals, type SaleRow } from '../sales/SalesScreen';
import { addPicked, deliveryPieces, lineCost, linePrice, type DeliveryLine } from './StockScreen';
import type { Product } from './words';

const sizes = (...list: [string, string][]) => list.map(([name, qty]) => ({ name, qty }));

describe('pack sizes in the product form', () => {
  it.each([
    [sizes(['Crate', '24']), { name: 'Half crate', qty: 12 }],
    [sizes(['Crate', '24'], ['Dozen', '12']), undefined],
    [sizes(['Pack', '6'], ['Crate', '24']), { name: 'Half crate', qty: 12 }],
    [sizes(['Pack', '2']), undefined],
    [sizes(['Pack', '5']), undefined],
    [sizes(['Box', '4']), { name: 'Half box', qty: 2 }],
    [sizes(['', '8']), { name: 'Half pack', qty: 4 }],
    [sizes(['Pack', '']), undefined],
  ])('%j offers %j', (rows, want) => {
    expect(halfSizeOffer(rows)).toEqual(want);
  });
  it('the largest size counts only sizes of 2 or more', () => {
    expect(largestSize(sizes(['One', '1']))).toBeUndefined();
    expect(largestSize(sizes(['Pack', '6'], ['Crate', '24']))).toEqual({ name: 'Crate', qty: 24 });
  });
});

const malta: Product = {
  id: 1,
  name: 'Malta',
  barcode: '6001',
  category: null,
  category_id: null,
  unit: 'bottle',
  cost_price: 400,
  sell_price: 500,
  stock: 100,
  reorder_level: 30,
  active: 1,
  packs: [
    { id: 7, name: 'Crate', qty: 24, sell_price: 11000, barcode: '6002' },
    { id: 8, name: 'Pack', qty: 6, sell_price: 2900, barcode: '6003' },
  ],
};
const milo: Product = { ...malta, id: 2, name: 'Milo', unit: 'pc', packs: [], cost_price: undefined };

describe('delivery lines', () => {
  it('a pick lands in the scanned pack, else the largest, and repeats add one', () => {
    let lines: DeliveryLine[] = [];
    lines = addPicked(lines, { product: malta, pack: null });
    lines = addPicked(lines, { product: malta, pack: malta.packs[0] });
    lines = addPicked(lines, { product: malta, pack: malta.packs[1] });
    lines = addPicked(lines, { product: milo, pack: null });
    expect(lines.map((l) => [l.product.id, l.packId, l.qty, l.cost])).toEqual([
      [1, 7, '2', 9600],
      [1, 8, '1', 2400],
      [2, 0, '1', undefined],
    ]);
  });
  it('counts a delivery in pieces, as the deliveries list does', () => {
    let lines: DeliveryLine[] = [];
    lines = addPicked(lines, { product: malta, pack: malta.packs[0] });
    lines = addPicked(lines, { product: malta, pack: malta.packs[0] });
    lines = addPicked(lines, { product: malta, pack: malta.packs[1] });
    lines = addPicked(lines, { product: milo, pack: null });
    // 2 crates of 24, a pack of 6 and one Milo
    expect(deliveryPieces(lines)).toBe(55);
    lines = lines.map((l) => (l.packId === 8 ? { ...l, qty: '' } : l));
    expect(deliveryPieces(lines)).toBe(49);
  });
  it.each([
    [7, 9600, 11000],
    [8, 2400, 2900],
    [0, 400, 500],
  ])('size %d costs %d and sells at %d', (packId, cost, price) => {
    expect(lineCost(malta, packId)).toBe(cost);
    expect(linePrice(malta, packId)).toBe(price);
  });
});

const sale = (status: string, total: number, more: Partial<SaleRow> = {}): SaleRow => ({
  id: 1,
  receipt_no: 1,
  created_at: '2026-01-01 10:00:00',
  cashier: 'A',
  customer_name: null,
  subtotal: total,
  discount: 0,
  total,
  paid_cash: total,
  paid_momo: 0,
  paid_card: 0,
  paid_credit: 0,
  status,
  void_reason: null,
  items: 1,
  profit: 100,
  ...more,
});

describe('sales tiles and the receipt drawer', () => {
  it('counts completed sales only, and cancelled ones apart', () => {
    expect(
      saleTotals([
        sale('completed', 1000),
        sale('voided', 5000),
        sale('completed', 2000, { paid_cash: 500, paid_momo: 1000, paid_card: 200, paid_credit: 300 }),
      ]),
    ).toEqual({ sales: 3000, receipts: 2, cash: 1500, momoCard: 1200, profit: 200, credit: 300, cancelled: 1 });
  });
  it.each([
    [0, 'Not printed'],
    [1, 'Once'],
    [3, '3 times'],
  ])('printed %d: %s', (n, t) => {
    expect(printedText(n)).toBe(t);
  });
  it.each([
    ['', false],
    ['ab', false],
    [' ab ', false],
    ['a b', true],
    ['abc', true],
    ['  abc  ', true],
  ])('reason %j is ready: %s', (r, want) => {
    expect(reasonReady(r)).toBe(want);
  });
});
