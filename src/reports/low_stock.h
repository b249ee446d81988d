// Active products at or below their reorder level.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "store/db.h"

namespace zemora {

enum class LowOrder {
  kShortfall,  // stock - reorder_level, then name (the dashboard)
  kStock,      // stock, then name (the alerts)
};

// Up to `limit` of them: "id", "name", "stock", "reorder_level", "unit" and
// "packs" (the active pack sizes, largest first).
nlohmann::json lowStockList(Querier& q, LowOrder order, int limit);

// How many there are.
int64_t lowStockCount(Querier& q);

}  // namespace zemora
