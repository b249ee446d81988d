// Words for counts of goods.

export interface Pack {
  id?: number;
  name: string;
  qty: number;
  sell_price?: number;
  barcode?: string;
}

export interface CountedProduct {
  unit?: string | null;
  stock?: number;
  packs?: Pack[] | null;
}

export function pluralWord(word: string): string {
  if (word === '') return '';
  if (/(s|x|ch|sh)$/i.test(word)) return `${word}es`;
  if (/[^aeiou]y$/i.test(word)) return `${word.slice(0, -1)}ies`;
  return `${word}s`;
}

export function unitWord(product: CountedProduct, count = 1): string {
  const unit = product.unit && product.unit !== 'pc' ? product.unit : 'piece';
  return Math.abs(count) === 1 ? unit : pluralWord(unit);
}

export function largestPack(product: CountedProduct): Pack | undefined {
  const p = product.packs?.[0];
  return p && p.qty > 0 ? p : undefined;
}

// Negative figures carry one sign everywhere: the plain "-" that money,
// exported files and receipts use.
export const MINUS = '-';

// "1 receipt", "3 receipts": the word in the singular for exactly one.
export function countOf(n: number, word: string): string {
  return `${n} ${Math.abs(n) === 1 ? word : pluralWord(word)}`;
}

export function countText(product: CountedProduct, count: number = product.stock ?? 0): string {
  const pack = largestPack(product);
  if (!pack) return String(count);
  const mag = Math.abs(count);
  const packs = Math.floor(mag / pack.qty);
  const rest = mag % pack.qty;
  const parts: string[] = [];
  if (packs > 0) {
    const name = pack.name.toLowerCase();
    parts.push(`${packs} ${packs === 1 ? name : pluralWord(name)}`);
  }
  if (rest > 0 || packs === 0) parts.push(`${rest} ${unitWord(product, rest)}`);
  const text = parts.join(' + ');
  return count < 0 ? `${MINUS}${text}` : text;
}

export function sizeLabel(product: CountedProduct, pack?: Pack | null): string {
  if (!pack) {
    const w = unitWord(product, 1);
    return w.charAt(0).toUpperCase() + w.slice(1);
  }
  if (pack.name.toLowerCase() === 'pack') return `${pack.name} of ${pack.qty}`;
  return `${pack.name} (${pack.qty})`;
}

export function initials(name: string | null | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  const first = [...words[0]][0];
  const last = words.length > 1 ? [...words[words.length - 1]][0] : '';
  return (first + last).toUpperCase();
}
