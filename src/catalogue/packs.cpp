/*
 * Reads, checks and stores the packs of products. A request's list goes through parsePackReqs for
 * its types and then savePacks, which cleans it and compares it with the stored rows inside the
 * caller's transaction. For answers, attachPacks fills in the active packs of a whole product list
 * at once. Readers share one column list, and readPack depends on its order.
 */
#include "catalogue/packs.h"

#include <map>
#include <set>
#include <unordered_map>

#include "api/helpers.h"
#include "catalogue/barcode.h"
#include "store/audit.h"
#include "store/clock.h"
#include "util/error.h"
#include "util/quote.h"
#include "util/text.h"

namespace zemora {
namespace {

const char* kPackColumns = "id, product_id, name, qty, sell_price, barcode, active";
const char* kPackOrder = "ORDER BY product_id, qty DESC, id";
// Up to this many products, their packs are looked up by id.
constexpr size_t kFewProducts = 200;

// Takes columns by position, so a change to kPackColumns has to be matched here and in
// attachPacks, which reads the product id from column 1.
Pack readPack(const Row& r) {
  Pack p;
  p.ID = r.integer(0);
  p.ProductID = r.integer(1);
  p.Name = r.text(2);
  p.Qty = r.integer(3);
  p.SellPrice = r.integer(4);
  p.Barcode = r.isNull(5) ? "" : r.text(5);
  p.Active = r.integer(6) != 0;
  return p;
}

// A pack without a barcode is stored as NULL, which readPack turns back into "".
json barcodeOrNull(const std::string& b) {
  return b.empty() ? json(nullptr) : json(b);
}

}  // namespace

std::vector<PackReq> parsePackReqs(const json& list) {
  if (!list.is_array()) throw ApiError(400, "Invalid request: \"packs\" must be a list");
  std::vector<PackReq> out;
  for (const json& item : list) {
    if (!item.is_object()) throw ApiError(400, "Invalid request: every pack must be an object");
    PackReq p;
    p.id = jsonInt(item, "id");
    p.name = jsonStr(item, "name");
    p.qty = jsonInt(item, "qty");
    p.sell_price = jsonMoney(item, "sell_price");
    p.barcode = jsonStr(item, "barcode");
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<Pack> packsFor(Querier& q, int64_t productId) {
  std::vector<Pack> out;
  q.each(std::string("SELECT ") + kPackColumns +
             " FROM product_packs WHERE product_id = ? ORDER BY qty DESC, id",
         {productId}, [&](const Row& r) { out.push_back(readPack(r)); });
  return out;
}

json packJSON(const Pack& p) {
  return {{"id", p.ID},
          {"name", p.Name},
          {"qty", p.Qty},
          {"sell_price", p.SellPrice},
          {"barcode", p.Barcode}};
}

// The map holds pointers into `products`, so the list must not grow or shrink until the packs are
// in. Ids should differ, as the map keeps one object for each id.
void attachPacks(Querier& q, json& products) {
  std::unordered_map<int64_t, json*> byId;
  for (json& p : products) {
    p["packs"] = json::array();
    byId[p.at("id").get<int64_t>()] = &p;
  }
  if (byId.empty()) return;
  auto add = [&](const Row& r) {
    // The query for long lists brings the packs of every product, so those not asked for are
    // dropped here.
    auto it = byId.find(r.integer(1));
    if (it != byId.end()) (*it->second)["packs"].push_back(packJSON(readPack(r)));
  };
  std::string sql = std::string("SELECT ") + kPackColumns + " FROM product_packs WHERE active = 1";
  // A short list (a search, the low-stock warnings) reads only its own packs.
  if (byId.size() <= kFewProducts) {
    // The ids travel as one JSON array in a single parameter, so the statement stays the same for
    // 1 product or 200; from 201 on, all active packs are read instead.
    json ids = json::array();
    for (const auto& [id, p] : byId) ids.push_back(id);
    q.each(sql + " AND product_id IN (SELECT value FROM json_each(?)) " + kPackOrder, {ids.dump()},
           add);
  } else {
    q.each(sql + " " + kPackOrder, {}, add);
  }
}

void cleanPacks(std::vector<PackReq>& packs) {
  std::set<std::string> seen;
  for (PackReq& p : packs) {
    // Names are tidied before the checks, so a name of nothing but spaces counts as empty and
    // extra spaces cannot hide a repeated name.
    p.name = collapseSpaces(p.name);
    p.barcode = trim(p.barcode);
    if (p.name.empty())
      throw ApiError(400, "Give every pack a name, for example Pack or Half pack.");
    // Counted in code points, not bytes, so accented letters do not use up the 40 sooner.
    if (codePoints(p.name) > 40)
      throw ApiError(400, "The pack name " + quoteText(p.name) + " is too long.");
    if (p.qty < 2 || p.qty > 100000)
      throw ApiError(400, p.name + ": a pack holds at least 2 pieces.");
    if (p.sell_price < 0) throw ApiError(400, "Prices cannot be negative.");
    checkLength(p.barcode, kMaxRef, "barcode");
    // Compared in lower case: "Pack" and "pack" in one list are refused as the same name.
    if (!seen.insert(toLower(p.name)).second)
      throw ApiError(400, "There are two packs called " + quoteText(p.name) + ".");
  }
}

// A refusal can come after earlier packs of the list were written, so the caller must let the
// transaction undo when this throws.
void savePacks(Tx& tx, const User* user, int64_t productId, const std::string& productName,
               std::vector<PackReq>& packs) {
  cleanPacks(packs);
  std::map<int64_t, Pack> stored;
  // Switched-off packs are loaded too, so that sending one back by its id switches it on again.
  // These copies also keep the old prices for the audit.
  for (Pack& p : packsFor(tx, productId)) stored.emplace(p.ID, p);
  std::set<int64_t> sent;
  std::string now = nowStr();
  for (const PackReq& p : packs) {
    auto it = stored.end();
    if (p.id != 0) {
      // Only this product's packs are searched, so an id belonging to another product is refused
      // and never updated.
      it = stored.find(p.id);
      if (it == stored.end())
        throw ApiError(400, "One of the packs does not belong to this product.");
    }
    // Product 0 leaves no product out, so a pack cannot take its own product's barcode either.
    // Packs saved earlier in this loop are already visible to the query, so two new packs in one
    // list cannot share a code.
    std::string holder = barcodeTaken(tx, p.barcode, 0, p.id);
    if (!holder.empty())
      throw ApiError(409, "The barcode " + p.barcode + " is already used by " + holder + ".");
    if (it != stored.end()) {
      const Pack& old = it->second;
      tx.exec(
          "UPDATE product_packs SET name = ?, qty = ?, sell_price = ?, barcode = ?, active = 1, "
          "updated_at = ? WHERE id = ?",
          {p.name, p.qty, p.sell_price, barcodeOrNull(p.barcode), now, p.id});
      sent.insert(p.id);
      if (old.SellPrice != p.sell_price)
        audit(tx, user, "product.pack_price", productId, "product",
              {{"name", productName},
               {"pack", p.name},
               {"old", old.SellPrice},
               {"new", p.sell_price}});
    } else {
      tx.insert(
          "INSERT INTO product_packs(product_id, name, qty, sell_price, barcode, active, "
          "created_at, updated_at) VALUES(?,?,?,?,?,1,?,?)",
          {productId, p.name, p.qty, p.sell_price, barcodeOrNull(p.barcode), now, now});
      audit(tx, user, "product.pack_add", productId, "product",
            {{"name", productName}, {"pack", p.name}, {"qty", p.qty}, {"price", p.sell_price}});
    }
  }
  for (const auto& [id, old] : stored) {
    // Packs already off are passed over, which saves a second audit entry. With 3 and 4 active, 5
    // off and only 3 sent, just 4 is switched off.
    if (!old.Active || sent.count(id)) continue;
    tx.exec("UPDATE product_packs SET active = 0, updated_at = ? WHERE id = ?", {now, id});
    audit(tx, user, "product.pack_off", productId, "product",
          {{"name", productName}, {"pack", old.Name}});
  }
}

}  // namespace zemora
