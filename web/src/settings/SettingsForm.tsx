import { useEffect, useRef, useState, type ReactNode } from 'react';
import { put } from '../api/client';
import { useSession } from '../session';
import { useLeaveGuard } from '../screens/leaveGuard';
import { FormError, useBusy } from '../ui/bits';
import { isEnterToSave } from '../ui/overlay';
import { toast } from '../ui/toast';
import { changedValues, formFrom } from './logic';

export interface SettingsFormState {
  form: Record<string, string>;
  set: (key: string, value: string) => void;
  changed: boolean;
  saving: boolean;
  error: unknown;
  save: () => Promise<void>;
}

// One settings tab's form: it starts from the session's settings and follows
// them while nothing is typed, so a save elsewhere shows up here too.
export function useSettingsForm(keys: readonly string[]): SettingsFormState {
  const { settings, refreshMe } = useSession();
  const [edits, setEdits] = useState<Record<string, string>>({});
  const [error, setError] = useState<unknown>(null);
  const [saving, run] = useBusy();
  const form = { ...formFrom(settings, keys), ...edits };
  const diff = changedValues(form, settings);
  const changed = Object.keys(diff).length > 0;
  // Another tab or screen would drop the edits: leaving asks first.
  useLeaveGuard(changed);

  const set = (key: string, value: string) => setEdits((e) => ({ ...e, [key]: value }));

  const save = () =>
    run(async () => {
      setError(null);
      try {
        await put('/settings', diff);
        await refreshMe();
        setEdits({});
        toast.ok('Settings saved.');
      } catch (e) {
        setError(e);
      }
    });

  return { form, set, changed, saving, error, save };
}

export function SaveBar({ state }: { state: SettingsFormState }) {
  const bar = useRef<HTMLDivElement>(null);
  const latest = useRef(state);
  latest.current = state;
  // Enter in a box of the form above the bar saves it, as the button does.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const form = bar.current?.parentElement;
      const s = latest.current;
      if (!form || !isEnterToSave(e) || !form.contains(e.target as Node) || !s.changed || s.saving) return;
      e.preventDefault();
      void s.save();
    };
    // Bubbling on the document: after the boxes' own handlers.
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);
  return (
    <div className="save-bar" ref={bar}>
      <FormError error={state.error} />
      <div className="save-bar-row">
        <button
          type="button"
          className="btn btn-primary"
          disabled={!state.changed || state.saving}
          onClick={() => void state.save()}
        >
          Save changes
        </button>
        {state.changed && <span className="save-bar-note">You have unsaved changes.</span>}
      </div>
    </div>
  );
}

export function Section({ title, text, actions, children }: { title: ReactNode; text?: ReactNode; actions?: ReactNode; children?: ReactNode }) {
  return (
    <section className="panel panel-pad settings-section">
      <div className="section-head">
        <div>
          <h2 className="section-title">{title}</h2>
          {text && <p className="muted section-text">{text}</p>}
        </div>
        {actions && <div className="section-actions">{actions}</div>}
      </div>
      {children}
    </section>
  );
}

// Timers that end with the tab: a tab that is gone must not act.
export function useLater(): (fn: () => void, ms: number) => void {
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => timers.current.forEach(clearTimeout), []);
  return (fn, ms) => {
    timers.current.push(setTimeout(fn, ms));
  };
}

// A labelled group for controls that are not one input (a segmented choice):
// a <label> around them would give every button the label's text as name.
export function FieldGroup({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children: ReactNode }) {
  return (
    <div className="field" role="group" aria-label={typeof label === 'string' ? label : undefined}>
      <span className="field-label">{label}</span>
      {children}
      {hint && <span className="field-hint">{hint}</span>}
    </div>
  );
}
