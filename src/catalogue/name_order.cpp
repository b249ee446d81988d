/*
 * Puts rows in name order without moving their texts while sorting: names, row texts and pack
 * texts each lie end to end in one string, with offsets kept beside them. Rows are all added
 * first; then a list of their places is sorted and the texts are copied out in that order. Pack
 * texts are gathered once, on construction, and found afterwards by binary search on the product
 * id.
 */
#include "catalogue/name_order.h"

#include <algorithm>
#include <numeric>

#include "catalogue/row_guess.h"

namespace zemora {
namespace {

// Works on unsigned values so that bytes above 127 sort after the ASCII letters; 'A' (65) becomes
// 97.
unsigned char foldAscii(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = foldAscii(a[i]), y = foldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
    // Past a NUL in both names only the lengths count, so two names of equal length that differ
    // after it compare as equal.
    if (x == 0) break;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

NameOrder::NameOrder(size_t rows) {
  keys_.reserve(roomForRows(rows));
  names_.reserve(roomForRows(rows) * 32);
}

void NameOrder::add(std::string_view name, int64_t id) {
  // The offset is taken before the name is appended, so it marks where this name starts.
  keys_.push_back({names_.size(), name.size(), id});
  names_ += name;
}

std::vector<size_t> NameOrder::sorted() const {
  std::vector<size_t> order(keys_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::string_view names = names_;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Key& x = keys_[a];
    const Key& y = keys_[b];
    int c = compareNoCase(names.substr(x.name, x.nameLen), names.substr(y.name, y.nameLen));
    // The id settles names that differ only in letter case, since std::sort does not keep equal
    // rows in the order they were added.
    return c != 0 ? c < 0 : x.id < y.id;
  });
  return order;
}

RowsByName::RowsByName(size_t rows, size_t rowBytes) : order_(rows) {
  starts_.reserve(roomForRows(rows));
  texts_.reserve(roomForRows(rows) * rowBytes);
}

std::string& RowsByName::begin(std::string_view name, int64_t id) {
  order_.add(name, id);
  starts_.push_back(texts_.size());
  return texts_;
}

void RowsByName::writeTo(std::string& out) {
  std::vector<size_t> order = order_.sorted();
  // With room for what the caller closes the list with, so that its last
  // few bytes do not move the whole text to a buffer twice the size.
  out.reserve(out.size() + texts_.size() + starts_.size() + 16);
  std::string_view texts = texts_;
  for (size_t k = 0; k < order.size(); ++k) {
    size_t i = order[k];
    // A row's text ends where the row added after it begins, whatever their sorted places; the
    // last one added ends with the buffer.
    size_t end = i + 1 < starts_.size() ? starts_[i + 1] : texts_.size();
    if (k > 0) out += ',';
    out += texts.substr(starts_[i], end - starts_[i]);
  }
}

PackTexts::PackTexts(Querier& q, std::string_view query,
                     const std::function<void(std::string&, const Row&)>& write, const Args& args) {
  q.each(query, args, [&](const Row& r) {
    int64_t product = r.integer(0);
    // Relies on the query's order: products 7, 7, 9 give two spans, but 7, 9, 7 would give product
    // 7 two of them and upset the binary search in `of`.
    if (spans_.empty() || spans_.back().product != product) {
      spans_.push_back({product, text_.size(), text_.size()});
    } else {
      text_ += ',';
    }
    write(text_, r);
    spans_.back().end = text_.size();
  });
}

std::string_view PackTexts::of(int64_t productId) const {
  auto it = std::lower_bound(spans_.begin(), spans_.end(), productId,
                             [](const Span& s, int64_t id) { return s.product < id; });
  if (it == spans_.end() || it->product != productId) return {};
  return std::string_view(text_).substr(it->begin, it->end - it->begin);
}

}  // namespace zemora
