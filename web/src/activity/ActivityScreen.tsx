import { useMemo, useState } from 'react';
import { queryString } from '../api/client';
import { exportRows } from '../api/export';
import { useResource } from '../api/resource';
import { dayKey, whenText } from '../lib/dates';
import type { Period } from '../lib/periods';
import { Chip } from '../office/bits';
import { useSession } from '../session';
import { PeriodPicker } from '../ui/PeriodPicker';
import { EmptyState, ErrorBox, Loading, PageHead } from '../ui/bits';
import { SearchBox } from '../ui/controls';
import { ACTIVITY_GROUPS, activitySentence, inGroup, needsCheck, readDetails, type AuditEntry } from './sentences';

function today(): Period {
  const t = dayKey(new Date());
  return { from: t, to: t };
}

export function ActivityScreen() {
  const { cur } = useSession();
  const [period, setPeriod] = useState<Period>(today);
  const [group, setGroup] = useState('');
  const [q, setQ] = useState('');
  const r = useResource<AuditEntry[]>(`/audit${queryString({ from: period.from, to: period.to })}`);

  const all = useMemo(
    () => (r.data ?? []).map((e) => ({ ...e, sentence: activitySentence(e.action, readDetails(e.details), cur) })),
    [r.data, cur],
  );
  const needle = q.trim().toLowerCase();
  const rows = all.filter(
    (e) =>
      inGroup(e.action, group) &&
      (!needle || e.sentence.toLowerCase().includes(needle) || (e.username ?? '').toLowerCase().includes(needle)),
  );

  const doExport = () =>
    exportRows(
      `activity ${period.from} to ${period.to}`,
      ['When', 'Who', 'What'],
      rows.map((e) => [e.at, e.username, e.sentence]),
    );

  return (
    <div className="page">
      <PageHead
        title="Activity"
        subtitle="Everything people did in the system, with their name and the time. Nothing here can be deleted."
        actions={
          <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void doExport()}>
            Export
          </button>
        }
      />
      <div className="filter-bar">
        <PeriodPicker value={period} onChange={setPeriod} />
        <select className="input input-auto" aria-label="What" value={group} onChange={(e) => setGroup(e.target.value)}>
          {ACTIVITY_GROUPS.map((g) => (
            <option key={g.key} value={g.key}>
              {g.label}
            </option>
          ))}
        </select>
        <SearchBox value={q} onChange={setQ} placeholder="Search names, items, receipts" className="search-wide" />
      </div>
      <div className="panel">
        <ErrorBox error={r.error} />
        {!r.data ? (
          r.error ? null : <Loading />
        ) : rows.length === 0 ? (
          <EmptyState icon="activity" title="Nothing recorded for this filter" />
        ) : (
          <div className="table-wrap">
            <table className="table activity-table">
              <thead>
                <tr>
                  <th>When</th>
                  <th>Who</th>
                  <th>What happened</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((e) => {
                  const check = needsCheck(e.action);
                  return (
                    <tr key={e.id} className={check ? 'activity-check' : undefined}>
                      <td className="nowrap">{whenText(e.at)}</td>
                      <td>{e.username || '—'}</td>
                      <td>
                        {check && (
                          <>
                            <Chip tone="red">Check</Chip>{' '}
                          </>
                        )}
                        {e.sentence}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </div>
    </div>
  );
}
