// GET /api/till/products: every till reads the whole list when it opens,
// every two minutes and after every sale. Only what the till uses is sent,
// one array per field rather than one per product, in name order:
//
//   {"count": N,
//    "categories": [text, ...], "units": [text, ...], "pack_names": [text, ...],
//    "products": {"id": [...], "name": [...], "barcode": [...],
//                 "category": [index into "categories" or null, ...],
//                 "unit": [index into "units" or null, ...],
//                 "sell_price": [...], "stock": [...], "reorder_level": [...],
//                 "packs": [how many packs, ...]},
//    "packs": {"id": [...], "name": [index into "pack_names" or null, ...],
//              "qty": [...], "sell_price": [...], "barcode": [...]}}
//
// Each product's packs follow one another in "packs", largest first, in the
// products' order. The page takes in a few long arrays far quicker than
// tens of thousands of short ones, and the texts that repeat across the
// shop (categories, units, pack names) are sent once each.
#include "catalogue/till_feed.h"

#include <algorithm>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "api/json_text.h"
#include "catalogue/cell_table.h"
#include "catalogue/name_order.h"
#include "catalogue/row_guess.h"
#include "store/context.h"

namespace zemora {
namespace {

constexpr const char* kProductFields[] = {
    "id", "name", "barcode", "category", "unit", "sell_price", "stock", "reorder_level", "packs"};
constexpr const char* kPackFields[] = {"id", "name", "qty", "sell_price", "barcode"};
constexpr size_t kProductColumns = std::size(kProductFields);
constexpr size_t kPackColumns = std::size(kPackFields);

// Texts that repeat from row to row, each sent once and named by its place.
class Dictionary {
 public:
  // Appends the text's place in the dictionary as a cell, or null.
  void appendIndex(std::string& out, const Row& r, int i) {
    if (r.isNull(i)) {
      out += "null";
      return;
    }
    std::string_view text = r.textView(i);
    auto [at, added] = places_.try_emplace(std::string(text), places_.size());
    if (added) {
      if (!texts_.empty()) texts_ += ',';
      appendJSONString(texts_, text);
    }
    appendJSONInt(out, static_cast<int64_t>(at->second));
  }
  void writeTo(std::string& out) const {
    out += '[';
    out += texts_;
    out += ']';
  }
  size_t bytes() const { return texts_.size(); }

 private:
  std::unordered_map<std::string, size_t> places_;
  std::string texts_;
};

void writeColumns(std::string& out, const CellTable& table, const char* const* fields, size_t count,
                  const std::vector<size_t>& rows) {
  out += '{';
  for (size_t c = 0; c < count; ++c) {
    if (c > 0) out += ',';
    out += '"';
    out += fields[c];
    out += "\":";
    table.writeColumn(out, c, rows);
  }
  out += '}';
}

std::string writeTillList(Pool& db) {
  // Every active pack, grouped by product in id order, largest first.
  CellTable packs(kPackColumns, 8192, 40);
  std::vector<int64_t> packOwner;
  Dictionary packNames;
  db.each(
      "SELECT product_id, id, name, qty, sell_price, barcode FROM product_packs "
      "WHERE active = 1 ORDER BY product_id, qty DESC, id",
      {}, [&](const Row& r) {
        packOwner.push_back(r.integer(0));
        std::string& t = packs.text();
        appendJSONColumn(t, r, 1);
        packs.endCell();
        packNames.appendIndex(t, r, 2);
        packs.endCell();
        for (int i = 3; i <= 4; ++i) {
          appendJSONColumn(t, r, i);
          packs.endCell();
        }
        appendJSONString(t, r.isNull(5) ? std::string_view() : r.textView(5));
        packs.endCell();
      });

  size_t expected = static_cast<size_t>(db.queryInt("SELECT count(*) FROM products"));
  CellTable products(kProductColumns, expected, 64);
  NameOrder names(expected);
  struct PackSpan {
    size_t begin, end;  // the product's packs' rows
  };
  std::vector<PackSpan> packSpans;
  packSpans.reserve(roomForRows(expected));
  Dictionary categories, units;
  db.each(
      "SELECT p.id, p.name, p.barcode, c.name, p.unit, p.sell_price, p.stock, p.reorder_level "
      "FROM products p LEFT JOIN categories c ON c.id = p.category_id "
      "WHERE p.active = 1 ORDER BY p.id",
      {}, [&](const Row& r) {
        int64_t id = r.integer(0);
        auto [lo, hi] = std::equal_range(packOwner.begin(), packOwner.end(), id);
        names.add(r.isNull(1) ? std::string_view() : r.textView(1), id);
        packSpans.push_back({size_t(lo - packOwner.begin()), size_t(hi - packOwner.begin())});

        std::string& t = products.text();
        for (int i = 0; i < 3; ++i) {
          appendJSONColumn(t, r, i);
          products.endCell();
        }
        categories.appendIndex(t, r, 3);
        products.endCell();
        units.appendIndex(t, r, 4);
        products.endCell();
        for (int i = 5; i < 8; ++i) {
          appendJSONColumn(t, r, i);
          products.endCell();
        }
        appendJSONInt(t, static_cast<int64_t>(hi - lo));
        products.endCell();
      });

  std::vector<size_t> order = names.sorted();
  std::vector<size_t> packOrder;
  packOrder.reserve(packOwner.size());
  for (size_t i : order) {
    for (size_t k = packSpans[i].begin; k < packSpans[i].end; ++k) packOrder.push_back(k);
  }

  std::string out;
  // The cells, their commas and the few names around them; the last bytes
  // must not move the whole text to a buffer twice the size.
  out.reserve(products.bytes() + packs.bytes() + order.size() * kProductColumns +
              packOrder.size() * kPackColumns + categories.bytes() + units.bytes() +
              packNames.bytes() + 512);
  out += "{\"count\":";
  appendJSONInt(out, static_cast<int64_t>(order.size()));
  out += ",\"categories\":";
  categories.writeTo(out);
  out += ",\"units\":";
  units.writeTo(out);
  out += ",\"pack_names\":";
  packNames.writeTo(out);
  out += ",\"products\":";
  writeColumns(out, products, kProductFields, kProductColumns, order);
  out += ",\"packs\":";
  writeColumns(out, packs, kPackFields, kPackColumns, packOrder);
  out += "}\n";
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

namespace {

// The kept list when it is still current, else a fresh one, kept.
std::shared_ptr<const std::string> currentTillList(Pool& db, TillFeedCache& cache) {
  // Taken before the reads: a change committed during them moves the stamp,
  // and what they found is then not kept.
  auto before = TillFeedCache::stampOf(db);
  auto text = cache.find(before);
  if (!text) {
    text = std::make_shared<const std::string>(writeTillList(db));
    if (TillFeedCache::stampOf(db) == before) cache.keep(before, text);
  }
  return text;
}

}  // namespace

Reply tillProducts(Context& ctx, TillFeedCache& cache, Request& req, const User*) {
  writeKeptJSONText(req.res, currentTillList(*ctx.db, cache));
  return Reply::written();
}

void prepareTillList(Context& ctx, TillFeedCache& cache) {
  std::shared_lock lock(ctx.mu);
  if (!ctx.db) return;
  currentTillList(*ctx.db, cache);
}

}  // namespace zemora
