import { useRef, useState } from 'react';
import { apiRequest, post } from '../api/client';
import { useResource } from '../api/resource';
import { agoText, whenText } from '../lib/dates';
import { navigate } from '../screens/routes';
import { EmptyState, ErrorBox, FormError, Loading, useBusy } from '../ui/bits';
import { askConfirm } from '../ui/ConfirmDialog';
import { Field } from '../ui/Field';
import { toast } from '../ui/toast';
import { backupType, megabytes, onlineSize } from './logic';
import { restoreText, restoreThenReload, type OnlineBackup, type OnlineStatus } from './online';
import { SaveBar, Section, useLater, useSettingsForm } from './SettingsForm';

interface BackupFile {
  name: string;
  size: number;
  at: string;
}

interface BackupList {
  backups: BackupFile[] | null;
  folder: string;
  extra_folder: string;
  data_folder: string;
}

const KEEP = ['15', '30', '60', '120'];

async function openFolder(target: string) {
  try {
    await post('/system/open', { target });
  } catch (e) {
    toast.error(e);
  }
}

function LocalBackups({ list }: { list: ReturnType<typeof useResource<BackupList>> }) {
  const [busy, run] = useBusy();
  const rows = list.data?.backups ?? [];

  const backUp = () =>
    run(async () => {
      try {
        const a = await post<{ name: string }>('/backups');
        toast.ok(`Backup made: ${a.name}`);
        await list.reload();
      } catch (e) {
        toast.error(e);
      }
    });

  const restore = async (b: BackupFile) => {
    const yes = await askConfirm({
      title: 'Restore this backup?',
      body: restoreText(whenText(b.at)),
      yesLabel: 'Restore backup',
      danger: true,
    });
    if (yes) await run(() => restoreThenReload('/backups/restore', { name: b.name }));
  };

  return (
    <Section
      title="Backups on this computer"
      actions={
        <>
          <button type="button" className="btn" onClick={() => void openFolder('backups')}>
            Open folder
          </button>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void backUp()}>
            Back up now
          </button>
        </>
      }
    >
      {list.error && !list.data && <ErrorBox error={list.error} />}
      {!list.data && list.loading && <Loading />}
      {list.data && rows.length === 0 && <EmptyState icon="box" title="No backups yet" />}
      {rows.length > 0 && (
        <div className="table-wrap backup-table">
          <table className="table">
            <thead>
              <tr>
                <th>Made</th>
                <th>Type</th>
                <th className="num">Size</th>
                <th aria-label="Actions" />
              </tr>
            </thead>
            <tbody>
              {rows.map((b) => (
                <tr key={b.name}>
                  <td>
                    <div>{whenText(b.at)}</div>
                    <div className="muted small">{agoText(b.at)}</div>
                  </td>
                  <td>{backupType(b.name)}</td>
                  <td className="num">{megabytes(b.size)}</td>
                  <td className="row-actions">
                    <a className="btn btn-sm" href={`/api/backups/${encodeURIComponent(b.name)}/download`} download={b.name}>
                      Save copy
                    </a>
                    <button type="button" className="btn btn-sm" disabled={busy} onClick={() => void restore(b)}>
                      Restore
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Section>
  );
}

function ExtraFolder() {
  const state = useSettingsForm(['backup_dir', 'backup_keep']);
  const { form, set } = state;
  return (
    <Section
      title="Also copy every backup to"
      text="A flash drive, a second hard disk, or a OneDrive or Google Drive folder. If this computer is stolen or breaks, your records are safe there."
    >
      <div className="form-grid">
        <Field label="Folder" hint="e.g. E:\Shop backups or C:\Users\You\OneDrive\Shop backups">
          <input className="input" placeholder="No extra folder" value={form.backup_dir} onChange={(e) => set('backup_dir', e.target.value)} />
        </Field>
        <Field label="How many backups to keep">
          <select className="input" value={form.backup_keep || '30'} onChange={(e) => set('backup_keep', e.target.value)}>
            {KEEP.map((k) => (
              <option key={k} value={k}>
                {k}
              </option>
            ))}
            {form.backup_keep && !KEEP.includes(form.backup_keep) && <option value={form.backup_keep}>{form.backup_keep}</option>}
          </select>
        </Field>
      </div>
      <SaveBar state={state} />
    </Section>
  );
}

function BringIn({ list }: { list: ReturnType<typeof useResource<BackupList>> }) {
  const [busy, run] = useBusy();
  const picker = useRef<HTMLInputElement>(null);
  const upload = (file: File | undefined) =>
    run(async () => {
      if (!file) return;
      try {
        const a = await apiRequest<{ name: string }>('POST', '/backups/upload', file);
        toast.ok(`Added ${a.name}. You can restore it from the list.`);
        await list.reload();
      } catch (e) {
        toast.error(e);
      }
    });
  return (
    <Section
      title="Bring in a backup from elsewhere"
      text="For example when moving to a new computer. Pick the .db backup file, then restore it from the list."
    >
      <div className="row-buttons">
        <button type="button" className="btn" disabled={busy} onClick={() => picker.current?.click()}>
          Choose backup file
        </button>
        <input
          ref={picker}
          type="file"
          accept=".db"
          hidden
          aria-label="Backup file"
          onChange={(e) => {
            const f = e.target.files?.[0];
            e.target.value = '';
            void upload(f);
          }}
        />
      </div>
      {list.data?.data_folder && <p className="muted small">Shop data folder: {list.data.data_folder}</p>}
    </Section>
  );
}

function OnlineBackups() {
  const status = useResource<OnlineStatus>('/online');
  const [busy, run] = useBusy();
  const [error, setError] = useState<unknown>(null);
  const [shown, setShown] = useState<OnlineBackup[] | null>(null);
  const later = useLater();
  const s = status.data;
  if (!s?.available) return null;

  if (!s.on) {
    return (
      <Section
        title="Online backups"
        text="Once Zemora POS Online is switched on, a backup goes online once a day, so the shop's records are safe even if this computer is stolen or breaks."
      >
        <button type="button" className="btn" onClick={() => navigate('/settings/online')}>
          Set up Zemora POS Online
        </button>
      </Section>
    );
  }

  const backUp = () =>
    run(async () => {
      setError(null);
      try {
        await post('/online/backup-now');
        toast.ok('Sending a backup online. It can take a few minutes on a slow connection.');
        later(() => void status.reload(), 5000);
      } catch (e) {
        setError(e);
      }
    });

  const load = () =>
    run(async () => {
      setError(null);
      try {
        const a = await apiRequest<{ backups: OnlineBackup[] | null }>('GET', '/online/backups');
        setShown(a.backups ?? []);
      } catch (e) {
        setError(e);
      }
    });

  const restore = async (b: OnlineBackup) => {
    const yes = await askConfirm({
      title: 'Bring back this online backup?',
      body: restoreText(whenText(b.at)),
      yesLabel: 'Restore backup',
      danger: true,
    });
    if (yes) await run(() => restoreThenReload(`/online/backups/${encodeURIComponent(String(b.id))}/restore`, {}));
  };

  const last = s.last_backup
    ? `Last sent ${agoText(s.last_backup)}${s.backup_size ? ` (${onlineSize(s.backup_size)})` : ''}. `
    : 'No backup sent yet. ';

  return (
    <Section
      title="Online backups"
      actions={
        <>
          <button type="button" className="btn" disabled={busy} onClick={() => void load()}>
            {shown ? 'Refresh the list' : 'See online backups'}
          </button>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void backUp()}>
            Back up online now
          </button>
        </>
      }
    >
      <p className="muted section-text">{last}One goes online each day when something has changed.</p>
      {s.backup_error && <div className="warn-box">{s.backup_error}</div>}
      <FormError error={error} />
      {shown && shown.length === 0 && <p className="muted">No online backups yet.</p>}
      {shown && shown.length > 0 && (
        <table className="table online-backups">
          <tbody>
            {shown.map((b) => (
              <tr key={String(b.id)}>
                <td>{whenText(b.at)}</td>
                <td className="num">{onlineSize(b.size)}</td>
                <td className="row-actions">
                  <button type="button" className="btn btn-sm" disabled={busy} onClick={() => void restore(b)}>
                    Restore
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Section>
  );
}

export function BackupsTab() {
  const list = useResource<BackupList>('/backups');
  return (
    <div className="stack">
      <LocalBackups list={list} />
      <ExtraFolder />
      <BringIn list={list} />
      <OnlineBackups />
    </div>
  );
}
