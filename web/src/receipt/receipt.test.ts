import { afterEach, describe, expect, it, vi } from 'vitest';
import { draftReceipt, sampleReceipt } from './build';
import { daySummaryPrintPage, escapeHtml, receiptPrintPage, shiftOutcome } from './print';
import { isNarrow, paymentLines, type Receipt } from './types';

vi.mock('./printPage', () => ({ printPage: vi.fn(async () => undefined) }));

const settings = {
  shop_name: 'Mensah Provisions',
  shop_address: 'Madina, near the market',
  shop_phone: '024 123 4567',
  shop_tin: 'C000123',
  receipt_tax_note: 'Prices include VAT',
  receipt_footer: 'Thank you. Please come again!',
  receipt_credit: 'Software: Zemora POS',
  currency: 'GH¢',
  receipt_width: '48',
  receipt_start_no: '1001',
};

const now = new Date(2024, 2, 5, 14, 7, 9);

function receipt(over: Partial<Receipt> = {}): Receipt {
  return { ...sampleReceipt(settings, 'Ama Owusu', now), sale_id: 7, ...over };
}

describe('draftReceipt', () => {
  it('works out a cash payment of 50.00 on 47.30', () => {
    const r = draftReceipt({
      settings,
      servedBy: 'Kofi',
      lines: [
        { name: 'Bread', qty: 2, unit_price: 1500 },
        { name: 'Milk', qty: 1, unit_price: 1730 },
      ],
      cashGiven: 5000,
      now,
    });
    expect(r).toMatchObject({
      receipt_no: null,
      date: 'Tuesday, 05-Mar-2024 2:07:09 PM',
      served_by: 'Kofi',
      subtotal: 4730,
      discount: 0,
      total: 4730,
      cash: 4730,
      amount_given: 5000,
      change: 270,
      status: 'completed',
      width: 48,
      amount_words: 'Forty Seven Ghana Cedis Thirty Zemoras',
      shop_name: 'Mensah Provisions',
      tin: 'C000123',
      currency: 'GH¢',
    });
    expect(r.items[0]).toEqual({ name: 'Bread', qty: 2, unit_price: 1500, line_total: 3000 });
  });

  it.each([
    // momo only: nothing in cash, no cash given
    [{ momo: 4730 }, { cash: 0, amount_given: 0, change: 0 }],
    // credit with a cash deposit
    [{ credit: 3000, cashGiven: 2000 }, { cash: 1730, amount_given: 2000, change: 270 }],
    // cash due but nothing typed yet
    [{}, { cash: 4730, amount_given: 0, change: 0 }],
    // overpaid by other means: cash never goes below 0
    [{ card: 6000 }, { cash: 0, amount_given: 0, change: 0 }],
    [{ discount: 730, cashGiven: 4000 }, { total: 4000, cash: 4000, amount_given: 4000, change: 0 }],
  ])('with %o gives %o', (pay, want) => {
    const r = draftReceipt({ settings, servedBy: 'Kofi', lines: [{ name: 'X', qty: 1, unit_price: 4730 }], ...pay });
    expect(r).toMatchObject(want);
  });

  it.each([
    ['32', 32],
    ['abc', 48],
    ['', 48],
  ])('takes the width %j as %d', (w, want) => {
    expect(draftReceipt({ settings: { ...settings, receipt_width: w }, servedBy: '', lines: [] }).width).toBe(want);
  });
});

describe('sampleReceipt', () => {
  it('holds the three sample items and their payment', () => {
    const r = sampleReceipt(settings, 'You', now);
    expect(r.items).toEqual([
      { name: 'Rice 5kg', qty: 1, unit_price: 8000, line_total: 8000 },
      { name: 'Milo 3 in 1 strip', qty: 1, unit_price: 3800, line_total: 3800 },
      { name: 'Tomato paste 200g sachet', qty: 3, unit_price: 850, line_total: 2550 },
    ]);
    expect(r).toMatchObject({
      receipt_no: 1001,
      subtotal: 14350,
      total: 14350,
      discount: 0,
      cash: 14350,
      amount_given: 15000,
      change: 650,
      customer: '',
      status: 'completed',
      credit_line: 'Software: Zemora POS',
    });
  });

  it('falls back to number 1 and the cedi sign', () => {
    const r = sampleReceipt({ receipt_start_no: 'x', currency: '' }, 'You', now);
    expect(r.receipt_no).toBe(1);
    expect(r.currency).toBe('GH¢');
  });
});

describe('receipt lines', () => {
  it.each([
    [{ width: 32 }, true],
    [{ width: 39 }, true],
    [{ width: 40 }, false],
    [{ width: 42 }, false],
    [{ width: 48 }, false],
    [{}, false],
  ])('%o is narrow: %s', (r, want) => {
    expect(isNarrow(r)).toBe(want);
  });

  it.each([
    [{ cash: 0, amount_given: 0, momo: 500 }, { amountGiven: false, change: false, momo: true }],
    [{ cash: 200, amount_given: 500, credit: 300, customer_owes: 300 }, { amountGiven: true, change: true, owes: true }],
    [{ cash: 0, amount_given: 0, credit: 500, customer_owes: 0 }, { amountGiven: false, change: false, owes: false }],
  ])('%o shows %o', (over, want) => {
    expect(paymentLines(receipt(over))).toMatchObject(want);
  });
});

describe('receiptPrintPage', () => {
  it('prints the wide form on 80 mm paper', () => {
    const html = receiptPrintPage(receipt(), false, null, 'http://127.0.0.1:47820');
    expect(html).toContain('data-paper-width="80"');
    expect(html).toContain('width:74mm');
    expect(html).toContain('<th>Product Name</th><th>Qty</th><th>Price</th><th>Amt</th>');
    expect(html).toContain('<td>Tomato paste 200g sachet</td><td>3</td><td>8.50</td><td>25.50</td>');
    expect(html).toContain("url('http://127.0.0.1:47820/fonts/AtkinsonMono.ttf')");
    expect(html).toContain('font-size:11.5px');
    expect(html).toContain('<title>Receipt 1001</title>');
    expect(html).toContain('<span>Total Sales</span><span>GH¢ 143.50</span>');
    expect(html).toContain('Rec. No: 1001');
    expect(html).not.toContain('COPY');
    expect(html).not.toContain('Subtotal');
  });

  it('prints the narrow form on 58 mm paper with quantities under the names', () => {
    const html = receiptPrintPage(receipt({ width: 32 }), false, null, '');
    expect(html).toContain('data-paper-width="58"');
    expect(html).toContain('width:52mm');
    expect(html).toContain('font-size:10.5px');
    expect(html).toContain('<th>Product Name</th><th>Amt</th>');
    expect(html).toContain('<td>Tomato paste 200g sachet<br>&nbsp;&nbsp;3 x 8.50</td><td>25.50</td>');
  });

  it('shows the subtotal and discount only when there is a discount', () => {
    const html = receiptPrintPage(receipt({ subtotal: 14350, discount: 350, total: 14000 }), false, null, '');
    const sub = html.indexOf('Subtotal');
    const disc = html.indexOf('<span>Discount</span><span>-GH¢ 3.50</span>');
    const total = html.indexOf('Total Sales');
    expect(sub).toBeGreaterThan(0);
    expect(disc).toBeGreaterThan(sub);
    expect(total).toBeGreaterThan(disc);
  });

  it.each([
    [{ status: 'voided' }, true, '*** CANCELLED SALE ***', '--- COPY ---'],
    [{ status: 'completed' }, true, '--- COPY ---', '*** CANCELLED SALE ***'],
  ])('%o printed again shows the right mark', (over, copy, has, hasNot) => {
    const html = receiptPrintPage(receipt(over), copy, null, '');
    expect(html).toContain(has);
    expect(html).not.toContain(hasNot);
  });

  it('prints the text of tags literally', () => {
    const html = receiptPrintPage(
      receipt({ shop_name: '<b>Mensah</b> & Sons', customer: '"Quote"', items: [{ name: '<img src=x>', qty: 1, unit_price: 1, line_total: 1 }] }),
      false,
      null,
      '',
    );
    expect(html).toContain('&lt;b&gt;Mensah&lt;/b&gt; &amp; Sons');
    expect(html).toContain('Customer: &quot;Quote&quot;');
    expect(html).toContain('&lt;img src=x&gt;');
    expect(html).not.toContain('<b>');
    expect(html).not.toContain('<img src=x>');
  });

  it('shows mobile money with its reference and hides cash lines for a MoMo-only sale', () => {
    const html = receiptPrintPage(
      receipt({ cash: 0, amount_given: 0, change: 0, momo: 14350, momo_ref: 'TX<1>' }),
      false,
      null,
      '',
    );
    expect(html).toContain('<span>Mobile Money (TX&lt;1&gt;)</span><span>GH¢ 143.50</span>');
    expect(html).not.toContain('Amount Given');
    expect(html).not.toContain('Change');
  });

  it('shows what a credit customer now owes', () => {
    const html = receiptPrintPage(
      receipt({ cash: 0, amount_given: 0, change: 0, credit: 14350, customer: 'Esi', customer_owes: 20000 }),
      false,
      null,
      '',
    );
    expect(html).toContain('<span>On credit</span><span>GH¢ 143.50</span>');
    expect(html).toContain('<span>Customer now owes</span><span>GH¢ 200.00</span>');
  });

  it('adds the logo, and leaves out empty shop lines', () => {
    const html = receiptPrintPage(receipt({ address: '', tin: '' }), false, 'data:image/png;base64,AAA', '');
    expect(html).toContain('<img class="logo" src="data:image/png;base64,AAA" alt="">');
    expect(html).not.toContain('TIN No:');
    expect(html).toContain('max-height:22mm');
  });
});

describe('daySummaryPrintPage', () => {
  const report = {
    date: 'Tuesday, 05 Mar 2024',
    sales_count: 12,
    gross: 50000,
    discount: 500,
    net: 49500,
    cash: 30000,
    momo: 19500,
    card: 0,
    credit: 0,
    cost: 30000,
    gross_profit: 19500,
    collected: 1000,
    expenses: 2000,
    void_count: 1,
    void_total: 1500,
    shifts: [
      { id: 1, cashier: 'Ama <A>', status: 'closed', variance: 0 },
      { id: 2, cashier: 'Kofi', status: 'closed', variance: -250 },
      { id: 3, cashier: 'Esi', status: 'closed', variance: 100 },
      { id: 4, cashier: 'Yaw', status: 'open', variance: null },
    ],
  };

  it('lists the figures and each shift', () => {
    const html = daySummaryPrintPage(report, 'Shop & Co', 'GH¢');
    expect(html).toContain('<h1>Shop &amp; Co<br>Day summary</h1>');
    expect(html).toContain('<span>Receipts</span><span>12</span>');
    expect(html).toContain('<span>Cancelled</span><span>1 (GH¢ 15.00)</span>');
    expect(html).toContain('<div class="row b"><span>Net sales</span><span>GH¢ 495.00</span></div>');
    expect(html).toContain('<span>Debt collected</span><span>GH¢ 10.00</span>');
    expect(html).toContain('<span>Ama &lt;A&gt;</span><span>balanced</span>');
    expect(html).toContain('<span>Kofi</span><span>short GH¢ 2.50</span>');
    expect(html).toContain('<span>Esi</span><span>over GH¢ 1.00</span>');
    expect(html).toContain('<span>Yaw</span><span>still open</span>');
    expect(html).toContain('data-paper-width="80"');
  });

  it('writes missing figures as 0', () => {
    const html = daySummaryPrintPage({ date: 'x' }, '', 'GH¢');
    expect(html).toContain('<span>Card</span><span>GH¢ 0.00</span>');
  });

  it('words a shift outcome', () => {
    const m = (v: number | null | undefined) => String(v);
    expect(shiftOutcome({ id: 1, cashier: '', status: 'closed', variance: null }, m)).toBe('balanced');
  });
});

describe('escapeHtml', () => {
  it('turns the four special characters into entities', () => {
    expect(escapeHtml(`<a href="x">&</a>`)).toBe('&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;');
  });
});

describe('printSaleReceipt', () => {
  afterEach(() => vi.unstubAllGlobals());

  async function run(mode: string, printCount: number, status = 200) {
    const calls: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      calls.push(url);
      return new Response(status === 200 ? '{"ok":true}' : '{"error":"Sale not found"}', { status });
    });
    const { printPage } = await import('./printPage');
    const { printSaleReceipt } = await import('./print');
    vi.mocked(printPage).mockClear();
    const result = printSaleReceipt({ print_mode: mode, receipt_logo: '0' }, 7, receipt({ print_count: printCount }));
    return { result, calls, printPage: vi.mocked(printPage) };
  }

  it('asks the program to print in escpos mode', async () => {
    const { result, calls, printPage } = await run('escpos', 0);
    await result;
    expect(calls).toEqual(['/api/print/sale/7']);
    expect(printPage).not.toHaveBeenCalled();
  });

  it.each([
    [0, false],
    [2, true],
  ])('prints in the browser and counts the print (print_count %d: copy %s)', async (count, copy) => {
    const { result, calls, printPage } = await run('browser', count);
    await result;
    expect(printPage).toHaveBeenCalledTimes(1);
    expect(printPage.mock.calls[0][0].includes('--- COPY ---')).toBe(copy);
    expect(calls).toEqual(['/api/sales/7/printed']);
  });

  it('passes a failed count to the caller', async () => {
    const { result } = await run('browser', 0, 404);
    await expect(result).rejects.toThrow('Sale not found');
  });
});
