import { CheckOption } from '../ui/controls';
import { Field } from '../ui/Field';
import { flag } from './logic';
import { SaveBar, Section, useSettingsForm } from './SettingsForm';

const KEYS = ['require_shift', 'allow_negative_stock', 'sales_can_discount', 'sales_can_receive', 'auto_lock_minutes'];

const CHECKS: [string, string, string][] = [
  [
    'require_shift',
    'Cashiers must start a shift before selling',
    'Recommended. Each shift ends with a cash count, so you see straight away if money is missing.',
  ],
  [
    'allow_negative_stock',
    'Allow selling an item when the system shows none in stock',
    'Useful while you are still entering stock. Every such sale is flagged in Activity. Turn off once your stock numbers are correct.',
  ],
  ['sales_can_discount', 'Sales staff can give discounts', "Every discount is recorded with the cashier's name."],
  [
    'sales_can_receive',
    'Sales staff can receive deliveries',
    'They record quantities only. Cost and selling prices stay as you set them.',
  ],
];

const LOCK = [
  ['0', 'Never'],
  ['5', '5 minutes'],
  ['10', '10 minutes'],
  ['15', '15 minutes'],
  ['30', '30 minutes'],
];

export function RulesTab() {
  const state = useSettingsForm(KEYS);
  const { form, set } = state;
  return (
    <Section title="Rules for staff">
      <div className="stack">
        {CHECKS.map(([key, title, desc]) => (
          <CheckOption key={key} checked={form[key] === '1'} onChange={(on) => set(key, flag(on))} title={title} description={desc} />
        ))}
        <Field label="Lock the screen when nobody uses it for" className="field-narrow">
          <select className="input" value={form.auto_lock_minutes || '0'} onChange={(e) => set('auto_lock_minutes', e.target.value)}>
            {LOCK.map(([v, label]) => (
              <option key={v} value={v}>
                {label}
              </option>
            ))}
          </select>
        </Field>
      </div>
      <SaveBar state={state} />
    </Section>
  );
}
