// Pack sizes: a named multiple of a product's piece with its own price and,
// optionally, its own barcode. Packs are switched off, never deleted, since
// sale lines refer to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/user.h"

namespace zemora {

struct Pack {
  int64_t ID = 0;
  int64_t ProductID = 0;
  std::string Name;
  int64_t Qty = 0;        // pieces in one pack
  int64_t SellPrice = 0;  // minor units for one pack
  std::string Barcode;    // "" when none
  bool Active = true;
};

// One element of a product request's "packs" list.
struct PackReq {
  int64_t id = 0;  // 0 for a new pack
  std::string name;
  int64_t qty = 0;
  int64_t sell_price = 0;
  std::string barcode;
};

// Reads a "packs" list from a request body; 400 "Invalid request: ..." when
// it is not a list of objects with members of the right types.
std::vector<PackReq> parsePackReqs(const json& list);

// Every pack of the product, active or not, largest first, then by id.
std::vector<Pack> packsFor(Querier& q, int64_t productId);

// A pack as answers show it: {"barcode", "id", "name", "qty", "sell_price"}.
json packJSON(const Pack& p);

// Gives every product object (each with an "id") the key "packs": its active
// packs, largest first. One query, whatever the number of products.
void attachPacks(Querier& q, json& products);

// Normalises the names and barcodes in place and checks the list; throws a
// 400 ApiError on the first fault.
void cleanPacks(std::vector<PackReq>& packs);

// Makes the product's stored packs match the wanted list, inside the
// product's transaction: updates and switches on what was sent back, adds
// new ones, switches off active packs left out; audits price changes, adds
// and switch-offs.
void savePacks(Tx& tx, const User* user, int64_t productId, const std::string& productName,
               std::vector<PackReq>& packs);

}  // namespace zemora
