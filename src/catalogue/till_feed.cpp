// GET /api/till/products: every till reads the whole list when it opens,
// every two minutes and after every sale. Only what the till uses is sent,
// each product as an array in the order of "fields" (packs in the order of
// "pack_fields"), so the answer is a third of the full list's size and
// quicker to write, send and read.
#include "catalogue/till_feed.h"

#include "api/json_text.h"
#include "catalogue/name_order.h"
#include "store/context.h"

namespace zemora {
namespace {

std::string writeTillList(Pool& db) {
  // Each active pack as the JSON array inside its product's packs array,
  // largest first.
  PackTexts packs(db,
                  "SELECT product_id, id, name, qty, sell_price, barcode FROM product_packs "
                  "WHERE active = 1 ORDER BY product_id, qty DESC, id",
                  [](std::string& s, const Row& r) {
                    s += '[';
                    for (int i = 1; i <= 4; ++i) {
                      appendJSONColumn(s, r, i);
                      s += ',';
                    }
                    appendJSONString(s, r.isNull(5) ? std::string_view() : r.textView(5));
                    s += ']';
                  });
  RowsByName rows(static_cast<size_t>(db.queryInt("SELECT count(*) FROM products")), 160);
  db.each(
      "SELECT p.id, p.name, p.barcode, c.name, p.unit, p.sell_price, p.stock, p.reorder_level "
      "FROM products p LEFT JOIN categories c ON c.id = p.category_id WHERE p.active = 1 "
      "ORDER BY p.id",
      {}, [&](const Row& r) {
        int64_t id = r.integer(0);
        std::string& out = rows.begin(r.isNull(1) ? std::string_view() : r.textView(1), id);
        out += '[';
        for (int i = 0; i < r.columns(); ++i) {
          appendJSONColumn(out, r, i);
          out += ',';
        }
        out += '[';
        out += packs.of(id);
        out += "]]";
      });
  std::string out =
      "{\"fields\":[\"id\",\"name\",\"barcode\",\"category\",\"unit\",\"sell_price\",\"stock\","
      "\"reorder_level\",\"packs\"],"
      "\"pack_fields\":[\"id\",\"name\",\"qty\",\"sell_price\",\"barcode\"],\"rows\":[";
  rows.writeTo(out);
  out += "]}\n";
  return out;
}

}  // namespace

TillFeedCache::Stamp TillFeedCache::stampOf(Pool& db) {
  return {db.serial(), db.changeCount("products"), db.changeCount("product_packs"),
          db.changeCount("categories")};
}

std::shared_ptr<const std::string> TillFeedCache::find(const Stamp& stamp) {
  std::lock_guard lock(mu_);
  return stamp_ == stamp ? text_ : nullptr;
}

void TillFeedCache::keep(const Stamp& stamp, std::shared_ptr<const std::string> text) {
  std::lock_guard lock(mu_);
  stamp_ = stamp;
  text_ = std::move(text);
}

Reply tillProducts(Context& ctx, TillFeedCache& cache, Request& req, const User*) {
  Pool& db = *ctx.db;
  // Taken before the reads: a change committed during them moves the stamp,
  // and what they found is then not kept.
  auto before = TillFeedCache::stampOf(db);
  auto text = cache.find(before);
  if (!text) {
    text = std::make_shared<const std::string>(writeTillList(db));
    if (TillFeedCache::stampOf(db) == before) cache.keep(before, text);
  }
  writeKeptJSONText(req.res, std::move(text));
  return Reply::written();
}

}  // namespace zemora
