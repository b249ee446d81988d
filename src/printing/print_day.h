// The day summary on the receipt printer (POST /api/print/day).
#pragma once

#include <string>

#include "api/request.h"
#include "store/db.h"

namespace zemora {

// The day summary for `date` (YYYY-MM-DD, "" for today) exactly as GET
// /api/reports/day answers it, with its 400 "Invalid date". The reports code
// computes it.
json daySummary(querier& q, const std::string& date);

// POST /api/print/day
Reply printDay(App& app, Request& req, const User* user);

}  // namespace zemora
