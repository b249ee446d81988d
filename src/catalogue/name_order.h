// The product lists are sent in the order of "ORDER BY name COLLATE NOCASE,
// id". SQLite gives that order by walking the name index and looking up each
// product in the table, which on a big shop costs several times more than
// reading the table in id order and sorting the rows here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace zemora {

// SQLite's NOCASE: ASCII letters folded, other bytes compared as they are,
// a NUL in both names ends the comparison there, and when one name begins
// the other the shorter comes first.
int compareNoCase(std::string_view a, std::string_view b);

// The names and ids of rows as they are read, and the rows' places in name
// order (then id).
class NameOrder {
 public:
  // Room for about `rows` names.
  explicit NameOrder(size_t rows);
  void add(std::string_view name, int64_t id);
  size_t size() const { return keys_.size(); }
  // The places of the rows, in the order they were added, sorted.
  std::vector<size_t> sorted() const;

 private:
  struct Key {
    size_t name, nameLen;
    int64_t id;
  };
  std::string names_;
  std::vector<Key> keys_;
};

// JSON texts of rows, kept with their name and id and written out in name
// order.
class RowsByName {
 public:
  // Room for about `rows` rows of `rowBytes` each, so that the text is not
  // copied as it grows; only the part written to is ever touched.
  RowsByName(size_t rows, size_t rowBytes);
  // Begins a row; its text is what is appended to the returned buffer until
  // the next `begin` or `writeTo`.
  std::string& begin(std::string_view name, int64_t id);
  // Appends the rows in name order, separated by commas.
  void writeTo(std::string& out);

 private:
  NameOrder order_;
  std::string texts_;
  std::vector<size_t> starts_;  // where each row's text begins
};

// The JSON texts of every product's packs, found by product id without a map
// of strings. `query` must give the product id first and be ordered by it.
class PackTexts {
 public:
  // `write` appends one pack's text from its row.
  PackTexts(Querier& q, std::string_view query,
            const std::function<void(std::string&, const Row&)>& write, const Args& args = {});
  // The product's packs joined with commas; empty when it has none.
  std::string_view of(int64_t productId) const;

 private:
  struct Span {
    int64_t product;
    size_t begin, end;
  };
  std::string text_;
  std::vector<Span> spans_;
};

}  // namespace zemora
