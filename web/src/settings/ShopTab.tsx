import { useMemo, useRef, useState } from 'react';
import { apiRequest, del, put } from '../api/client';
import { checkLogoFile, logoUrl } from '../lib/logo';
import { sampleReceipt } from '../receipt/build';
import { ReceiptPaper } from '../receipt/ReceiptPaper';
import { useSession } from '../session';
import { FormError, useBusy } from '../ui/bits';
import { askConfirm } from '../ui/ConfirmDialog';
import { CheckOption } from '../ui/controls';
import { Field } from '../ui/Field';
import { toast } from '../ui/toast';
import { flag } from './logic';
import { SaveBar, Section, useSettingsForm } from './SettingsForm';

const KEYS = [
  'shop_name',
  'shop_address',
  'shop_phone',
  'shop_tin',
  'receipt_tax_note',
  'receipt_footer',
  'receipt_credit',
  'receipt_start_no',
  'currency',
] as const;

function LogoPanel() {
  const { settings, refreshMe } = useSession();
  const [busy, run] = useBusy();
  const [error, setError] = useState<unknown>(null);
  const picker = useRef<HTMLInputElement>(null);
  const url = logoUrl(settings);

  const act = (fn: () => Promise<string | undefined>) =>
    run(async () => {
      setError(null);
      try {
        const done = await fn();
        await refreshMe();
        if (done) toast.ok(done);
      } catch (e) {
        setError(e);
      }
    });

  const upload = (file: File | undefined) =>
    act(async () => {
      const preview = await checkLogoFile(file);
      URL.revokeObjectURL(preview);
      await apiRequest('POST', '/logo', file);
      return 'Logo saved.';
    });

  const remove = async () => {
    const yes = await askConfirm({
      title: 'Remove the logo?',
      body: 'Receipts and the login screen will show the shop name only. You can add a logo again at any time.',
      yesLabel: 'Remove logo',
      danger: true,
    });
    if (yes) await act(async () => (await del('/logo'), 'Logo removed.'));
  };

  return (
    <section className="panel panel-pad logo-panel">
      <div className="logo-box">{url ? <img src={url} alt="Shop logo" /> : <span className="muted">No logo yet</span>}</div>
      <div className="logo-about">
        <h2 className="section-title">Shop logo</h2>
        <p className="muted section-text">
          Shown on the login screen and at the top of receipts. Use a PNG or JPG. A dark logo on a white or clear
          background prints best.
        </p>
        <div className="row-buttons">
          <button type="button" className="btn" disabled={busy} onClick={() => picker.current?.click()}>
            {url ? 'Change logo' : 'Add a logo'}
          </button>
          {url && (
            <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void remove()}>
              Remove
            </button>
          )}
          <input
            ref={picker}
            type="file"
            accept="image/png,image/jpeg"
            hidden
            aria-label="Logo file"
            onChange={(e) => {
              const f = e.target.files?.[0];
              e.target.value = '';
              void upload(f);
            }}
          />
        </div>
        {url && (
          <CheckOption
            checked={settings.receipt_logo === '1'}
            disabled={busy}
            onChange={(on) => void act(async () => (await put('/settings', { receipt_logo: flag(on) }), undefined))}
            title="Print the logo on receipts"
            description="Switch it off to print a little faster and save paper."
          />
        )}
        <FormError error={error} />
      </div>
    </section>
  );
}

export function ShopTab() {
  const { user } = useSession();
  const state = useSettingsForm(KEYS);
  const { form, set } = state;
  const text = (key: (typeof KEYS)[number], extra: React.InputHTMLAttributes<HTMLInputElement> = {}) => (
    <input className="input" value={form[key]} onChange={(e) => set(key, e.target.value)} {...extra} />
  );
  const { settings } = useSession();
  const preview = useMemo(() => sampleReceipt({ ...settings, ...form }, user.full_name), [settings, form, user.full_name]);

  return (
    <div className="settings-with-preview">
      <div className="stack">
        <LogoPanel />
        <Section title="Shop details on the receipt">
          <div className="form-grid">
            <Field label="Shop name">{text('shop_name')}</Field>
            <Field label="Location">{text('shop_address')}</Field>
            <Field label="Phone numbers">{text('shop_phone')}</Field>
            <Field label="TIN number">{text('shop_tin')}</Field>
            <Field label="Tax note" hint="Printed under the totals, e.g. levies included">
              {text('receipt_tax_note')}
            </Field>
            <Field label="Money sign" hint="GH¢ prints on every thermal printer">
              {text('currency')}
            </Field>
            <Field label="Thank-you message">{text('receipt_footer')}</Field>
            <Field label="Last line" hint="For example the software or a slogan">
              {text('receipt_credit')}
            </Field>
            <Field label="Next receipt numbers start from" hint="Only used if it is higher than the last receipt">
              {text('receipt_start_no', { inputMode: 'numeric' })}
            </Field>
          </div>
          <SaveBar state={state} />
        </Section>
      </div>
      <div className="receipt-preview" aria-label="Receipt preview">
        <ReceiptPaper receipt={preview} />
      </div>
    </div>
  );
}
