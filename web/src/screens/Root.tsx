import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage, get, RequestError, setAuthLostHandler } from '../api/client';
import type { Me, Status } from '../session';
import { takeEarlyMe, takeEarlyStatus } from '../till/earlyList';
import { ConfirmHost } from '../ui/ConfirmDialog';
import { Toasts } from '../ui/Toasts';
import { clearToasts } from '../ui/toast';
import { AppFrame } from './AppFrame';
import { LoginScreen } from './LoginScreen';
import { SetupWizard } from './SetupWizard';

type RootState =
  | { kind: 'checking' }
  | { kind: 'starting'; message: string }
  | { kind: 'error'; message: string; failedStart?: boolean }
  | { kind: 'setup'; status: Status }
  | { kind: 'signin'; status: Status }
  | { kind: 'signedin'; status: Status; me: Me };

// How often the start-up page asks again while the program opens the shop's data.
export const STARTING_POLL_MS = 250;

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
  const retryTimer = useRef<number | undefined>(undefined);

  const check = useCallback(async () => {
    const ticket = ++checkSeq.current;
    window.clearTimeout(retryTimer.current);
    if (stateRef.current.kind === 'signedin') clearToasts();
    // The start-up note stays on screen between its polls.
    if (stateRef.current.kind !== 'starting') setState({ kind: 'checking' });
    const settle = (s: RootState) => {
      if (ticket === checkSeq.current) setState(s);
    };
    let status: Status;
    try {
      status = (await takeEarlyStatus<Status>()) ?? (await get<Status>('/status'));
    } catch (e) {
      // While the program checks the shop's data (or waits for a copy that
      // is still closing) it says so; asked again until the data is open.
      if (e instanceof RequestError && e.status === 503 && e.code === 'starting') {
        settle({ kind: 'starting', message: e.message });
        if (ticket === checkSeq.current) retryTimer.current = window.setTimeout(() => void check(), STARTING_POLL_MS);
      } else if (e instanceof RequestError && e.status === 503 && e.code === 'start_failed') {
        settle({ kind: 'error', message: e.message, failedStart: true });
      } else {
        settle({ kind: 'error', message: errorMessage(e) });
      }
      return;
    }
    if (!status.setup_done) {
      settle({ kind: 'setup', status });
      return;
    }
    try {
      const me = (await takeEarlyMe<Me>()) ?? (await get<Me>('/me'));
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
    return () => {
      setAuthLostHandler(null);
      window.clearTimeout(retryTimer.current);
    };
  }, [check]);

  return (
    <>
      {state.kind === 'starting' && <StartingScreen message={state.message} />}
      {state.kind === 'error' &&
        (state.failedStart ? <FailedStartScreen message={state.message} /> : <ErrorScreen message={state.message} onRetry={check} />)}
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

function StartingScreen({ message }: { message: string }) {
  return (
    <main className="fatal">
      <div className="panel fatal-panel starting-panel" role="status">
        <p>{message}</p>
      </div>
    </main>
  );
}

// The program could not open the shop's data: nothing here can mend that,
// so there is no "Try again"; the message says what to do.
function FailedStartScreen({ message }: { message: string }) {
  return (
    <main className="fatal">
      <div className="panel fatal-panel" role="alert">
        <h1>Zemora POS could not start</h1>
        <p className="failed-start">{message}</p>
      </div>
    </main>
  );
}
