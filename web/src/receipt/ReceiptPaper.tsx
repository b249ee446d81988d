import { useContext } from 'react';
import { receiptLogoUrl } from '../lib/logo';
import { moneyText } from '../lib/money';
import { SessionContext } from '../session';
import { isNarrow, paymentLines, receiptCurrency, type Receipt } from './types';

export interface ReceiptPaperProps {
  receipt: Receipt;
  // The receipt number is not known yet (a draft).
  pending?: boolean;
  stamp?: 'PAID' | 'CANCELLED';
  // Plays the paper feeding out of the printer.
  printing?: boolean;
  copy?: boolean;
  // A picture to show instead of the shop's receipt logo; null shows none.
  logo?: string | null;
  className?: string;
}

function Row({ label, value, className }: { label: React.ReactNode; value: React.ReactNode; className?: string }) {
  return (
    <div className={`paper-row${className ? ` ${className}` : ''}`}>
      <span>{label}</span>
      <span className="paper-value">{value}</span>
    </div>
  );
}

// A receipt drawn as a strip of thermal paper. Every text is shown as text.
export function ReceiptPaper({ receipt: r, pending, stamp, printing, copy, logo, className }: ReceiptPaperProps) {
  const session = useContext(SessionContext);
  const logoSrc = logo === undefined ? receiptLogoUrl(session?.settings) : logo;
  const narrow = isNarrow(r);
  const cur = receiptCurrency(r);
  const m = (v: number) => `${cur} ${moneyText(v)}`;
  const show = paymentLines(r);
  const cls = ['paper', narrow ? 'paper-narrow' : 'paper-wide', printing ? 'paper-printing' : '', className ?? '']
    .filter(Boolean)
    .join(' ');
  return (
    <div className={cls} aria-label="Receipt">
      {logoSrc && <img className="paper-logo" src={logoSrc} alt="" />}
      <div className="paper-shop">{r.shop_name || 'Your shop name'}</div>
      {r.address && <div className="paper-center">{r.address}</div>}
      {r.phone && <div className="paper-center">{r.phone}</div>}
      {r.tin && <div className="paper-center">TIN No: {r.tin}</div>}
      {r.status === 'voided' ? (
        <div className="paper-center paper-bold">*** CANCELLED SALE ***</div>
      ) : (
        copy && <div className="paper-center">--- COPY ---</div>
      )}
      {r.customer && <div>Customer: {r.customer}</div>}
      <hr className="paper-rule" />
      <table className="paper-items">
        <thead>
          {narrow ? (
            <tr>
              <th>Product Name</th>
              <th>Amt</th>
            </tr>
          ) : (
            <tr>
              <th>Product Name</th>
              <th>Qty</th>
              <th>Price</th>
              <th>Amt</th>
            </tr>
          )}
        </thead>
        <tbody>
          {r.items.length === 0 && (
            <tr>
              <td className="paper-none" colSpan={narrow ? 2 : 4}>
                No items yet
              </td>
            </tr>
          )}
          {r.items.map((i, n) =>
            narrow ? (
              <tr key={n}>
                <td>
                  {i.name}
                  <br />
                  {`\u00a0\u00a0${i.qty} x ${moneyText(i.unit_price)}`}
                </td>
                <td>{moneyText(i.line_total)}</td>
              </tr>
            ) : (
              <tr key={n}>
                <td>{i.name}</td>
                <td>{i.qty}</td>
                <td>{moneyText(i.unit_price)}</td>
                <td>{moneyText(i.line_total)}</td>
              </tr>
            ),
          )}
        </tbody>
      </table>
      <hr className="paper-rule" />
      {r.discount > 0 && (
        <>
          <Row label="Subtotal" value={m(r.subtotal)} />
          <Row label="Discount" value={`-${m(r.discount)}`} />
        </>
      )}
      <Row label="Total Sales" value={m(r.total)} className="paper-total" />
      <div className="paper-words">{r.amount_words}</div>
      {stamp && (
        <div className={`paper-stamp${stamp === 'CANCELLED' ? ' paper-stamp-red' : ''}`} aria-label={stamp}>
          <span>{stamp}</span>
        </div>
      )}
      <hr className="paper-rule" />
      {show.amountGiven && <Row label="Amount Given" value={m(r.amount_given)} />}
      {show.momo && <Row label={`Mobile Money${r.momo_ref ? ` (${r.momo_ref})` : ''}`} value={m(r.momo)} />}
      {show.card && <Row label="Card" value={m(r.card)} />}
      {show.credit && <Row label="On credit" value={m(r.credit)} />}
      {show.change && <Row label="Change" value={m(r.change)} />}
      {show.owes && <Row label="Customer now owes" value={m(r.customer_owes ?? 0)} />}
      {r.tax_note && <div className="paper-center">{r.tax_note}</div>}
      <Row label="Sales Date" value={r.date} />
      <Row
        label={`Served By: ${r.served_by}`}
        value={
          <>
            Rec. No:{' '}
            {pending || r.receipt_no == null ? <span className="paper-pending">—</span> : r.receipt_no}
          </>
        }
      />
      {r.footer && <div className="paper-center">{r.footer}</div>}
      {r.credit_line && <div className="paper-center">{r.credit_line}</div>}
    </div>
  );
}
