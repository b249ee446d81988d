import { useState } from 'react';
import { post } from '../api/client';
import { notifyChanged } from '../lib/events';
import { useSession } from '../session';
import { Field } from '../ui/Field';
import { MoneyInput } from '../ui/MoneyInput';
import { useBusy } from '../ui/bits';
import { toast } from '../ui/toast';

// Shown instead of the till while the shop wants an open shift for selling.
export function ShiftGate({ onStarted }: { onStarted: () => Promise<void> }) {
  const { user, cur } = useSession();
  const [float, setFloat] = useState<number | undefined>(0);
  const [busy, run] = useBusy();
  const firstName = user.full_name.trim().split(/\s+/)[0] ?? '';

  const start = () =>
    run(async () => {
      if (float === undefined || float < 0) return;
      try {
        await post('/shifts', { opening_float: float });
      } catch (e) {
        toast.error(e);
        return;
      }
      toast.ok('Shift started. Good sales!');
      notifyChanged();
      await onStarted();
    });

  return (
    <div className="page page-notice">
      <div className="panel notice-panel shift-gate">
        <h1 className="page-title">Start your shift, {firstName}</h1>
        <p className="muted">
          Count the cash already in the drawer (the float for change). At the end of your shift you count again, and the
          system shows if anything is short.
        </p>
        <Field label={`Cash in the drawer now (${cur})`}>
          <MoneyInput
            className="input-lg"
            value={float}
            onChange={setFloat}
            onEnter={() => void start()}
            autoFocus
            data-autofocus
          />
        </Field>
        <button
          type="button"
          className="btn btn-primary btn-lg btn-block"
          disabled={busy || float === undefined}
          onClick={() => void start()}
        >
          Start shift
        </button>
      </div>
    </div>
  );
}
