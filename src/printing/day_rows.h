// The rows of the printed day summary, from the day summary's figures.
#pragma once

#include <string>

#include "printing/escpos.h"

namespace zemora {

// The printed rows of a day summary (the answer of GET /api/reports/day).
// Cost and profit only for an admin; cash-ups only when there are shifts.
PrintRows dayRows(const json& summary, const std::string& currency, const std::string& printedBy,
                  bool admin);

}  // namespace zemora
