// A user's open shift: the newest shift of that user whose status is "open".
#pragma once

#include <cstdint>
#include <optional>

#include "store/db.h"

namespace zemora {

std::optional<int64_t> openShiftID(Querier& q, int64_t userId);

}  // namespace zemora
