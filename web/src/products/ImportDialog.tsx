import { useMemo, useState } from 'react';
import { errorMessage, post } from '../api/client';
import { notifyChanged } from '../lib/events';
import { moneyText } from '../lib/money';
import { CancelButton, Modal } from '../ui/Modal';
import { FormError, useBusy } from '../ui/bits';
import { CheckOption } from '../ui/controls';
import { toast } from '../ui/toast';
import {
  IMPORT_FIELDS,
  isSpreadsheetFile,
  matchColumns,
  problemRow,
  readProductFile,
  rowsToProducts,
  SPREADSHEET_REFUSAL,
  type ColumnMap,
  type FieldSpec,
  type ImportRow,
  type ReadFile,
} from './importFile';

const PREVIEW_ROWS = 50;

interface ImportAnswer {
  created: number;
  updated: number;
  skipped: number;
  problems: string[];
}

async function saveTemplate() {
  try {
    const res = await post<{ name: string; path: string }>('/products/template', {});
    toast.ok(`Saved ${res.name} in Documents › Zemora POS Exports`, {
      duration: 8000,
      action: {
        label: 'Open',
        run: () => {
          post('/system/open', { target: 'file', path: res.path }).catch(() => undefined);
        },
      },
    });
  } catch (e) {
    toast.error(e);
  }
}

function cellText(row: ImportRow, key: keyof ImportRow, kind: string): string {
  const v = row[key];
  if (v === undefined || v === '') return '—';
  return kind === 'money' ? moneyText(v as number) : String(v);
}

const headingText = (file: ReadFile, i: number) => file.headings[i] || `Column ${i + 1}`;

// The heading of a preview column: the field, and the file's column it is
// read from, which the user can change.
function ColumnChoice({ field, file, map, onChange }: { field: FieldSpec; file: ReadFile; map: ColumnMap; onChange: (m: ColumnMap) => void }) {
  return (
    <label className="import-column">
      <span className="import-column-field">{field.label}</span>
      <select
        className="input"
        aria-label={`Column for ${field.label}`}
        value={map[field.key]}
        onChange={(e) => {
          const column = Number(e.target.value);
          const next = { ...map, [field.key]: column };
          // One column feeds one field: the field that had it lets it go.
          if (column >= 0) for (const f of IMPORT_FIELDS) if (f.key !== field.key && next[f.key] === column) next[f.key] = -1;
          onChange(next);
        }}
      >
        <option value={-1}>Not in file</option>
        {file.headings.map((_, i) => (
          <option key={i} value={i}>
            {headingText(file, i)}
          </option>
        ))}
      </select>
    </label>
  );
}

export function ImportDialog({ onClose, onDone }: { onClose: () => void; onDone?: () => void }) {
  const [file, setFile] = useState<ReadFile | null>(null);
  const [map, setMap] = useState<ColumnMap | null>(null);
  const [setStock, setSetStock] = useState(false);
  const [error, setError] = useState<unknown>();
  const [answer, setAnswer] = useState<ImportAnswer | null>(null);
  const [busy, run] = useBusy();

  const read = useMemo(() => (file && map ? rowsToProducts(file.rows, map) : { products: [], problems: [] }), [file, map]);
  const products = read.products;
  const unused = file && map ? file.headings.map((_, i) => i).filter((i) => !Object.values(map).includes(i)) : [];

  const choose = async (f: File | undefined) => {
    setError(undefined);
    setFile(null);
    setMap(null);
    if (!f) return;
    if (isSpreadsheetFile(f.name)) return setError(SPREADSHEET_REFUSAL);
    try {
      const read = readProductFile(await f.text());
      setFile(read);
      setMap(matchColumns(read.headings));
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  const doImport = () =>
    void run(async () => {
      try {
        const res = await post<ImportAnswer>('/products/import', { rows: products, set_stock: setStock });
        // The rows the file could not give count as skipped, each with its problem.
        const problems = [...read.problems, ...res.problems].sort((a, b) => problemRow(a) - problemRow(b));
        setAnswer({ ...res, skipped: res.skipped + read.problems.length, problems });
        toast.ok(`${res.created} added, ${res.updated} updated.`);
        notifyChanged();
        onDone?.();
      } catch (e) {
        setError(e);
      }
    });

  const canImport = products.length > 0 && !busy && !!map && map.name >= 0;

  return (
    <Modal
      title="Import products from Excel"
      onClose={onClose}
      // Once imported there is nothing left to lose.
      dirty={answer ? false : undefined}
      size="xwide"
      footer={
        answer ? (
          <button type="button" className="btn btn-primary" onClick={onClose} data-autofocus>
            Done
          </button>
        ) : (
          <>
            <CancelButton />
            <button type="button" className="btn btn-primary" disabled={!canImport} onClick={doImport}>
              Import {products.length} products
            </button>
          </>
        )
      }
    >
      {answer ? (
        <div className="stack">
          <p>
            {answer.created} new products added, {answer.updated} updated, {answer.skipped} skipped.
          </p>
          {answer.problems.length > 0 && (
            <div className="error-box import-problems" role="alert">
              {answer.problems.map((p, i) => (
                <div key={i}>{p}</div>
              ))}
            </div>
          )}
        </div>
      ) : (
        <div className="stack">
          <p>
            In Excel, save your product list as a CSV file (File › Save As › CSV). Columns can be in any order: name, barcode, category, unit, cost price,
            selling price, stock, low-stock level. Products with the same name or barcode are updated, not doubled.
          </p>
          <div className="row-gap">
            <input
              type="file"
              className="input file-input"
              aria-label="Choose a file"
              accept=".csv,.txt,text/csv"
              onChange={(e) => void choose(e.target.files?.[0])}
            />
            <button type="button" className="btn" onClick={() => void saveTemplate()}>
              Get a template
            </button>
          </div>
          <FormError error={error} />
          {file && map && (
            <>
              <CheckOption
                checked={setStock}
                onChange={setSetStock}
                title="Also set stock for products that already exist"
                description="New products always get the stock in the file. Leave off if you only want to update prices."
              />
              <p className="muted">Each column of the preview names the column of your file it is read from. Change any that is wrong.</p>
              <div className="table-wrap import-preview">
                <table className="table">
                  <thead>
                    <tr>
                      {IMPORT_FIELDS.map((f) => (
                        <th key={f.key} className={f.kind === 'text' ? undefined : 'num'}>
                          <ColumnChoice field={f} file={file} map={map} onChange={setMap} />
                        </th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {products.slice(0, PREVIEW_ROWS).map((p, i) => (
                      <tr key={i}>
                        {IMPORT_FIELDS.map((f) => (
                          <td key={f.key} className={f.kind === 'text' ? undefined : 'num'}>
                            {cellText(p, f.key, f.kind)}
                          </td>
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              {products.length > PREVIEW_ROWS && (
                <p className="muted">
                  Showing the first {PREVIEW_ROWS} of {products.length} rows.
                </p>
              )}
              {unused.length > 0 && <p className="muted import-unused">Not used: {unused.map((i) => headingText(file, i)).join(', ')}.</p>}
              {read.problems.length > 0 && (
                <div className="error-box import-problems" role="status">
                  <div>
                    {read.problems.length === 1 ? 'This row is left out:' : `These ${read.problems.length} rows are left out:`}
                  </div>
                  {read.problems.map((p, i) => (
                    <div key={i}>{p}</div>
                  ))}
                </div>
              )}
            </>
          )}
        </div>
      )}
    </Modal>
  );
}
