// The body of creating and updating a product.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/packs.h"
#include "store/db.h"

namespace zemora {

// The word for one piece; splitting a product allows no longer piece name.
inline constexpr size_t kMaxUnit = 20;

struct ProductReq {
  std::string name;
  std::string barcode;      // "" for none
  int64_t category_id = 0;  // 0: category_name decides
  std::string category_name;
  std::string unit;
  int64_t cost_price = 0;
  int64_t sell_price = 0;
  int64_t stock = 0;  // create only: opening stock
  int64_t reorder_level = 0;
  std::optional<bool> active;                 // update only; absent keeps the current state
  std::string reason;                         // update only: written with a price change
  std::optional<std::vector<PackReq>> packs;  // absent leaves the packs alone

  // Normalises the name, barcode and unit and checks the figures; throws a
  // 400 ApiError on the first fault.
  void clean();
};

// A product name as stored: control characters count as white space, every
// run of white space is one blank, the ends are trimmed.
std::string cleanProductName(std::string_view name);

// Reads the request body; 400 "Invalid request: ..." for members of the
// wrong type.
ProductReq parseProductReq(const json& body);

}  // namespace zemora
