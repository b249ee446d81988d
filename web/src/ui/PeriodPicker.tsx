import { matchingPreset, periodPresets, type Period } from '../lib/periods';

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
      <input
        className="input period-date"
        type="date"
        aria-label="From"
        value={value.from}
        max={value.to}
        onChange={(e) => {
          if (e.target.value) onChange({ from: e.target.value, to: value.to });
        }}
      />
      <span className="period-to">to</span>
      <input
        className="input period-date"
        type="date"
        aria-label="To"
        value={value.to}
        min={value.from}
        onChange={(e) => {
          if (e.target.value) onChange({ from: value.from, to: e.target.value });
        }}
      />
    </div>
  );
}
