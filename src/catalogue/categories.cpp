/*
 * Serves the category list and its edits straight from the categories table, each write in a
 * transaction of its own. Products refer to a category by id, so a rename changes one row and a
 * delete has to release the products first.
 */
#include "catalogue/categories.h"

#include "api/helpers.h"
#include "store/context.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {

Reply listCategories(Context& ctx, Request& req, const User* user) {
  // Only active products are counted, so a category left with nothing but switched-off ones shows
  // 0.
  return ctx.db->queryMaps(
      "SELECT c.id, c.name, (SELECT COUNT(*) FROM products p "
      "WHERE p.category_id = c.id AND p.active = 1) AS products "
      "FROM categories c ORDER BY c.name COLLATE NOCASE, c.id");
}

Reply saveCategory(Context& ctx, Request& req, const User* user) {
  std::string name = collapseSpaces(jsonStr(readJSON(req), "name"));
  if (name.empty()) throw ApiError(400, "Give the category a name.");
  checkLength(name, kMaxName, "category name");
  if (req.params.count("id")) {
    int64_t id = pathID(req, "id");
    withTx(*ctx.db, [&](Tx& tx) {
      tx.exec("UPDATE categories SET name = ? WHERE id = ?", {name, id});
    });
    return {};
  }
  int64_t id = withTx(
      *ctx.db, [&](Tx& tx) { return tx.insert("INSERT INTO categories(name) VALUES(?)", {name}); });
  return json{{"id", id}};
}

Reply deleteCategory(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  withTx(*ctx.db, [&](Tx& tx) {
    // Switched-off products are released too, so that none is left pointing at the deleted row.
    tx.exec("UPDATE products SET category_id = NULL WHERE category_id = ?", {id});
    tx.exec("DELETE FROM categories WHERE id = ?", {id});
  });
  return {};
}

}  // namespace zemora
