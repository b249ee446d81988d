import { describe, expect, it } from 'vitest';
import { countOf, countText, initials, pluralWord, sizeLabel, unitWord } from './text';

describe('pluralWord', () => {
  it.each([
    ['box', 'boxes'],
    ['battery', 'batteries'],
    ['tray', 'trays'],
    ['strip', 'strips'],
    ['dozen', 'dozens'],
    ['pouch', 'pouches'],
    ['dish', 'dishes'],
    ['glass', 'glasses'],
    ['key', 'keys'],
    ['toy', 'toys'],
    ['', ''],
  ])('%s gives %s', (w, want) => {
    expect(pluralWord(w)).toBe(want);
  });
});

describe('countOf', () => {
  it.each([
    [1, 'receipt', '1 receipt'],
    [0, 'receipt', '0 receipts'],
    [2, 'receipt', '2 receipts'],
    [1, 'line', '1 line'],
    [12, 'piece', '12 pieces'],
    [-1, 'item', '-1 item'],
    [3, 'box', '3 boxes'],
  ])('%d %s gives %j', (n, word, want) => {
    expect(countOf(n, word)).toBe(want);
  });
});

describe('unitWord', () => {
  it.each([
    [{ unit: 'bottle' }, 1, 'bottle'],
    [{ unit: 'bottle' }, 2, 'bottles'],
    [{ unit: 'bottle' }, -1, 'bottle'],
    [{ unit: 'bottle' }, 0, 'bottles'],
    [{ unit: 'pc' }, 1, 'piece'],
    [{ unit: 'pc' }, 3, 'pieces'],
    [{ unit: '' }, 3, 'pieces'],
    [{}, 1, 'piece'],
  ])('%o with %d gives %s', (p, n, want) => {
    expect(unitWord(p, n)).toBe(want);
  });

  it('counts one when no count is given', () => {
    expect(unitWord({ unit: 'sachet' })).toBe('sachet');
  });
});

describe('countText', () => {
  const crate = { unit: 'bottle', packs: [{ name: 'Crate', qty: 24 }, { name: 'Half crate', qty: 12 }] };
  it.each([
    [30, '1 crate + 6 bottles'],
    [48, '2 crates'],
    [24, '1 crate'],
    [5, '5 bottles'],
    [1, '1 bottle'],
    [0, '0 bottles'],
    // one minus sign for negatives everywhere: the plain one money uses
    [-30, '-1 crate + 6 bottles'],
    [-5, '-5 bottles'],
    [25, '1 crate + 1 bottle'],
  ])('with a crate of 24, %d gives %s', (n, want) => {
    expect(countText(crate, n)).toBe(want);
  });

  it('gives the bare number for a product without packs', () => {
    expect(countText({ unit: 'bottle', packs: [] }, 30)).toBe('30');
    expect(countText({ unit: 'bottle' }, -4)).toBe('-4');
  });

  it('counts in pieces when the unit is pc', () => {
    const p = { unit: 'pc', packs: [{ name: 'Pack', qty: 10 }] };
    expect(countText(p, 13)).toBe('1 pack + 3 pieces');
    expect(countText(p, 1)).toBe('1 piece');
  });

  it('uses the stock when no count is given', () => {
    expect(countText({ ...crate, stock: 50 })).toBe('2 crates + 2 bottles');
  });
});

describe('sizeLabel', () => {
  it.each([
    [{ unit: 'pc' }, null, 'Piece'],
    [{ unit: 'bottle' }, null, 'Bottle'],
    [{ unit: 'bottle' }, { name: 'Pack', qty: 12 }, 'Pack of 12'],
    [{ unit: 'bottle' }, { name: 'PACK', qty: 6 }, 'PACK of 6'],
    [{ unit: 'bottle' }, { name: 'Crate', qty: 24 }, 'Crate (24)'],
  ])('%o and %o give %s', (p, pack, want) => {
    expect(sizeLabel(p, pack)).toBe(want);
  });
});

describe('initials', () => {
  it.each([
    ['Ama Owusu', 'AO'],
    ['kofi', 'K'],
    ['Kwame Nkrumah Mensah', 'KM'],
    ['  efua   adjei ', 'EA'],
    ['', ''],
  ])('%j gives %s', (n, want) => {
    expect(initials(n)).toBe(want);
  });
});
