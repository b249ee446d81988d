import { describe, expect, it } from 'vitest';
import { moneyInputText, moneyText, parseMoneyText, parseWholeNumber, shortMoneyText } from './money';

describe('parseMoneyText', () => {
  it.each([
    ['GH¢ 1,234.5', 123450],
    ['ghs20', 2000],
    ['GHS 20', 2000],
    ['GHc5', 500],
    ['gh₵7.25', 725],
    ['GH 3', 300],
    ['12.', 1200],
    ['.5', 50],
    ['₵20', 2000],
    ['¢1', 100],
    ['-3', -300],
    ['GH¢-5', -500],
    ['  1 000 ', 100000],
    ['0', 0],
    ['-0', 0],
    ['0.05', 5],
    ['90071992547409.91', 9007199254740991],
  ])('%j gives %d', (text, want) => {
    expect(parseMoneyText(text)).toBe(want);
  });

  it.each([
    ['1.234'],
    ['abc'],
    ['.'],
    [''],
    ['   '],
    ['-GH¢5'],
    ['GH¢'],
    ['-'],
    ['1.2.3'],
    ['12a'],
    ['+5'],
    ['GH¢¢5'],
    ['90071992547409.92'],
    ['99999999999999999999'],
  ])('%j gives no value', (text) => {
    expect(parseMoneyText(text)).toBeUndefined();
  });

  it('gives no value without text', () => {
    expect(parseMoneyText(undefined)).toBeUndefined();
    expect(parseMoneyText(null)).toBeUndefined();
  });
});

describe('moneyText', () => {
  it.each([
    [0, '0.00'],
    [5, '0.05'],
    [123456, '1,234.56'],
    [100_000_000, '1,000,000.00'],
    [-250, '-2.50'],
    [-1, '-0.01'],
    [99999, '999.99'],
    [100000, '1,000.00'],
    [12.6, '0.13'],
    [-12.4, '-0.12'],
  ])('%d gives %s', (v, want) => {
    expect(moneyText(v)).toBe(want);
  });

  it.each([[undefined], [null], [Number.NaN], [Number.POSITIVE_INFINITY]])('%s gives a dash', (v) => {
    expect(moneyText(v as number)).toBe('—');
  });
});

describe('moneyInputText', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    [0, '0.00'],
    [123456, '1234.56'],
    [-250, '-2.50'],
    [100_000_000, '1000000.00'],
  ])('%s gives %j', (v, want) => {
    expect(moneyInputText(v)).toBe(want);
  });

  it('parses back to the same amount', () => {
    for (const v of [0, 1, -1, 99, 12345678, -987654]) expect(parseMoneyText(moneyInputText(v))).toBe(v);
  });
});

describe('shortMoneyText', () => {
  it.each([
    [150000, '1.5K'],
    [2000000, '20K'],
    [12345, '123'],
    [100000, '1K'],
    [99999, '1000'],
    [100_000_000, '1M'],
    [250_000_000, '2.5M'],
    [1_500_000_000, '15M'],
    [-150000, '-1.5K'],
    [0, '0'],
    [-20, '0'],
  ])('%d gives %s', (v, want) => {
    expect(shortMoneyText(v)).toBe(want);
  });
});

describe('parseWholeNumber', () => {
  it.each([
    ['42', 42],
    [' 7 ', 7],
    ['-3', -3],
    ['0', 0],
    ['-0', 0],
    ['9007199254740991', 9007199254740991],
  ])('%j gives %d', (t, want) => {
    expect(parseWholeNumber(t)).toBe(want);
  });

  it.each([['1.5'], [''], ['abc'], ['+3'], ['1e3'], ['9007199254740992'], ['- 3']])('%j gives no value', (t) => {
    expect(parseWholeNumber(t)).toBeUndefined();
  });
});
