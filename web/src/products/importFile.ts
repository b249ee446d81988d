// Reading a product list saved from a spreadsheet as CSV, and matching its
// columns to product fields.
import Papa from 'papaparse';

export type ImportField = 'name' | 'barcode' | 'category' | 'unit' | 'cost_price' | 'sell_price' | 'stock' | 'reorder_level';

export interface FieldSpec {
  key: ImportField;
  label: string;
  // Patterns on the heading's words (see headingWords), each with how surely
  // it names this field: a whole heading beats a part of one, a longer part
  // a shorter one.
  fits: [RegExp, number][];
  kind: 'text' | 'money' | 'whole';
}

const WHOLE = 100;

export const IMPORT_FIELDS: FieldSpec[] = [
  {
    key: 'name',
    label: 'Name',
    fits: [
      [/^(name|item name|product name|name of product|name of item)$/, WHOLE],
      [/^(item|items|product|products|description|item description|product description|goods|article)$/, 90],
      [/\bname\b/, 40],
      [/^(item|product|description)/, 20],
    ],
    kind: 'text',
  },
  {
    key: 'barcode',
    label: 'Barcode',
    fits: [
      [/^(barcode|barcodes|bar code|barcode number|code|sku|ean|upc|item code|product code)$/, WHOLE],
      [/bar ?code|\bsku\b|\bean\b|\bupc\b/, 60],
      [/\bcode\b/, 40],
      [/code|sku/, 20],
    ],
    kind: 'text',
  },
  {
    key: 'category',
    label: 'Category',
    fits: [
      [/^(category|categories|group|type|department|section)$/, WHOLE],
      [/categ/, 60],
      [/group|type|department/, 20],
    ],
    kind: 'text',
  },
  {
    key: 'unit',
    label: 'Unit',
    fits: [
      [/^(unit|units|sold as|uom|unit of measure)$/, WHOLE],
      [/sold ?as/, 60],
      // "Unit price" and "Unit cost" are prices: any other field's fit wins.
      [/^unit\b/, 10],
    ],
    kind: 'text',
  },
  {
    key: 'cost_price',
    label: 'Cost price',
    fits: [
      [/^(cost|cost price|costs|buying|buying price|buy price|purchase|purchase price|unit cost|cost per unit|cost each)$/, WHOLE],
      [/\bcost\b/, 50],
      [/cost|buy|purchase/, 30],
    ],
    kind: 'money',
  },
  {
    key: 'sell_price',
    label: 'Selling price',
    fits: [
      [/^(price|prices|selling|selling price|sell price|sale price|sales price|retail|retail price|unit price|price each)$/, WHOLE],
      [/sell|retail/, 50],
      [/^price/, 30],
      [/\bprice\b/, 25],
    ],
    kind: 'money',
  },
  {
    key: 'stock',
    label: 'Stock',
    fits: [
      [/^(stock|qty|quantity|on hand|in stock|stock qty|stock quantity|qty on hand|quantity on hand|opening stock|current stock|stock level|stock on hand)$/, WHOLE],
      [/\b(stock|qty|quantity)\b|on ?hand/, 40],
      [/stock|qty|quantity/, 20],
    ],
    kind: 'whole',
  },
  {
    key: 'reorder_level',
    label: 'Low-stock level',
    fits: [
      [/^(reorder|reorder level|re order level|reorder point|low stock|low stock level|low stock alert|minimum|minimum stock|min|min stock|min qty|alert level)$/, WHOLE],
      [/re ?order|low ?stock|minimum|\bmin\b/, 60],
      [/\blow\b|min\b/, 30],
    ],
    kind: 'whole',
  },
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

// The export's guard against formulas, as the server writes it: a cell that
// a spreadsheet would run (it begins with = + - @, a tab or a CR, or with
// white space and then one of the first four) gets an apostrophe in front,
// unless it is a plain number.
const SPACE = '\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const AFTER_SPACES_SIGN = new RegExp(`^[${SPACE}]*[=+\\-@]`);

export function plainNumber(s: string): boolean {
  return /\d/.test(s) && /^[+-]?(?:\d{1,3}(?:,\d{3})+|\d+)?(?:\.\d+)?$/.test(s);
}

export function formulaGuarded(text: string): boolean {
  if (text === '') return false;
  const sign = '=+-@\t\r'.includes(text[0]) || AFTER_SPACES_SIGN.test(text);
  return sign && !plainNumber(text.replace(/^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$/g, ''));
}

// Takes back exactly the one apostrophe that the guard put in front.
export function unguard(cell: string): string {
  return cell.startsWith("'") && formulaGuarded(cell.slice(1)) ? cell.slice(1) : cell;
}

// A record of the file: its cells and its row number as a spreadsheet
// shows it (the headings are row 1).
export interface FileRow {
  row: number;
  cells: string[];
}

// The file's records, numbered; blank ones are dropped (their numbers stay
// taken).
export function readCsv(text: string): FileRow[] {
  // Any of LF, CR or CRLF ends a line.
  const body = text.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n');
  const first = body.split('\n', 1)[0] ?? '';
  const res = Papa.parse<string[]>(body, { delimiter: detectDelimiter(first), newline: '\n', quoteChar: '"', skipEmptyLines: false });
  return res.data
    .map((cells, i) => ({ row: i + 1, cells: cells.map((c) => unguard(String(c ?? ''))) }))
    .filter((r) => r.cells.some((c) => c.trim() !== ''));
}

// Field -> heading index, or -1 when not in the file.
export type ColumnMap = Record<ImportField, number>;

// A heading as the patterns read it: lower case, each run of other
// characters one blank ("Low-stock level" is "low stock level").
export function headingWords(heading: string): string {
  return (heading ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

function fit(f: FieldSpec, heading: string): number {
  const words = headingWords(heading);
  if (!words) return 0;
  let best = 0;
  for (const [pattern, sure] of f.fits) if (sure > best && pattern.test(words)) best = sure;
  return best;
}

// The surest fits first, each field and each column used once; a tie goes
// to the field listed first, then to the column further left.
export function matchColumns(headings: string[]): ColumnMap {
  const fits: { field: number; column: number; sure: number }[] = [];
  IMPORT_FIELDS.forEach((f, field) =>
    headings.forEach((h, column) => {
      const sure = fit(f, h);
      if (sure > 0) fits.push({ field, column, sure });
    }),
  );
  fits.sort((a, b) => b.sure - a.sure || a.field - b.field || a.column - b.column);
  const map = Object.fromEntries(IMPORT_FIELDS.map((f) => [f.key, -1])) as ColumnMap;
  const taken = new Set<number>();
  for (const { field, column } of fits) {
    const key = IMPORT_FIELDS[field].key;
    if (map[key] >= 0 || taken.has(column)) continue;
    map[key] = column;
    taken.add(column);
  }
  return map;
}

// What a number cell says: nothing (the field is left out), a number, or why
// it cannot be taken.
export type NumberCell = { empty: true } | { value: number } | { problem: string };

const EMPTY: NumberCell = { empty: true };
// Cells that say there is no figure.
const NO_FIGURE = /^(-|–|—|n\/?a|none|nil|null)$/i;
const MONEY_SIGN = '(?:gh[¢₵sc]|[₵¢$€£]|usd|eur|gbp)';
const SIGN_BEFORE = new RegExp(`^${MONEY_SIGN}\\.?\\s*`, 'i');
const SIGN_AFTER = new RegExp(`\\s*${MONEY_SIGN}$`, 'i');
const WORD_AFTER = /\s+[a-z]+\.?$/i; // "12 pcs", "7 cedis"

// A decimal as the cell writes it, or the reason it is not one. Thousands
// separators and a decimal comma read the way shops write them: 1,234.50
// and 12,5 read, 1.234,50 does not. A currency sign or a unit word around
// the number is left aside; an accounting "(5.00)" is negative.
function readDecimal(cell: string): { negative: boolean; whole: string; fraction: string } | 'empty' | string {
  let t = (cell ?? '').trim();
  if (t === '' || NO_FIGURE.test(t)) return 'empty';
  if (t.startsWith('=')) return 'is a formula, not a number';
  let negative = false;
  const accounting = /^\((.*)\)$/.exec(t);
  if (accounting) {
    negative = true;
    t = accounting[1].trim();
  }
  let signed = false;
  const takeSign = () => {
    if (signed || !/^[-+−]/.test(t)) return;
    signed = true;
    negative = negative !== (t[0] !== '+');
    t = t.slice(1).trim();
  };
  takeSign();
  t = t.replace(SIGN_BEFORE, '').replace(SIGN_AFTER, '').replace(WORD_AFTER, '').trim();
  takeSign();
  // Blanks may group thousands: 1 234.50.
  t = t.replace(/(?<=\d)\s+(?=\d{3}(?!\d))/g, '');
  if (/^\d+(?:[.,]\d+)?e[+-]?\d+$/i.test(t)) return 'has an exponent: show the whole number in the spreadsheet and save again';
  if (!/^[\d.,]+$/.test(t)) return 'is not a number';
  t = t.replace(/,(?=\d{3}(?!\d))/g, '').replace(',', '.');
  const m = /^(\d+)(?:\.(\d+))?$/.exec(t);
  if (!m) return 'is not a number';
  return { negative, whole: m[1], fraction: m[2] ?? '' };
}

const TOO_LARGE = 'is too large';

function exact(n: bigint): NumberCell {
  return n > BigInt(Number.MAX_SAFE_INTEGER) || n < -BigInt(Number.MAX_SAFE_INTEGER) ? { problem: TOO_LARGE } : { value: Number(n) || 0 };
}

// Money in minor units: the decimals rounded to hundredths, halves up
// (2.999 is 3.00).
export function moneyCell(cell: string): NumberCell {
  const d = readDecimal(cell);
  if (d === 'empty') return EMPTY;
  if (typeof d === 'string') return { problem: d };
  const hundredths = (d.fraction + '00').slice(0, 2);
  let minor = BigInt(d.whole) * 100n + BigInt(hundredths);
  if (d.fraction.length > 2 && d.fraction[2] >= '5') minor += 1n;
  return exact(d.negative ? -minor : minor);
}

// A count of pieces: 12.00 is 12; 1.5 is no count.
export function wholeCell(cell: string): NumberCell {
  const d = readDecimal(cell);
  if (d === 'empty') return EMPTY;
  if (typeof d === 'string') return { problem: d };
  if (/[^0]/.test(d.fraction)) return { problem: 'is not a whole number' };
  const n = BigInt(d.whole);
  return exact(d.negative ? -n : n);
}

// The value of a money cell, or undefined when it gives none.
export function importMoney(cell: string): number | undefined {
  const c = moneyCell(cell);
  return 'value' in c ? c.value : undefined;
}

export function importWhole(cell: string): number | undefined {
  const c = wholeCell(cell);
  return 'value' in c ? c.value : undefined;
}

export interface ImportRow {
  row: number;
  name: string;
  barcode?: string;
  category?: string;
  unit?: string;
  cost_price?: number;
  sell_price?: number;
  stock?: number;
  reorder_level?: number;
}

export interface ReadRows {
  products: ImportRow[];
  // Rows with a cell that cannot be taken: "Row 4 (Milo): stock "1.5" is
  // not a whole number". They are not sent.
  problems: string[];
}

export function rowsToProducts(rows: FileRow[], map: ColumnMap): ReadRows {
  const products: ImportRow[] = [];
  const problems: string[] = [];
  for (const { row, cells } of rows) {
    const item: Record<string, string | number> = { row };
    const faults: string[] = [];
    for (const f of IMPORT_FIELDS) {
      const at = map[f.key];
      if (at < 0 || at >= cells.length) continue;
      const cell = String(cells[at] ?? '');
      if (f.kind === 'text') {
        const t = cell.trim();
        if (t) item[f.key] = t;
        continue;
      }
      const read = f.kind === 'money' ? moneyCell(cell) : wholeCell(cell);
      if ('value' in read) item[f.key] = read.value;
      else if ('problem' in read) faults.push(`${f.label.toLowerCase()} “${cell.trim()}” ${read.problem}`);
    }
    if (!item.name) continue;
    if (faults.length) problems.push(`Row ${row} (${item.name}): ${faults.join('; ')}`);
    else products.push(item as unknown as ImportRow);
  }
  return { products, problems };
}

export interface ReadFile {
  headings: string[];
  rows: FileRow[];
}

export function readProductFile(text: string): ReadFile {
  const lines = readCsv(text);
  if (lines.length < 2) throw new Error(NO_ROWS);
  return { headings: lines[0].cells.map((h) => h.trim()), rows: lines.slice(1) };
}

// The row number that a problem text begins with.
export function problemRow(text: string): number {
  const m = /^Row (\d+)/.exec(text);
  return m ? Number(m[1]) : Number.MAX_SAFE_INTEGER;
}
