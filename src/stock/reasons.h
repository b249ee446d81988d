// Why an admin changed a product's stock by hand: a fixed list. The key is
// what the client sends and what the movement stores as its ref_type; the
// label is what the movement's note and the audit entry carry.
#pragma once

#include <string>
#include <vector>

namespace zemora {

struct AdjustReason {
  std::string key;
  std::string label;
};

// Every reason, in the order the client offers them.
const std::vector<AdjustReason>& adjustReasons();

// The reason with this key; nullptr for any other text.
const AdjustReason* findAdjustReason(const std::string& key);

}  // namespace zemora
