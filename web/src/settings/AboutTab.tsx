import { useEffect, useState } from 'react';
import { post, put } from '../api/client';
import { useSession } from '../session';
import { useBusy } from '../ui/bits';
import { askConfirm } from '../ui/ConfirmDialog';
import { CheckOption } from '../ui/controls';
import { toast } from '../ui/toast';
import { flag } from './logic';
import { Section } from './SettingsForm';

export interface UpdateState {
  version?: string;
  url?: string;
  notes?: string;
  state?: string;
  error?: string;
  can_restart?: boolean;
}

const PACKAGED_UPDATES = "Installed by the system's package manager: updates come from there.";

const SHORTCUTS: [string, string][] = [
  ['F2', 'Go to the item search box'],
  ['F3', 'Set the quantity before adding'],
  ['Enter', 'Add the highlighted item (or open payment when the box is empty)'],
  ['3*milo', 'Add 3 of an item at once'],
  ['↑ ↓', 'Move between items in the bill'],
  ['+ / −', 'Change the quantity of the selected line'],
  ['Delete', 'Remove the selected line'],
  ['F4', 'Discount'],
  ['F8', 'Hold the bill, or see held bills'],
  ['F9', 'Take payment'],
  ['Esc', 'Close a window or clear the search'],
];

function UpdatesPanel() {
  const { me, settings, refreshMe } = useSession();
  const [shown, setShown] = useState<UpdateState | null | undefined>(undefined);
  const [newest, setNewest] = useState('');
  const [checking, runCheck] = useBusy();
  const [busy, run] = useBusy();
  const [auto, setAuto] = useState(settings.auto_update !== '0');
  useEffect(() => setAuto(settings.auto_update !== '0'), [settings.auto_update]);

  // The session's state is the truth; an action's own answer shows until the
  // session catches up.
  const sessionUpdate = (me.update ?? null) as UpdateState | null;
  const u = shown === undefined ? sessionUpdate : shown;
  useEffect(() => setShown(undefined), [me.update]);
  const state = u?.state ?? '';

  useEffect(() => {
    if (state !== 'downloading') return;
    const t = setInterval(() => void refreshMe(), 3000);
    return () => clearInterval(t);
  }, [state, refreshMe]);

  const check = () =>
    runCheck(async () => {
      setNewest('');
      try {
        const a = await post<{ update: UpdateState | null; version: string }>('/update/check');
        if (!a.update) setNewest(`You have the newest version (${a.version}).`);
        await refreshMe();
      } catch (e) {
        toast.error(e);
      }
    });

  const download = () =>
    run(async () => {
      try {
        const a = await post<{ update: UpdateState }>('/update/download');
        setShown(a.update);
      } catch (e) {
        toast.error(e);
      }
    });

  const restart = async () => {
    const yes = await askConfirm({
      title: `Update to version ${u?.version} now?`,
      body: 'Zemora POS closes, updates itself and opens again in a few seconds. Your shop data and any unfinished bill are kept.',
      yesLabel: 'Restart and update',
    });
    if (!yes) return;
    await run(async () => {
      try {
        await post('/update/restart');
        toast.ok('Updating. Zemora POS opens again in a few seconds.', { duration: 20000 });
      } catch (e) {
        toast.error(e);
      }
    });
  };

  const openDownload = () =>
    run(async () => {
      try {
        await post('/system/open', { target: 'update' });
      } catch (e) {
        toast.error(e);
      }
    });

  const switchAuto = (on: boolean) =>
    run(async () => {
      setAuto(on);
      try {
        await put('/settings', { auto_update: flag(on) });
        await refreshMe();
      } catch (e) {
        setAuto(!on);
        toast.error(e);
      }
    });

  const v = u?.version ?? '';
  const packaged = me.packaged === true;
  let body: React.ReactNode = null;
  if (packaged) {
    // The package manager replaces this copy; the check still tells of a newer version.
    body = (
      <>
        {v && (
          <p>
            <strong>Version {v} is out.</strong>
          </p>
        )}
        <p>{PACKAGED_UPDATES}</p>
      </>
    );
  } else if (state === 'ready') {
    body = (
      <>
        <p>
          <strong>Version {v} is ready.</strong> It installs by itself the next time you close Zemora POS. Your shop data is
          kept.
        </p>
        {u?.can_restart && (
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void restart()}>
            Restart and update now
          </button>
        )}
      </>
    );
  } else if (state === 'downloading') {
    body = (
      <p>
        <strong>Downloading version {v}…</strong> You can keep working. It installs when you close Zemora POS.
      </p>
    );
  } else if (state === 'available') {
    body = (
      <>
        <p>
          <strong>Version {v} is out.</strong>
        </p>
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void download()}>
          Download and install
        </button>
      </>
    );
  } else if (state === 'failed') {
    body = (
      <>
        <p>
          <strong>Version {v} is out.</strong>
        </p>
        <p className="text-red">The download did not work: {u?.error}. It tries again later.</p>
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void download()}>
          Try again
        </button>
      </>
    );
  } else if (state === 'manual') {
    body = (
      <>
        <p>
          <strong>Version {v} is out.</strong> This copy of Zemora POS is not installed, so it cannot update itself.
          Download the new version, close Zemora POS, then run the file. Your shop data is kept.
        </p>
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void openDownload()}>
          Download
        </button>
      </>
    );
  }

  return (
    <div className="updates stack" data-state={state || 'none'} data-packaged={packaged || undefined}>
      <h3 className="section-title">Updates</h3>
      {body}
      {body && u?.notes && <p className="muted">What is new: {u.notes}</p>}
      <div className="row-buttons">
        <button type="button" className="btn" disabled={checking} onClick={() => void check()}>
          {checking ? 'Checking…' : 'Check for updates'}
        </button>
        {newest && <span className="muted">{newest}</span>}
      </div>
      {state !== 'manual' && !packaged && (
        <CheckOption
          checked={auto}
          disabled={busy}
          onChange={(on) => void switchAuto(on)}
          title="Update automatically"
          description="New versions download in the background (about 15 MB) and install when you close Zemora POS. Turn this off if your internet bundle is small: you can still update from here."
        />
      )}
    </div>
  );
}

export function AboutTab() {
  const { status, isAdmin } = useSession();
  return (
    <div className="about-grid">
      <Section title={`${status.app} ${status.version}`}>
        <div className="stack">
          <p>{status.tagline}</p>
          {status.developer && (
            <p className="muted">
              Made by {status.developer}.{status.developer_phone ? ` Support: ${status.developer_phone}` : ''}
            </p>
          )}
          {isAdmin && <UpdatesPanel />}
          <p className="muted small">
            Your shop data stays on this computer and is never sent to the internet. Every sale is saved to disk before its
            receipt prints, so a power cut cannot lose a sale.
          </p>
        </div>
      </Section>
      <Section title="Keyboard shortcuts on the Sell screen">
        <table className="table shortcuts">
          <tbody>
            {SHORTCUTS.map(([k, what]) => (
              <tr key={k}>
                <td className="shortcut-key">
                  <kbd className="kbd">{k}</kbd>
                </td>
                <td>{what}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </Section>
    </div>
  );
}
