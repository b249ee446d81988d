// Answers that carry a receipt. Every other member is written with its keys
// sorted, like all answers; the receipt keeps its own fixed key order.
#pragma once

#include "api/request.h"
#include "sales/receipt.h"

namespace zemora {

// Writes `answer` with `receipt` under the key "receipt" (status 200).
Reply replyWithReceipt(Request& req, const json& answer, const Receipt& receipt);

}  // namespace zemora
