// Counting the prints of a sale's receipt; every copy after the first is
// audited as a reprint.
#pragma once

#include <cstdint>

#include "api/request.h"
#include "store/db.h"

namespace zemora {

// Counts one print of sale `saleId`; 404 "Sale not found" for an unknown
// sale. Runs outside any transaction (one statement, then the audit).
void recordPrint(Querier& q, const User* user, int64_t saleId);

// POST /api/sales/{id}/printed: the web client printed the receipt itself.
Reply markPrinted(Context& ctx, Request& req, const User* user);

}  // namespace zemora
