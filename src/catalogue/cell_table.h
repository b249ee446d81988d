// Rows of JSON cells kept in one buffer and written out column by column,
// for lists sent as one array per field: far fewer values for the page to
// take in than one array per row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zemora {

class CellTable {
 public:
  // Room for about `rows` rows of `rowBytes` each; a bigger table grows as
  // usual.
  CellTable(size_t columns, size_t rows, size_t rowBytes);

  // The buffer the next cell's JSON text is appended to; `endCell` closes
  // the cell. Cells fill each row in column order.
  std::string& text() { return text_; }
  void endCell() { ends_.push_back(text_.size()); }

  size_t rows() const { return ends_.size() / columns_; }
  size_t bytes() const { return text_.size(); }
  std::string_view cell(size_t row, size_t column) const;

  // Appends column `column` as a JSON array of the rows named in `rows`.
  void writeColumn(std::string& out, size_t column, const std::vector<size_t>& rows) const;

 private:
  size_t columns_;
  std::string text_;
  std::vector<size_t> ends_;
};

}  // namespace zemora
