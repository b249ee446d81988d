// Recording a sale at the till.
#pragma once

#include "api/request.h"
#include "util/nudge_queue.h"

namespace zemora {

// POST /api/sales: prices the bill from the catalogue, checks stock,
// discount, payment and credit, and stores the sale, its lines, its stock
// movements and the customer's credit in one transaction, then wakes the
// online client through `online`. A repeated "client_ref" answers the sale
// stored the first time.
Reply createSale(Context& ctx, NudgeQueue& online, Request& req, const User* user);

}  // namespace zemora
