/*
 * Turns a request body into a ProductReq and brings it into the form that is stored.
 * parseProductReq only reads the members; the limits on lengths and figures are checked in
 * clean(), which callers run next.
 */
#include "catalogue/product_req.h"

#include "api/helpers.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {

std::string cleanProductName(std::string_view name) {
  // Control characters are unseen in the form and on the receipt: they count
  // as blanks, so no name holds one that nobody can see to take out.
  std::string s(name);
  // The cast keeps bytes of 0x80 and above, which make up UTF-8 letters, from counting as negative
  // and being blanked where char is signed.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return collapseSpaces(s);
}

void ProductReq::clean() {
  name = cleanProductName(name);
  barcode = trim(barcode);
  unit = trim(unit);
  // The default is set before the checks, so a blank unit passes as "pc".
  if (unit.empty()) unit = "pc";
  // Measured after the cleaning, so a name of blanks alone is refused here.
  if (name.size() < 2) throw ApiError(400, "Give the product a name.");
  if (name.size() > 120) throw ApiError(400, "The product name is too long.");
  checkLength(barcode, kMaxRef, "barcode");
  checkLength(unit, kMaxUnit, "unit");
  checkLength(collapseSpaces(category_name), kMaxName, "category name");
  checkLength(reason, kMaxNote, "reason");
  if (sell_price < 0 || cost_price < 0) throw ApiError(400, "Prices cannot be negative.");
  if (reorder_level < 0) throw ApiError(400, "The low-stock level cannot be negative.");
}

ProductReq parseProductReq(const json& body) {
  ProductReq r;
  r.name = jsonStr(body, "name");
  r.barcode = jsonStr(body, "barcode");
  r.category_id = jsonInt(body, "category_id");
  r.category_name = jsonStr(body, "category_name");
  r.unit = jsonStr(body, "unit");
  r.cost_price = jsonMoney(body, "cost_price");
  r.sell_price = jsonMoney(body, "sell_price");
  r.stock = jsonQty(body, "stock");
  r.reorder_level = jsonQty(body, "reorder_level");
  auto active = body.find("active");
  // A null counts as absent, here and for "packs": the optional stays empty instead of becoming
  // false or an empty list.
  if (active != body.end() && !active->is_null()) r.active = jsonBool(body, "active");
  r.reason = jsonStr(body, "reason");
  auto packs = body.find("packs");
  if (packs != body.end() && !packs->is_null()) r.packs = parsePackReqs(*packs);
  return r;
}

}  // namespace zemora
