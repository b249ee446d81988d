import { useEffect, useState } from 'react';
import { post } from '../api/client';
import { useResource } from '../api/resource';
import { agoText } from '../lib/dates';
import { ErrorBox, FormError, Loading, useBusy } from '../ui/bits';
import { askConfirm } from '../ui/ConfirmDialog';
import { CheckOption } from '../ui/controls';
import { Modal } from '../ui/Modal';
import { toast } from '../ui/toast';
import { clockLeft, expiryTime, secondsLeft, signedOutText } from './logic';
import type { OnlineStatus } from './online';
import { Section, useLater } from './SettingsForm';

interface Pairing {
  url: string;
  code: string;
  expires_at: unknown;
}

// The code counts down here, without asking the service again.
function PairDialog({ first, onClose }: { first: Pairing; onClose: () => void }) {
  const [pair, setPair] = useState(first);
  const [now, setNow] = useState(() => Date.now());
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();
  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(t);
  }, []);
  const end = expiryTime(pair.expires_at);
  const left = end === undefined ? 0 : secondsLeft(end, now);

  const again = () =>
    run(async () => {
      setError(null);
      try {
        setPair(await post<Pairing>('/online/pair'));
        setNow(Date.now());
      } catch (e) {
        setError(e);
      }
    });

  return (
    <Modal
      title="Open on your phone"
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-primary" onClick={onClose}>
          Done
        </button>
      }
    >
      <ol className="pair-steps">
        <li>
          On your phone, open <strong className="pair-url">{pair.url}</strong>
        </li>
        <li>Type this code:</li>
      </ol>
      {left > 0 ? (
        <>
          <div className="pair-code">{pair.code}</div>
          <p className="muted">Works once, for {clockLeft(left)} more. The phone then stays signed in.</p>
        </>
      ) : (
        <div className="stack">
          <p className="pair-gone">This code has run out.</p>
          <div>
            <button type="button" className="btn" disabled={busy} onClick={() => void again()}>
              Make a new code
            </button>
          </div>
        </div>
      )}
      <FormError error={error} />
    </Modal>
  );
}

function SwitchOffBody({ onDelete }: { onDelete: (v: boolean) => void }) {
  const [del, setDel] = useState(false);
  return (
    <div className="stack">
      <p>Sales stop going online and the daily online backup stops. Everything stays on this computer.</p>
      <CheckOption
        checked={del}
        onChange={(v) => {
          setDel(v);
          onDelete(v);
        }}
        title="Also delete the online copy"
        description="Deletes the sales and backups kept online and signs out every phone. This cannot be undone."
      />
    </div>
  );
}

function Fact({ label, value, sub }: { label: string; value: string; sub?: string }) {
  return (
    <div className="tile">
      <div className="tile-label">{label}</div>
      <div className="tile-value fact-value">{value}</div>
      {sub && <div className="tile-sub">{sub}</div>}
    </div>
  );
}

export function OnlineTab() {
  const status = useResource<OnlineStatus>('/online');
  const [busy, run] = useBusy();
  const [error, setError] = useState<unknown>(null);
  const [pair, setPair] = useState<Pairing | null>(null);
  const later = useLater();
  const { reload } = status;

  useEffect(() => {
    const t = setInterval(() => void reload(), 15000);
    return () => clearInterval(t);
  }, [reload]);

  const act = (fn: () => Promise<void>) =>
    run(async () => {
      setError(null);
      try {
        await fn();
      } catch (e) {
        setError(e);
      }
    });

  const s = status.data;
  if (!s) return status.error ? <ErrorBox error={status.error} /> : <Loading />;
  if (!s.available) {
    return (
      <Section
        title="Zemora POS Online"
        text="Zemora POS Online is not available in this copy of the program. Your sales and backups stay on this computer, and everything else works as usual."
      />
    );
  }

  const switchOn = () =>
    act(async () => {
      await post('/online/on');
      toast.ok('Zemora POS Online is on. Sales are being sent now.');
      later(() => void reload(), 4000);
    });

  const sendNow = () =>
    act(async () => {
      await post('/online/sync-now');
      toast.ok('Sending now.');
      later(() => void reload(), 4000);
    });

  const openPhone = () =>
    act(async () => {
      setPair(await post<Pairing>('/online/pair'));
    });

  const signOutAll = async () => {
    const yes = await askConfirm({
      title: 'Sign out every phone?',
      body: 'Phones and computers that show the shop\'s sales are signed out. To see the sales again, make a new code with "Open on my phone".',
      yesLabel: 'Sign out all',
      danger: true,
    });
    if (!yes) return;
    await act(async () => {
      const a = await post<{ signed_out: number }>('/online/signout-all');
      toast.ok(signedOutText(a.signed_out ?? 0));
      await reload();
    });
  };

  const switchOff = async () => {
    let wipe = false;
    const yes = await askConfirm({
      title: 'Switch off Zemora POS Online?',
      body: <SwitchOffBody onDelete={(v) => (wipe = v)} />,
      yesLabel: 'Switch off',
      danger: true,
    });
    if (!yes) return;
    await act(async () => {
      await post('/online/off', { delete: wipe });
      toast.ok(wipe ? 'Switched off. The online copy is deleted.' : 'Zemora POS Online is off.');
      await reload();
    });
  };

  const phones = s.phones ?? 0;
  const problem = s.error || (s.backup_error ? `Online backup: ${s.backup_error}` : '');

  return (
    <Section
      title="Zemora POS Online"
      text="See today's sales and any receipt on your phone, wherever you are, and keep a backup of the shop online every day."
    >
      {!s.on ? (
        <div className="stack">
          <p>
            When you switch it on, this computer sends a copy of every sale and one backup a day to the Zemora POS server,
            over the internet. Only phones you sign in with a code from here can see them. It uses very little data; the
            backup is the biggest part.
          </p>
          <div>
            <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void switchOn()}>
              Switch on Zemora POS Online
            </button>
          </div>
        </div>
      ) : (
        <div className="stack">
          <div className="grid-3 online-facts">
            <Fact
              label="Sales sent"
              value={s.last_sync ? agoText(s.last_sync) : 'Not yet'}
              sub={s.pending ? `${s.pending} waiting to go` : undefined}
            />
            <Fact label="Online backup" value={s.last_backup ? agoText(s.last_backup) : 'Not yet'} />
            <Fact label="Phones signed in" value={String(phones)} />
          </div>
          {problem && <div className="warn-box">{problem}</div>}
          <div className="row-buttons">
            <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void openPhone()}>
              Open on my phone
            </button>
            <button type="button" className="btn" disabled={busy} onClick={() => void sendNow()}>
              Send now
            </button>
            {phones > 0 && (
              <button type="button" className="btn" disabled={busy} onClick={() => void signOutAll()}>
                Sign out all phones
              </button>
            )}
            <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void switchOff()}>
              Switch off
            </button>
          </div>
          <p className="muted small">
            Your sales are at {s.site}. If this computer is offline, sales wait here and go when the internet is back.
            Selling never waits for it.
          </p>
        </div>
      )}
      <FormError error={error} />
      {pair && <PairDialog first={pair} onClose={() => setPair(null)} />}
    </Section>
  );
}
