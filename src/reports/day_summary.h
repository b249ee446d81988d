// The summary of one day's trade: answered by GET /api/reports/day and
// printed as the day's slip.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "store/db.h"

namespace zemora {

// The summary of `day` (YYYY-MM-DD, already valid).
nlohmann::json daySummary(querier& q, const std::string& day);

}  // namespace zemora
