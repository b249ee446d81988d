// Who holds a barcode: products and active packs share one space of codes.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace zemora {

// The name of whatever holds `barcode`: a product (other than
// `exceptProduct`) by its name, else an active pack (other than
// `exceptPack`) as "Product (Pack)". "" when the code is free or empty.
// An except id of 0 leaves nothing out.
std::string barcodeTaken(Querier& q, const std::string& barcode, int64_t exceptProduct,
                         int64_t exceptPack);

}  // namespace zemora
