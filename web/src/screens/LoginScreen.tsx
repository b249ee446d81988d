import { useEffect, useRef, useState, type RefObject } from 'react';
import { errorMessage, post } from '../api/client';
import { logoUrl } from '../lib/logo';
import type { Status, User } from '../session';
import { ErrorBox, Initials, useBusy } from '../ui/bits';
import { Icon } from '../ui/icons';
import { AuthLayout, CashUpSlip } from './AuthLayout';

const roleWord = (u: User) => (u.role === 'admin' ? 'Admin' : 'Sales');

export function LoginScreen({ status, onSignedIn }: { status: Status; onSignedIn: () => void }) {
  const people = status.users ?? [];
  const [chosen, setChosen] = useState<User | null>(people.length === 1 ? people[0] : null);
  // Staff may also type their username instead of picking their name.
  const [typing, setTyping] = useState(people.length === 0);
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, run] = useBusy();
  const box = useRef<HTMLInputElement>(null);
  const logo = logoUrl({ logo_version: status.logo_version });

  useEffect(() => {
    if (!chosen) return;
    const t = setTimeout(() => box.current?.focus(), 30);
    return () => clearTimeout(t);
  }, [chosen]);

  const choose = (u: User | null) => {
    setChosen(u);
    setTyping(false);
    setPassword('');
    setError('');
  };

  const submit = () =>
    run(async () => {
      if (password === '' || (!chosen && username.trim() === '')) return;
      try {
        await post('/login', chosen ? { user_id: chosen.id, password } : { username, password });
        onSignedIn();
      } catch (e) {
        setError(errorMessage(e));
        setPassword('');
        box.current?.focus();
      }
    });

  return (
    <AuthLayout
      side={
        <>
          <div className="auth-shop">
            {logo && <img className="auth-logo" src={logo} alt="" />}
            <div className="auth-shop-name">{status.shop_name || 'Your shop'}</div>
            <div className="auth-tagline">{status.tagline}</div>
          </div>
          <CashUpSlip />
          <p className="auth-foot">Every sale, price change and stock movement is recorded with who did it.</p>
        </>
      }
    >
      <div className="auth-form login">
        {typing && !chosen ? (
          <form
            className="login-form"
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            {people.length > 0 && (
              <button type="button" className="btn btn-ghost btn-sm login-back" onClick={() => choose(null)}>
                <Icon name="back" size={16} /> Pick my name
              </button>
            )}
            <h1 className="auth-title">Log in</h1>
            <label className="field">
              <span className="field-label">Username</span>
              <input
                className="input input-lg"
                autoComplete="username"
                autoFocus
                value={username}
                onChange={(e) => setUsername(e.target.value)}
              />
            </label>
            <PinField boxRef={box} value={password} onChange={setPassword} />
            <ErrorBox error={error} />
            <button
              type="submit"
              className="btn btn-primary btn-lg btn-block"
              disabled={busy || password === '' || username.trim() === ''}
            >
              Log in
            </button>
          </form>
        ) : !chosen ? (
          <>
            <h1 className="auth-title">Who is working?</h1>
            <div className="people">
              {people.map((u) => (
                <button key={u.id} type="button" className="person" onClick={() => choose(u)}>
                  <Initials name={u.full_name} className="initials-lg" />
                  <span className="person-name">{u.full_name}</span>
                  <span className="person-role">{roleWord(u)}</span>
                </button>
              ))}
            </div>
            <button
              type="button"
              className="btn btn-ghost btn-sm login-type"
              onClick={() => {
                setTyping(true);
                setError('');
              }}
            >
              Type my username instead
            </button>
          </>
        ) : (
          <form
            className="login-form"
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            {people.length > 1 && (
              <button type="button" className="btn btn-ghost btn-sm login-back" onClick={() => choose(null)}>
                <Icon name="back" size={16} /> Someone else
              </button>
            )}
            <div className="login-who">
              <Initials name={chosen.full_name} className="initials-xl" />
              <h1 className="auth-title">{chosen.full_name}</h1>
              <div className="login-role">{chosen.role === 'admin' ? 'Admin account' : 'Sales account'}</div>
            </div>
            <PinField boxRef={box} value={password} onChange={setPassword} />
            <ErrorBox error={error} />
            <button type="submit" className="btn btn-primary btn-lg btn-block" disabled={busy || password === ''}>
              Log in
            </button>
          </form>
        )}
        <div className="auth-version">
          {status.app} {status.version}
        </div>
      </div>
    </AuthLayout>
  );
}

function PinField({
  boxRef,
  value,
  onChange,
}: {
  boxRef: RefObject<HTMLInputElement | null>;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <label className="field">
      <span className="field-label">Password or PIN</span>
      <input
        ref={boxRef}
        className="input input-lg"
        type="password"
        autoComplete="current-password"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
