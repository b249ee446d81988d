import { describe, expect, it } from 'vitest';
import { amountInWords, below1000, numberWords } from './words';

describe('numberWords', () => {
  it.each([
    [0, 'Zero'],
    [40, 'Forty'],
    [115, 'One Hundred And Fifteen'],
    [1005, 'One Thousand And Five'],
    [1100, 'One Thousand One Hundred'],
    [2_000_050, 'Two Million And Fifty'],
    [1_000_000, 'One Million'],
    [1_001_001, 'One Million One Thousand And One'],
    [21, 'Twenty One'],
    [1100100, 'One Million One Hundred Thousand One Hundred'],
    [-7, 'Minus Seven'],
    [5_000_000_000_000, 'Five Trillion'],
  ])('%d gives %s', (n, want) => {
    expect(numberWords(n)).toBe(want);
  });
});

describe('below1000', () => {
  it.each([
    [1, 'One'],
    [19, 'Nineteen'],
    [20, 'Twenty'],
    [99, 'Ninety Nine'],
    [100, 'One Hundred'],
    [101, 'One Hundred And One'],
    [999, 'Nine Hundred And Ninety Nine'],
  ])('%d gives %s', (n, want) => {
    expect(below1000(n)).toBe(want);
  });
});

describe('amountInWords', () => {
  it.each([
    [100, 'One Ghana Cedi Only'],
    [2550, 'Twenty Five Ghana Cedis Fifty Zemoras'],
    [101, 'One Ghana Cedi One Zemora'],
    [7, 'Seven Zemoras'],
    [120000, 'One Thousand Two Hundred Ghana Cedis Only'],
    [0, 'Zero Ghana Cedis'],
    [1, 'One Zemora'],
    [-150, 'Minus One Ghana Cedi Fifty Zemoras'],
    [14350, 'One Hundred And Forty Three Ghana Cedis Fifty Zemoras'],
  ])('%d gives %s', (a, want) => {
    expect(amountInWords(a)).toBe(want);
  });
});
