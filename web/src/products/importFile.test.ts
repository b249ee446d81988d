import { describe, expect, it } from 'vitest';
import { detectDelimiter, importMoney, importWhole, isSpreadsheetFile, matchColumns, readCsv, readProductFile, rowsToProducts } from './importFile';

describe('import money', () => {
  it.each([
    ['1,234.50', 123450],
    ['12,5', 1250],
    ['GH¢ 7', 700],
    ['2.999', 300],
    ['1.234,50', undefined],
    ['', undefined],
    ['abc', undefined],
    ['-3', -300],
    ['1,234,567', 123456700],
    ['0.5', 50],
  ])('%s reads as %s', (cell, want) => {
    expect(importMoney(cell)).toBe(want);
  });
});

describe('import whole numbers', () => {
  it.each([
    ['12', 12],
    ['12 pcs', 12],
    ['-4', -4],
    ['', undefined],
    ['n/a', undefined],
    ['1-2', undefined],
  ])('%s reads as %s', (cell, want) => {
    expect(importWhole(cell)).toBe(want);
  });
});

describe('the delimiter', () => {
  it.each([
    ['Item;Qty;Price', ';'],
    ['Name,Price', ','],
    ['Name\tPrice', '\t'],
    ['Name\tPrice,Cost', ','],
    ['a;b,c,d', ','],
  ])('%j gives %j', (line, want) => {
    expect(detectDelimiter(line)).toBe(want);
  });
});

describe('reading lines', () => {
  it('takes quotes, doubled quotes, any line end and drops blank lines', () => {
    const text = '\uFEFFName,Price\r\n"Milo, strip","3.80"\r"Say ""hi""",1\n,\n\nLast,2';
    expect(readCsv(text)).toEqual([
      ['Name', 'Price'],
      ['Milo, strip', '3.80'],
      ['Say "hi"', '1'],
      ['Last', '2'],
    ]);
  });
  it('refuses a file with only headings', () => {
    expect(() => readProductFile('Name,Price\n\n')).toThrow('The file has no product rows.');
  });
  it.each([
    ['list.xls', true],
    ['LIST.XLSX', true],
    ['list.csv', false],
    ['xlsx.txt', false],
  ])('%s is a spreadsheet: %s', (name, want) => {
    expect(isSpreadsheetFile(name)).toBe(want);
  });
});

describe('matching columns', () => {
  it.each([
    [['Item', 'Qty', 'Price'], { name: 0, stock: 1, sell_price: 2, barcode: -1, cost_price: -1, reorder_level: -1 }],
    [
      ['Name', 'Barcode', 'Category', 'Unit', 'Cost price', 'Selling price', 'Stock', 'Low-stock level'],
      { name: 0, barcode: 1, category: 2, unit: 3, cost_price: 4, sell_price: 5, stock: 6, reorder_level: 7 },
    ],
    [['Description', 'SKU', 'Group', 'Sold as', 'Buying', 'Retail', 'On hand', 'Min'], { name: 0, barcode: 1, category: 2, unit: 3, cost_price: 4, sell_price: 5, stock: 6, reorder_level: 7 }],
    [['Price', 'Product name'], { name: 1, sell_price: 0 }],
  ])('%j', (headings, want) => {
    expect(matchColumns(headings)).toMatchObject(want);
  });
});

describe('rows to products', () => {
  it('maps a semicolon file and leaves out cells that do not read', () => {
    const { headings, rows } = readProductFile('Item;Qty;Price\nMilo;12;1,234.50\nSugar;x;12,5\nOil;3;1.234,50\n;4;5\n');
    const products = rowsToProducts(rows, matchColumns(headings));
    expect(products).toEqual([
      { name: 'Milo', stock: 12, sell_price: 123450 },
      { name: 'Sugar', sell_price: 1250 },
      { name: 'Oil', stock: 3 },
    ]);
  });
  it('follows a changed match and ignores fields set to not in file', () => {
    const map = matchColumns(['Name', 'Code', 'Price']);
    map.barcode = -1;
    map.cost_price = 2;
    map.sell_price = -1;
    expect(rowsToProducts([[' Rice ', '600', '5.00']], map)).toEqual([{ name: 'Rice', cost_price: 500 }]);
  });
});
