// The audit trail: who did what, for the shop owner.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"
#include "store/user.h"

namespace zemora {

// Appends one audit record. `details` may be null (none), a text (stored as
// is) or any other value (stored as JSON text with sorted keys).
//
// Inside a transaction (a `Tx`) a failed write throws, so the record exists
// exactly when the change it describes does. On the pool a failure is
// logged as "audit write failed: ..." and the caller goes on.
void audit(Querier& q, const User* user, const std::string& action, int64_t entityId,
           const std::string& entity, const json& details = nullptr);

}  // namespace zemora
