// Amounts spelled out on receipts, worded exactly as the server words them.

const UNITS = [
  '', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen',
];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];
// Amounts in the client stay below 2^53 minor units, so the cedi part never
// passes the trillions; the last word only keeps larger plain numbers readable.
const SCALES = ['', 'Thousand', 'Million', 'Billion', 'Trillion', 'Quadrillion'];

function belowHundred(r: number): string {
  if (r < 20) return UNITS[r];
  return r % 10 === 0 ? TENS[Math.floor(r / 10)] : `${TENS[Math.floor(r / 10)]} ${UNITS[r % 10]}`;
}

export function below1000(n: number): string {
  const h = Math.floor(n / 100);
  const r = n % 100;
  if (h === 0) return belowHundred(r);
  return r > 0 ? `${UNITS[h]} Hundred And ${belowHundred(r)}` : `${UNITS[h]} Hundred`;
}

export function numberWords(n: number): string {
  if (n === 0) return 'Zero';
  if (n < 0) return `Minus ${numberWords(-n)}`;
  const groups: number[] = [];
  for (let rest = n; rest > 0; rest = Math.floor(rest / 1000)) groups.push(rest % 1000);
  const parts: string[] = [];
  for (let j = groups.length - 1; j >= 0; j--) {
    const g = groups[j];
    if (g === 0) continue;
    let text = below1000(g);
    if (j === 0 && groups.length > 1 && g < 100) text = `And ${text}`;
    if (SCALES[j]) text = `${text} ${SCALES[j]}`;
    parts.push(text);
  }
  return parts.join(' ');
}

export function amountInWords(amount: number): string {
  const m = Math.abs(Math.round(amount));
  const whole = Math.floor(m / 100);
  const minor = m % 100;
  const parts: string[] = [];
  if (whole > 0) parts.push(`${numberWords(whole)} ${whole === 1 ? 'Ghana Cedi' : 'Ghana Cedis'}`);
  if (minor >= 1) parts.push(`${numberWords(minor)} ${minor === 1 ? 'Zemora' : 'Zemoras'}`);
  if (parts.length === 0) return 'Zero Ghana Cedis';
  let text = parts.join(' ');
  if (minor === 0) text += ' Only';
  return amount < 0 ? `Minus ${text}` : text;
}
