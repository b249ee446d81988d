// Reading a product list saved from a spreadsheet as CSV, and matching its
// columns to product fields.
import Papa from 'papaparse';
import { parseWholeNumber } from '../lib/money';

export type ImportField = 'name' | 'barcode' | 'category' | 'unit' | 'cost_price' | 'sell_price' | 'stock' | 'reorder_level';

export interface FieldSpec {
  key: ImportField;
  label: string;
  pattern: RegExp;
  kind: 'text' | 'money' | 'whole';
}

// In matching order: each field takes the first free heading that fits.
export const IMPORT_FIELDS: FieldSpec[] = [
  { key: 'name', label: 'Name', pattern: /^(name|item|product|description)/i, kind: 'text' },
  { key: 'barcode', label: 'Barcode', pattern: /code|sku/i, kind: 'text' },
  { key: 'category', label: 'Category', pattern: /categ|group|type/i, kind: 'text' },
  { key: 'unit', label: 'Unit', pattern: /^unit|sold\s*as/i, kind: 'text' },
  { key: 'cost_price', label: 'Cost price', pattern: /cost|buy|purchase/i, kind: 'money' },
  { key: 'sell_price', label: 'Selling price', pattern: /sell|retail|^price/i, kind: 'money' },
  { key: 'stock', label: 'Stock', pattern: /stock|qty|quantity|on\s*hand/i, kind: 'whole' },
  { key: 'reorder_level', label: 'Low-stock level', pattern: /reorder|low|minimum|min\b/i, kind: 'whole' },
];

export const SPREADSHEET_REFUSAL = 'Open the file in Excel, choose File › Save As › CSV, then pick the CSV file here.';
export const NO_ROWS = 'The file has no product rows.';

export function isSpreadsheetFile(name: string): boolean {
  return /\.xlsx?$/i.test(name);
}

const count = (s: string, ch: string) => s.split(ch).length - 1;

export function detectDelimiter(firstLine: string): string {
  if (count(firstLine, ';') > count(firstLine, ',')) return ';';
  if (firstLine.includes('\t') && !firstLine.includes(',')) return '\t';
  return ',';
}

// The file's lines as cells; blank lines are dropped.
export function readCsv(text: string): string[][] {
  // Any of LF, CR or CRLF ends a line.
  const body = text.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
  const first = body.split('\n', 1)[0] ?? '';
  const res = Papa.parse<string[]>(body, { delimiter: detectDelimiter(first), newline: '\n', quoteChar: '"', skipEmptyLines: false });
  return res.data.filter((row) => row.some((c) => String(c ?? '').trim() !== ''));
}

// Field -> heading index, or -1 when not in the file.
export type ColumnMap = Record<ImportField, number>;

export function matchColumns(headings: string[]): ColumnMap {
  const taken = new Set<number>();
  const map = {} as ColumnMap;
  for (const f of IMPORT_FIELDS) {
    const at = headings.findIndex((h, i) => !taken.has(i) && f.pattern.test((h ?? '').trim()));
    map[f.key] = at;
    if (at >= 0) taken.add(at);
  }
  return map;
}

// Prices as shops type them: 1,234.50 and 12,5 read; 1.234,50 does not.
export function importMoney(cell: string): number | undefined {
  let s = (cell ?? '').replace(/[^0-9.,-]/g, '');
  s = s.replace(/,(?=\d{3}(?!\d))/g, '');
  s = s.replace(',', '.');
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(s);
  if (!m) return undefined;
  const whole = Number(m[2]);
  const minor = m[3] ? Math.round(Number(`0.${m[3]}`) * 100) : 0;
  const v = whole * 100 + minor;
  if (!Number.isSafeInteger(v)) return undefined;
  return m[1] ? -v : v;
}

export function importWhole(cell: string): number | undefined {
  return parseWholeNumber((cell ?? '').replace(/[^0-9-]/g, ''));
}

export interface ImportRow {
  name: string;
  barcode?: string;
  category?: string;
  unit?: string;
  cost_price?: number;
  sell_price?: number;
  stock?: number;
  reorder_level?: number;
}

export function rowsToProducts(rows: string[][], map: ColumnMap): ImportRow[] {
  const out: ImportRow[] = [];
  for (const row of rows) {
    const item: Record<string, string | number> = {};
    for (const f of IMPORT_FIELDS) {
      const at = map[f.key];
      if (at < 0 || at >= row.length) continue;
      const cell = String(row[at] ?? '');
      if (f.kind === 'text') {
        const t = cell.trim();
        if (t) item[f.key] = t;
      } else {
        const v = f.kind === 'money' ? importMoney(cell) : importWhole(cell);
        if (v !== undefined) item[f.key] = v;
      }
    }
    if (item.name) out.push(item as unknown as ImportRow);
  }
  return out;
}

export interface ReadFile {
  headings: string[];
  rows: string[][];
}

export function readProductFile(text: string): ReadFile {
  const lines = readCsv(text);
  if (lines.length < 2) throw new Error(NO_ROWS);
  return { headings: lines[0].map((h) => String(h ?? '').trim()), rows: lines.slice(1) };
}
