import { matchingPreset, periodPresets, type Period } from '../lib/periods';
import { DateInput } from './DateInput';

export function PeriodPicker({ value, onChange }: { value: Period; onChange: (p: Period) => void }) {
  const presets = periodPresets();
  const current = matchingPreset(value);
  return (
    <div className="period">
      <select
        className="input period-select"
        aria-label="Period"
        value={current?.key ?? 'custom'}
        onChange={(e) => {
          const p = presets.find((x) => x.key === e.target.value);
          if (p) onChange({ from: p.from, to: p.to });
        }}
      >
        {presets.map((p) => (
          <option key={p.key} value={p.key}>
            {p.label}
          </option>
        ))}
        <option value="custom" disabled={!!current}>
          Custom dates
        </option>
      </select>
      <DateInput label="From" value={value.from} max={value.to} onChange={(from) => onChange({ from, to: value.to })} />
      <span className="period-to">to</span>
      <DateInput label="To" value={value.to} min={value.from} onChange={(to) => onChange({ from: value.from, to })} />
    </div>
  );
}
