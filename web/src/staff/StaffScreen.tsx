import { useState } from 'react';
import { post, put } from '../api/client';
import { useResource } from '../api/resource';
import { whenText } from '../lib/dates';
import type { Role } from '../session';
import { useSession } from '../session';
import { firstWordLower } from '../settings/logic';
import { FieldGroup } from '../settings/SettingsForm';
import { EmptyState, ErrorBox, FormError, Initials, Loading, PageHead, useBusy } from '../ui/bits';
import { CheckOption, Segmented } from '../ui/controls';
import { Field } from '../ui/Field';
import { CancelButton, Modal } from '../ui/Modal';
import { toast } from '../ui/toast';
import '../settings/settings.css';

export interface StaffUser {
  id: number;
  username: string;
  full_name: string;
  role: Role;
  active: number | boolean;
  last_login_at: string | null;
}

interface StaffForm {
  full_name: string;
  username: string;
  role: Role;
  password: string;
  active: boolean;
}

function StaffDialog({ editing, onClose, onSaved }: { editing: StaffUser | null; onClose: () => void; onSaved: () => void }) {
  const [f, setF] = useState<StaffForm>(
    editing
      ? { full_name: editing.full_name, username: editing.username, role: editing.role, password: '', active: !!editing.active }
      : { full_name: '', username: '', role: 'sales', password: '', active: true },
  );
  const [error, setError] = useState<unknown>(null);
  const [busy, run] = useBusy();
  const set = <K extends keyof StaffForm>(k: K, v: StaffForm[K]) => setF((old) => ({ ...old, [k]: v }));

  const submit = (e: React.FormEvent) => {
    e.preventDefault();
    void run(async () => {
      setError(null);
      const body = {
        full_name: f.full_name.trim(),
        username: f.username.trim() || firstWordLower(f.full_name),
        role: f.role,
        password: f.password,
        active: editing ? f.active : true,
      };
      try {
        if (editing) {
          await put(`/users/${editing.id}`, body);
          toast.ok('Saved.');
        } else {
          await post('/users', body);
          toast.ok(`${body.full_name} can now log in.`);
        }
        onSaved();
      } catch (err) {
        setError(err);
      }
    });
  };

  return (
    <Modal
      title={editing ? `Edit ${editing.full_name}` : 'Add a staff member'}
      onClose={onClose}
      footer={
        <>
          <CancelButton />
          <button type="submit" form="staff-form" className="btn btn-primary" disabled={busy}>
            {editing ? 'Save' : 'Add staff'}
          </button>
        </>
      }
    >
      <form id="staff-form" className="stack" onSubmit={submit}>
        <Field label="Full name">
          <input
            className="input"
            autoFocus
            data-autofocus
            placeholder="e.g. Prince Mensah"
            value={f.full_name}
            onChange={(e) => set('full_name', e.target.value)}
          />
        </Field>
        {!editing && (
          <Field label="Username" hint="Short, no spaces">
            <input
              className="input"
              autoComplete="off"
              placeholder={firstWordLower(f.full_name)}
              value={f.username}
              onChange={(e) => set('username', e.target.value)}
            />
          </Field>
        )}
        <FieldGroup label="Account">
          <Segmented
            label="Account"
            value={f.role}
            onChange={(v) => set('role', v)}
            options={[
              { value: 'sales', label: 'Sales' },
              { value: 'admin', label: 'Admin' },
            ]}
          />
        </FieldGroup>
        <Field
          label={editing ? 'New PIN or password' : 'PIN or password'}
          hint={editing ? 'Leave empty to keep the current one' : 'At least 4 characters'}
        >
          <input
            className="input"
            type="password"
            autoComplete="new-password"
            value={f.password}
            onChange={(e) => set('password', e.target.value)}
          />
        </Field>
        {editing && (
          <CheckOption
            checked={f.active}
            onChange={(v) => set('active', v)}
            title="Can log in"
            description="Switch off when someone stops working at the shop. Their sales history is kept."
          />
        )}
        <FormError error={error} />
        {/* Enter in any box submits. */}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </Modal>
  );
}

export function StaffScreen() {
  const { user } = useSession();
  const list = useResource<StaffUser[]>('/users');
  const [dialog, setDialog] = useState<{ editing: StaffUser | null } | null>(null);
  const raw = list.data;
  const rows = raw ?? [];

  return (
    <div className="page staff-page">
      <PageHead
        title="Staff"
        subtitle="Each person logs in with their own PIN, so every sale and change has a name on it."
        actions={
          <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}>
            Add staff
          </button>
        }
      />
      <div className="staff-layout">
        <div className="panel">
          {list.error && !raw && <ErrorBox error={list.error} />}
          {!raw && list.loading && <Loading />}
          {raw && rows.length === 0 && <EmptyState icon="staff" title="No staff yet" />}
          {rows.length > 0 && (
            <div className="table-wrap">
              <table className="table staff-table">
                <thead>
                  <tr>
                    <th>Name</th>
                    <th>Login</th>
                    <th>Account</th>
                    <th>Last login</th>
                    <th aria-label="Edit" />
                  </tr>
                </thead>
                <tbody>
                  {rows.map((u) => (
                    <tr key={u.id} className={u.active ? undefined : 'row-faded'}>
                      <td>
                        <span className="staff-name">
                          <Initials name={u.full_name} className="initials-sm" />
                          <span>
                            {u.full_name}
                            {u.id === user.id && <span className="muted"> (you)</span>}
                          </span>
                        </span>
                      </td>
                      <td className="muted">@{u.username}</td>
                      <td>
                        <span className={u.role === 'admin' ? 'chip chip-blue' : 'chip'}>{u.role === 'admin' ? 'Admin' : 'Sales'}</span>
                        {!u.active && <span className="chip chip-off">Switched off</span>}
                      </td>
                      <td>{u.last_login_at ? whenText(u.last_login_at) : 'Never'}</td>
                      <td className="row-actions">
                        <button type="button" className="btn btn-sm" onClick={() => setDialog({ editing: u })}>
                          Edit
                        </button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </div>
        <aside className="panel panel-pad staff-roles">
          <h2 className="section-title">What each account can do</h2>
          <dl>
            <dt>Sales</dt>
            <dd>
              Sell, hold bills, take cash, MoMo and credit, print and reprint their own receipts, record drawer pay-outs, count
              stock, open and close their own shift.
            </dd>
            <dt>Admin</dt>
            <dd>
              Everything sales can do, plus: change prices, see cost and profit, cancel sales, add and adjust stock, reports,
              staff, settings and backups.
            </dd>
          </dl>
          <p className="muted small">Sales staff never see cost prices, profit, or how much cash should be in the drawer.</p>
        </aside>
      </div>
      {dialog && (
        <StaffDialog
          editing={dialog.editing}
          onClose={() => setDialog(null)}
          onSaved={() => {
            setDialog(null);
            void list.reload();
          }}
        />
      )}
    </div>
  );
}
