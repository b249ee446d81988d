/*
 * Looks among products first and active packs second, and returns a label for the first holder
 * found that a caller can put straight into its refusal.
 */
#include "catalogue/barcode.h"

namespace zemora {

std::string barcodeTaken(Querier& q, const std::string& barcode, int64_t exceptProduct,
                         int64_t exceptPack) {
  if (barcode.empty()) return "";
  // Switched-off products still hold their code here, whereas the pack query below passes over
  // packs that are off.
  if (auto name = q.queryText("SELECT name FROM products WHERE barcode = ? AND id <> ? LIMIT 1",
                              {barcode, exceptProduct}))
    return *name;
  if (auto holder = q.queryText("SELECT p.name || ' (' || k.name || ')' FROM product_packs k "
                                "JOIN products p ON p.id = k.product_id "
                                "WHERE k.barcode = ? AND k.active = 1 AND k.id <> ? LIMIT 1",
                                {barcode, exceptPack}))
    return *holder;
  return "";
}

}  // namespace zemora
