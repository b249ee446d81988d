// The summary of one day's trade: answered by GET /api/reports/day and
// printed as the day's slip.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "api/request.h"
#include "store/db.h"

namespace zemora {

// The summary of `day` (YYYY-MM-DD, already valid).
nlohmann::json daySummary(Querier& q, const std::string& day);

// The query's "date" (YYYY-MM-DD, today when missing); 400 "Invalid date".
std::string dayParam(const Request& req);

}  // namespace zemora
