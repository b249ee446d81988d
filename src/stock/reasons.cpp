/*
 * Holds one fixed table of key and label pairs, built on first use, and searches it by exact,
 * case-sensitive comparison; returned pointers point into that table and last until program exit.
 */
#include "stock/reasons.h"

namespace zemora {

const std::vector<AdjustReason>& adjustReasons() {
  static const std::vector<AdjustReason> all = {
      {"damaged", "Damaged"},
      {"expired", "Expired"},
      {"missing", "Missing / stolen"},
      {"own_use", "Used in the shop / taken home"},
      {"returned", "Returned to supplier"},
      {"found", "Found extra stock"},
      {"correction", "Correction"},
  };
  return all;
}

const AdjustReason* findAdjustReason(const std::string& key) {
  for (const AdjustReason& r : adjustReasons())
    if (r.key == key) return &r;
  return nullptr;
}

}  // namespace zemora
