// Spreadsheet files that Excel opens directly: UTF-8 with a byte-order mark,
// comma-separated, CR LF after every record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zemora {

using CsvRow = std::vector<std::string>;

// True when a spreadsheet would run the text as a formula: it begins with
// "=", "+", "-", "@", a tab or a CR, or with white space and then one of
// the first four; a plain number (blanks around it allowed) is never one.
bool formulaGuarded(std::string_view text);

// One cell as written between the commas. A text that formulaGuarded finds
// gets a leading apostrophe; a cell is quoted when it holds a comma, a
// double quote, CR or LF, begins with white space, or is "\.".
std::string csvCell(std::string_view text);

// True for a number as people type it: optional sign, digits (optionally in
// comma groups of three) and an optional decimal part, e.g. "-12.50".
bool plainNumber(std::string_view text);

// The whole file: byte-order mark, the heading record, then the rows.
std::string csvFile(const CsvRow& headings, const std::vector<CsvRow>& rows);

// A file name made safe: every run of characters other than letters, digits,
// blank, ".", "_", "(", ")" and "-" becomes one "-", the ends are trimmed, a
// trailing ".csv" is dropped; "export" when nothing but dots is left.
std::string cleanExportName(std::string_view name);

}  // namespace zemora
