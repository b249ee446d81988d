/*
 * Cell texts lie end to end in one buffer, row after row, and only their ends are stored: a cell
 * begins where the one before it ended.
 */
#include "catalogue/cell_table.h"

#include "catalogue/row_guess.h"

namespace zemora {

CellTable::CellTable(size_t columns, size_t rows, size_t rowBytes) : columns_(columns) {
  rows = roomForRows(rows);
  text_.reserve(rows * rowBytes);
  ends_.reserve(rows * columns);
}

std::string_view CellTable::cell(size_t row, size_t column) const {
  // With 3 columns, row 1 column 2 is k = 5 and runs from ends_[4] to ends_[5].
  size_t k = row * columns_ + column;
  size_t begin = k == 0 ? 0 : ends_[k - 1];
  return std::string_view(text_).substr(begin, ends_[k] - begin);
}

void CellTable::writeColumn(std::string& out, size_t column,
                            const std::vector<size_t>& rows) const {
  out += '[';
  for (size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) out += ',';
    out += cell(rows[k], column);
  }
  out += ']';
}

}  // namespace zemora
