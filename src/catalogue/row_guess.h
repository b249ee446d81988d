#pragma once

#include <algorithm>
#include <cstddef>

namespace zemora {

// Rows to make room for before reading a list whose size was counted first:
// a guess from a count, so bounded; a bigger list grows as usual.
inline size_t roomForRows(size_t counted) {
  return std::min<size_t>(counted, 100000);
}

}  // namespace zemora
