import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { apiRequest, errorMessage, post } from '../api/client';
import { checkLogoFile } from '../lib/logo';
import { sampleReceipt } from '../receipt/build';
import { ReceiptPaper } from '../receipt/ReceiptPaper';
import type { Status } from '../session';
import { ErrorBox, FormError, useBusy } from '../ui/bits';
import { Field } from '../ui/Field';
import { Icon } from '../ui/icons';
import { AuthLayout } from './AuthLayout';

const STEPS = ['Shop', 'Logo', 'Receipt', 'Your account'];

interface Form {
  shop_name: string;
  shop_address: string;
  shop_phone: string;
  shop_tin: string;
  receipt_tax_note: string;
  receipt_footer: string;
  receipt_start_no: string;
  full_name: string;
  username: string;
  password: string;
  password2: string;
}

const START: Form = {
  shop_name: '',
  shop_address: '',
  shop_phone: '',
  shop_tin: '',
  receipt_tax_note: '',
  receipt_footer: 'Thank you. Please come again!',
  receipt_start_no: '1',
  full_name: '',
  username: '',
  password: '',
  password2: '',
};

const SHOP_KEYS = [
  'shop_name',
  'shop_address',
  'shop_phone',
  'shop_tin',
  'receipt_tax_note',
  'receipt_footer',
  'receipt_start_no',
] as const;

export function firstWord(name: string): string {
  return name.trim().split(/\s+/)[0] ?? '';
}

export function SetupWizard({ status, onDone }: { status: Status; onDone: () => void }) {
  void status;
  const [step, setStep] = useState(0);
  const [form, setForm] = useState<Form>(START);
  const [logo, setLogo] = useState<{ file: File; url: string } | null>(null);
  const [error, setError] = useState('');
  const [logoFailed, setLogoFailed] = useState('');
  const [busy, run] = useBusy();
  const stepBox = useRef<HTMLDivElement>(null);
  const nextBtn = useRef<HTMLButtonElement>(null);

  // Each step starts in its first box; the logo step has none to type in, so
  // its main button takes the focus and Enter goes on.
  useEffect(() => {
    const first = stepBox.current?.querySelector<HTMLInputElement>('input:not([type=file])');
    (first ?? nextBtn.current)?.focus();
  }, [step]);

  useEffect(() => () => (logo ? URL.revokeObjectURL(logo.url) : undefined), [logo]);

  const set = (k: keyof Form) => (e: React.ChangeEvent<HTMLInputElement>) =>
    setForm((f) => ({ ...f, [k]: e.target.value }));

  const preview = useMemo(
    () =>
      sampleReceipt(
        { ...form, receipt_credit: 'Software: Zemora POS', currency: '' },
        form.full_name.trim() || 'You',
      ),
    [form],
  );

  const chooseLogo = async (file: File | undefined) => {
    setError('');
    try {
      const url = await checkLogoFile(file);
      setLogo({ file: file!, url });
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  const finish = () =>
    run(async () => {
      if (form.password !== form.password2) {
        setError('The two passwords are not the same.');
        return;
      }
      const shop = Object.fromEntries(SHOP_KEYS.map((k) => [k, form[k]]));
      try {
        await post('/setup', {
          shop,
          full_name: form.full_name,
          username: form.username.trim() || firstWord(form.full_name),
          password: form.password,
        });
      } catch (e) {
        setError(errorMessage(e));
        return;
      }
      if (logo) {
        try {
          await apiRequest('POST', '/logo', logo.file);
        } catch (e) {
          setLogoFailed(errorMessage(e));
          return;
        }
      }
      onDone();
    });

  const submit = (e: React.FormEvent) => {
    e.preventDefault();
    setError('');
    if (step < STEPS.length - 1) setStep(step + 1);
    else void finish();
  };

  const side = (
    <>
      <div className="auth-shop">
        <div className="auth-shop-name">{form.shop_name}</div>
        <div className="auth-tagline">Set up the shop once. It takes two minutes.</div>
      </div>
      <div className="auth-receipt">
        <ReceiptPaper receipt={preview} logo={logo?.url ?? null} />
      </div>
    </>
  );

  if (logoFailed) {
    return (
      <AuthLayout side={side}>
        <div className="auth-form">
          <h1 className="auth-title">Your shop is set up</h1>
          <ErrorBox
            error={`The logo could not be saved: ${logoFailed} You can add it later in Settings › Shop and receipt.`}
          />
          <button type="button" className="btn btn-primary btn-lg" onClick={onDone}>
            Continue
          </button>
        </div>
      </AuthLayout>
    );
  }

  let body: ReactNode;
  if (step === 0) {
    body = (
      <>
        <StepHead title="Set up your shop">
          These details print at the top of every receipt. You can change them later in Settings.
        </StepHead>
        <Field label="Shop name">
          <input
            className="input"
            required
            placeholder="e.g. Mensah Provisions"
            value={form.shop_name}
            onChange={set('shop_name')}
          />
        </Field>
        <Field label="Location">
          <input
            className="input"
            placeholder="e.g. Madina, near the market"
            value={form.shop_address}
            onChange={set('shop_address')}
          />
        </Field>
        <Field label="Phone numbers">
          <input className="input" placeholder="e.g. 024 123 4567" value={form.shop_phone} onChange={set('shop_phone')} />
        </Field>
        <Field label="TIN number" hint="Leave empty if you don't have one">
          <input className="input" value={form.shop_tin} onChange={set('shop_tin')} />
        </Field>
      </>
    );
  } else if (step === 1) {
    body = (
      <>
        <StepHead title="Your logo">
          Optional. It prints at the top of receipts and shows on the login screen. Use a PNG or JPG. A dark logo on a
          white or clear background prints best.
        </StepHead>
        <div className="logo-pick">
          <div className="logo-preview">
            {logo ? <img src={logo.url} alt="Chosen logo" /> : <span className="muted">No logo chosen</span>}
          </div>
          <div className="logo-buttons">
            <label className="btn">
              <Icon name="image" size={18} />
              {logo ? 'Choose another picture' : 'Choose a picture'}
              <input
                className="visually-hidden"
                type="file"
                accept="image/png,image/jpeg"
                onChange={(e) => {
                  void chooseLogo(e.target.files?.[0]);
                  e.target.value = '';
                }}
              />
            </label>
            {logo && (
              <button type="button" className="btn btn-ghost" onClick={() => setLogo(null)}>
                Remove
              </button>
            )}
          </div>
        </div>
      </>
    );
  } else if (step === 2) {
    body = (
      <>
        <StepHead title="Your receipt">The preview shows how a receipt will look.</StepHead>
        <Field label="Thank-you message">
          <input className="input" value={form.receipt_footer} onChange={set('receipt_footer')} />
        </Field>
        <Field label="Tax note" hint="Printed under the totals. Leave empty if not needed">
          <input
            className="input"
            placeholder="e.g. Prices include VAT"
            value={form.receipt_tax_note}
            onChange={set('receipt_tax_note')}
          />
        </Field>
        <Field label="First receipt number" hint="Moving from another system? Use its last number + 1">
          <input
            className="input"
            required
            inputMode="numeric"
            value={form.receipt_start_no}
            onChange={(e) => setForm((f) => ({ ...f, receipt_start_no: e.target.value.replace(/\D/g, '') }))}
          />
        </Field>
      </>
    );
  } else {
    body = (
      <>
        <StepHead title="Owner's admin account">
          The admin can change prices, see profit and cancel sales. Add sales staff after this.
        </StepHead>
        <Field label="Your name">
          <input
            className="input"
            required
            autoComplete="name"
            placeholder="e.g. Ama Owusu"
            value={form.full_name}
            onChange={set('full_name')}
          />
        </Field>
        <Field label="Username">
          <input
            className="input"
            autoComplete="username"
            placeholder={firstWord(form.full_name).toLowerCase() || 'ama'}
            value={form.username}
            onChange={set('username')}
          />
        </Field>
        <Field label="Password or PIN" hint="At least 4 characters">
          <input
            className="input"
            type="password"
            required
            minLength={4}
            autoComplete="new-password"
            value={form.password}
            onChange={set('password')}
          />
        </Field>
        <Field label="Type it again">
          <input
            className="input"
            type="password"
            required
            autoComplete="new-password"
            value={form.password2}
            onChange={set('password2')}
          />
        </Field>
      </>
    );
  }

  const last = step === STEPS.length - 1;
  return (
    <AuthLayout side={side}>
      <form className="auth-form setup" onSubmit={submit}>
        <ol className="steps">
          {STEPS.map((name, i) => (
            <li
              key={name}
              className={i === step ? 'step step-on' : i < step ? 'step step-done' : 'step'}
              aria-current={i === step ? 'step' : undefined}
            >
              <span className="step-num">{i < step ? <Icon name="tick" size={14} /> : `${i + 1}.`}</span> {name}
            </li>
          ))}
        </ol>
        <div className="visually-hidden" aria-live="polite">
          Step {step + 1} of 4
        </div>
        {/* Keyed by step: no box is ever reused by the next step, so neither
            the focus nor typed text can carry over into another field. */}
        <div key={step} ref={stepBox} className="setup-step">
          {body}
        </div>
        <FormError error={error} />
        <div className="setup-buttons">
          {step > 0 && (
            <button
              type="button"
              className="btn btn-lg"
              onClick={() => {
                setError('');
                setStep(step - 1);
              }}
            >
              Back
            </button>
          )}
          <button ref={nextBtn} type="submit" className="btn btn-primary btn-lg" disabled={last && busy}>
            {last ? 'Finish setup' : step === 1 && !logo ? 'Skip for now' : 'Next'}
          </button>
        </div>
      </form>
    </AuthLayout>
  );
}

function StepHead({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="step-head">
      <h1 className="auth-title">{title}</h1>
      <p className="muted">{children}</p>
    </div>
  );
}
