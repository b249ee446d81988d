import { post } from '../api/client';
import { useResource } from '../api/resource';
import { printSampleReceipt } from '../receipt/print';
import { useSession } from '../session';
import { useBusy } from '../ui/bits';
import { CheckOption, Segmented } from '../ui/controls';
import { Field } from '../ui/Field';
import { toast } from '../ui/toast';
import { flag } from './logic';
import { FieldGroup, SaveBar, Section, useSettingsForm } from './SettingsForm';

const KEYS = ['print_mode', 'printer_name', 'receipt_width', 'print_copies', 'auto_print', 'cut_paper', 'open_drawer'];

const MODE_TEXT: Record<string, string> = {
  escpos:
    'Fastest. The receipt goes to the thermal printer with no pop-up, can cut the paper and open the cash drawer. Works with almost all 58 mm and 80 mm receipt printers (Epson, Xprinter, Sunmi and similar).',
  browser:
    'Works with any printer. Windows shows its print window: choose the receipt printer once, and it is remembered. Use this if “Straight to the receipt printer” prints strange characters.',
};

const WIDTHS = [
  ['48', '80 mm (48 letters per line)'],
  ['42', '80 mm, larger letters (42 per line)'],
  ['32', '58 mm (32 letters per line)'],
];

const COPIES = [
  ['1', '1 copy'],
  ['2', '2 copies (customer and shop)'],
];

interface Printers {
  printers: string[] | null;
  default?: string;
}

function PrinterList({ value, onChange }: { value: string; onChange: (v: string) => void }) {
  const list = useResource<Printers>('/printers');
  const names = list.data?.printers ?? [];
  const def = list.data?.default;
  return (
    <Field label="Receipt printer">
      <select className="input" aria-label="Receipt printer" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{`Windows default printer${def ? ` (${def})` : ''}`}</option>
        {names.map((n) => (
          <option key={n} value={n}>
            {n}
          </option>
        ))}
        {value && !names.includes(value) && <option value={value}>{value}</option>}
      </select>
      {list.error && <span className="field-error">{list.error.message}</span>}
    </Field>
  );
}

export function PrintingTab() {
  const { user } = useSession();
  const { settings } = useSession();
  const state = useSettingsForm(KEYS);
  const { form, set } = state;
  const [testing, run] = useBusy();
  const mode = form.print_mode === 'escpos' ? 'escpos' : 'browser';
  const width = form.receipt_width || '48';

  const test = () =>
    run(async () => {
      try {
        if (mode === 'escpos') {
          await post('/print/test', { printer: form.printer_name, width: Number(width) });
          toast.ok('Test sent to the printer.');
        } else {
          await printSampleReceipt({ ...settings, ...form }, Number(width), user.full_name);
        }
      } catch (e) {
        toast.error(e);
      }
    });

  return (
    <Section title="Printing">
      <div className="stack">
        <FieldGroup label="How to print receipts" hint={MODE_TEXT[mode]}>
          <Segmented
            label="How to print receipts"
            value={mode}
            onChange={(v) => set('print_mode', v)}
            options={[
              { value: 'browser', label: 'Windows printing' },
              { value: 'escpos', label: 'Straight to the receipt printer' },
            ]}
          />
        </FieldGroup>
        {mode === 'escpos' && <PrinterList value={form.printer_name} onChange={(v) => set('printer_name', v)} />}
        <div className="form-grid">
          <Field label="Paper width">
            <select className="input" value={width} onChange={(e) => set('receipt_width', e.target.value)}>
              {WIDTHS.map(([v, label]) => (
                <option key={v} value={v}>
                  {label}
                </option>
              ))}
            </select>
          </Field>
          <Field label="Copies for each sale">
            <select className="input" value={form.print_copies || '1'} onChange={(e) => set('print_copies', e.target.value)}>
              {COPIES.map(([v, label]) => (
                <option key={v} value={v}>
                  {label}
                </option>
              ))}
            </select>
          </Field>
        </div>
        <CheckOption
          checked={form.auto_print === '1'}
          onChange={(on) => set('auto_print', flag(on))}
          title="Print as soon as the sale is saved"
          description="Off: the cashier presses Print on the receipt preview."
        />
        {mode === 'escpos' && (
          <>
            <CheckOption checked={form.cut_paper === '1'} onChange={(on) => set('cut_paper', flag(on))} title="Cut the paper after each receipt" />
            <CheckOption
              checked={form.open_drawer === '1'}
              onChange={(on) => set('open_drawer', flag(on))}
              title="Open the cash drawer for cash sales"
              description="Only if a cash drawer is plugged into the receipt printer."
            />
          </>
        )}
        <div className="row-buttons">
          <button type="button" className="btn" disabled={testing} onClick={() => void test()}>
            Print a test receipt
          </button>
          <span className="muted">Save first if you changed the printing method.</span>
        </div>
      </div>
      <SaveBar state={state} />
    </Section>
  );
}
