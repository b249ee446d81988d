// Categories are made on the fly from a typed name.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace zemora {

// The id of the category called `name` (letter case ignored), made when
// there is none; 0 for a blank name (no category).
int64_t categoryID(Tx& tx, const std::string& name);

}  // namespace zemora
