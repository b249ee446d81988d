#include "catalogue/category.h"

#include "util/text.h"

namespace zemora {

int64_t categoryID(Tx& tx, const std::string& name) {
  std::string n = collapseSpaces(name);
  if (n.empty()) return 0;
  // The column compares without regard to letter case.
  if (int64_t id = tx.queryInt("SELECT id FROM categories WHERE name = ?", {n})) return id;
  return tx.insert("INSERT INTO categories(name) VALUES(?)", {n});
}

}  // namespace zemora
