import { useState } from 'react';
import { post } from '../api/client';
import { FormError, formComplaint, useBusy } from '../ui/bits';
import { Field } from '../ui/Field';
import { toast } from '../ui/toast';
import { canChangePassword, passwordProblem, type PasswordForm } from './logic';
import { Section } from './SettingsForm';

const EMPTY: PasswordForm = { current: '', next: '', again: '' };

export function AccountTab() {
  const [f, setF] = useState<PasswordForm>(EMPTY);
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();
  const box = (key: keyof PasswordForm, label: string, hint?: string) => (
    <Field label={label} hint={hint}>
      <input
        className="input"
        type="password"
        autoComplete={key === 'current' ? 'current-password' : 'new-password'}
        value={f[key]}
        onChange={(e) => setF((old) => ({ ...old, [key]: e.target.value }))}
      />
    </Field>
  );

  const submit = (e: React.FormEvent) => {
    e.preventDefault();
    if (!canChangePassword(f)) return;
    const problem = passwordProblem(f);
    if (problem) {
      setError(formComplaint(problem));
      return;
    }
    void run(async () => {
      setError(null);
      try {
        await post('/me/password', { current: f.current, new: f.next });
        setF(EMPTY);
        toast.ok('Password changed.');
      } catch (err) {
        setError(err);
      }
    });
  };

  return (
    <Section title="My password">
      <form className="stack narrow-form" onSubmit={submit}>
        {box('current', 'Current password or PIN')}
        {box('next', 'New password or PIN', 'At least 4 characters')}
        {box('again', 'Type the new one again')}
        <FormError error={error} />
        <div>
          <button type="submit" className="btn btn-primary" disabled={busy || !canChangePassword(f)}>
            Change password
          </button>
        </div>
      </form>
    </Section>
  );
}
