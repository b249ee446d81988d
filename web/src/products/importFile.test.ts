import { describe, expect, it } from 'vitest';
import {
  detectDelimiter,
  formulaGuarded,
  importMoney,
  importWhole,
  isSpreadsheetFile,
  matchColumns,
  moneyCell,
  readCsv,
  readProductFile,
  rowsToProducts,
  unguard,
  wholeCell,
} from './importFile';

describe('import money', () => {
  it.each([
    ['1,234.50', 123450],
    ['12,5', 1250],
    ['GH¢ 7', 700],
    ['GH¢7.50', 750],
    ['7 cedis', 700],
    ['2.999', 300],
    ['0.285', 29],
    ['1.234,50', undefined],
    ['', undefined],
    ['-', undefined],
    ['n/a', undefined],
    ['abc', undefined],
    ['-3', -300],
    ['(5.00)', -500],
    ['-GH¢ 5', -500],
    ['1,234,567', 123456700],
    ['1 234.50', 123450],
    ['0.5', 50],
    ['12.00', 1200],
    ['=1+2', undefined],
    ['1e3', undefined],
    ['1.5E+03', undefined],
    ['99999999999999999', undefined],
  ])('%s reads as %s', (cell, want) => {
    expect(importMoney(cell)).toBe(want);
  });
  it.each([
    ['=1+2', 'is a formula, not a number'],
    ['1e3', 'has an exponent: show the whole number in the spreadsheet and save again'],
    ['1.234,50', 'is not a number'],
    ['12 3', 'is not a number'],
    ['99999999999999999', 'is too large'],
  ])('%s is a problem: %s', (cell, problem) => {
    expect(moneyCell(cell)).toEqual({ problem });
  });
});

describe('import whole numbers', () => {
  it.each([
    ['12', 12],
    ['12.00', 12],
    ['12,00', 12],
    ['1,234', 1234],
    ['12 pcs', 12],
    ['-4', -4],
    ['(4)', -4],
    ['', undefined],
    ['n/a', undefined],
    ['1-2', undefined],
    ['1.5', undefined],
    ['=2*6', undefined],
    ['1e3', undefined],
  ])('%s reads as %s', (cell, want) => {
    expect(importWhole(cell)).toBe(want);
  });
  it.each([
    ['1.5', 'is not a whole number'],
    ['1,5', 'is not a whole number'],
    ['=2*6', 'is a formula, not a number'],
    ['1E3', 'has an exponent: show the whole number in the spreadsheet and save again'],
    ['twelve', 'is not a number'],
  ])('%s is a problem: %s', (cell, problem) => {
    expect(wholeCell(cell)).toEqual({ problem });
  });
  it('leaves an empty cell empty', () => {
    expect(wholeCell('  ')).toEqual({ empty: true });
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
      { row: 1, cells: ['Name', 'Price'] },
      { row: 2, cells: ['Milo, strip', '3.80'] },
      { row: 3, cells: ['Say "hi"', '1'] },
      { row: 6, cells: ['Last', '2'] },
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
    // A whole heading before a part of one.
    [['Name', 'Low-stock level', 'Stock'], { name: 0, reorder_level: 1, stock: 2 }],
    [['Item Code', 'Item Name', 'Unit Price', 'Qty'], { barcode: 0, name: 1, sell_price: 2, stock: 3, unit: -1 }],
    [['Product', 'Unit cost', 'Unit'], { name: 0, cost_price: 1, unit: 2 }],
    [['Unit cost', 'Product'], { name: 1, cost_price: 0, unit: -1 }],
    [['Product code', 'Description', 'Cost price (GHS)', 'Price'], { barcode: 0, name: 1, cost_price: 2, sell_price: 3 }],
    [['Stock level', 'Reorder level', 'Name'], { stock: 0, reorder_level: 1, name: 2 }],
    [['Name', 'Description'], { name: 0 }],
    [['', 'Notes'], { name: -1, barcode: -1, category: -1, unit: -1, cost_price: -1, sell_price: -1, stock: -1, reorder_level: -1 }],
  ])('%j', (headings, want) => {
    expect(matchColumns(headings)).toMatchObject(want);
  });
  it('never gives one column to two fields', () => {
    const map = matchColumns(['Stock price quantity cost name', 'x']);
    const used = Object.values(map).filter((c) => c >= 0);
    expect(used).toEqual([0]);
  });
});

describe("the export's guard against formulas", () => {
  it.each([
    ['-Promo pack', true],
    ['=SUM(A1)', true],
    [' =1+1', true],
    ['\u00a0@x', true],
    ['\t=5', true],
    ['\t5', false],
    ['-12.50', false],
    [' -12.50 ', false],
    ['+5', false],
    ['a=b', false],
    ['', false],
  ])('%j is guarded: %s', (text, want) => {
    expect(formulaGuarded(text)).toBe(want);
  });
  it.each([
    ["'-Promo pack", '-Promo pack'],
    ["''-Promo pack", "''-Promo pack"],
    ["' =1+1", ' =1+1'],
    ["'=SUM(A1)", '=SUM(A1)'],
    ["'-5", "'-5"],
    ["'hello", "'hello"],
    ["'", "'"],
  ])('%j reads back as %j', (cell, want) => {
    expect(unguard(cell)).toBe(want);
  });
});

describe('rows to products', () => {
  it('maps a semicolon file and gives every cell that does not read as its row\'s problem', () => {
    const { headings, rows } = readProductFile('Item;Qty;Price\nMilo;12;1,234.50\nSugar;x;12,5\nOil;3;1.234,50\n;4;5\n\nRice;2.0;(3.00)\n');
    expect(rowsToProducts(rows, matchColumns(headings))).toEqual({
      products: [
        { row: 2, name: 'Milo', stock: 12, sell_price: 123450 },
        { row: 7, name: 'Rice', stock: 2, sell_price: -300 },
      ],
      problems: ['Row 3 (Sugar): stock “x” is not a number', 'Row 4 (Oil): selling price “1.234,50” is not a number'],
    });
  });
  it('follows a changed match and ignores fields set to not in file', () => {
    const map = matchColumns(['Name', 'Code', 'Price']);
    map.barcode = -1;
    map.cost_price = 2;
    map.sell_price = -1;
    expect(rowsToProducts([{ row: 2, cells: [' Rice ', '600', '5.00'] }], map).products).toEqual([{ row: 2, name: 'Rice', cost_price: 500 }]);
  });
  it('reads back a file the export wrote: one apostrophe before a formula sign goes', () => {
    const exported = '\uFEFFName,Barcode,Category,Unit,Cost price,Selling price,Stock,Low-stock level\r\n' + "'-Promo pack,,'=Deals,pc,8.00,-1.00,20,3\r\n" + '"\'\'=x",,,,,,,\r\n';
    const { headings, rows } = readProductFile(exported);
    expect(rowsToProducts(rows, matchColumns(headings)).products).toEqual([
      { row: 2, name: '-Promo pack', category: '=Deals', unit: 'pc', cost_price: 800, sell_price: -100, stock: 20, reorder_level: 3 },
      { row: 3, name: "''=x" },
    ]);
  });
  it('reads the files spreadsheet programs write', () => {
    // LibreOffice: quoted texts, plain numbers; Excel: a byte-order mark, CR LF, numbers as shown.
    const libre = 'Name,Barcode,Stock,Selling price\n"Milo, 400g","0012",12,1234.5\n';
    const excel = '\uFEFFName,Barcode,Stock,Selling price\r\n"Milo, 400g",12,12.00,"1,234.50"\r\n';
    for (const text of [libre, excel]) {
      const { headings, rows } = readProductFile(text);
      const { products, problems } = rowsToProducts(rows, matchColumns(headings));
      expect(problems).toEqual([]);
      expect(products).toMatchObject([{ row: 2, name: 'Milo, 400g', stock: 12, sell_price: 123450 }]);
    }
  });
});
