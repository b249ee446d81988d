import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage, get, RequestError, setAuthLostHandler } from '../api/client';
import type { Me, Status } from '../session';
import { ConfirmHost } from '../ui/ConfirmDialog';
import { Toasts } from '../ui/Toasts';
import { clearToasts } from '../ui/toast';
import { AppFrame } from './AppFrame';
import { LoginScreen } from './LoginScreen';
import { SetupWizard } from './SetupWizard';

type RootState =
  | { kind: 'checking' }
  | { kind: 'error'; message: string }
  | { kind: 'setup'; status: Status }
  | { kind: 'signin'; status: Status }
  | { kind: 'signedin'; status: Status; me: Me };

export function Root() {
  const [state, setRootState] = useState<RootState>({ kind: 'checking' });
  // Read by the auth-lost handler, which may run before React has drawn the
  // last change; so it is kept here as soon as the state is set.
  const stateRef = useRef(state);
  const setState = useCallback((s: RootState) => {
    stateRef.current = s;
    setRootState(s);
  }, []);
  const checkSeq = useRef(0);

  const check = useCallback(async () => {
    const ticket = ++checkSeq.current;
    if (stateRef.current.kind === 'signedin') clearToasts();
    setState({ kind: 'checking' });
    const settle = (s: RootState) => {
      if (ticket === checkSeq.current) setState(s);
    };
    let status: Status;
    try {
      status = await get<Status>('/status');
    } catch (e) {
      settle({ kind: 'error', message: errorMessage(e) });
      return;
    }
    if (!status.setup_done) {
      settle({ kind: 'setup', status });
      return;
    }
    try {
      const me = await get<Me>('/me');
      settle({ kind: 'signedin', status, me });
    } catch (e) {
      if (e instanceof RequestError && e.status === 401) settle({ kind: 'signin', status });
      else settle({ kind: 'error', message: errorMessage(e) });
    }
  }, [setState]);

  useEffect(() => {
    // A session that ran out on the server ends on the sign-in screen,
    // whatever screen was open; outside the signed-in state it does nothing.
    setAuthLostHandler(() => {
      if (stateRef.current.kind === 'signedin') void check();
    });
    void check();
    return () => setAuthLostHandler(null);
  }, [check]);

  return (
    <>
      {state.kind === 'error' && <ErrorScreen message={state.message} onRetry={check} />}
      {state.kind === 'setup' && <SetupWizard status={state.status} onDone={check} />}
      {state.kind === 'signin' && <LoginScreen status={state.status} onSignedIn={check} />}
      {state.kind === 'signedin' && <AppFrame status={state.status} initialMe={state.me} onSignedOut={check} />}
      <Toasts />
      <ConfirmHost />
    </>
  );
}

function ErrorScreen({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <main className="fatal">
      <div className="panel fatal-panel" role="alert">
        <h1>The shop program is not responding</h1>
        <p>{message}</p>
        <button type="button" className="btn btn-primary" onClick={onRetry}>
          Try again
        </button>
      </div>
    </main>
  );
}
