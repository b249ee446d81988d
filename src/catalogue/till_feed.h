// GET /api/till/products: the products for sale as the till searches them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "api/request.h"
#include "store/db.h"

namespace zemora {

// The till's list as last written, kept while no product, pack or category
// has changed: tills open it and refresh it far more often than the shop
// changes its products, and writing it for a big shop takes tens of
// milliseconds of the program's time.
class TillFeedCache {
 public:
  struct Stamp {
    uint64_t pool = 0, products = 0, packs = 0, categories = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(Pool& db);

  // The text kept for `stamp`; null when none is.
  std::shared_ptr<const std::string> find(const Stamp& stamp);
  // Keeps `text`, written from what the database held at `stamp`.
  void keep(const Stamp& stamp, std::shared_ptr<const std::string> text);

 private:
  std::mutex mu_;
  Stamp stamp_;
  std::shared_ptr<const std::string> text_;
};

Reply tillProducts(Context& ctx, TillFeedCache& cache, Request& req, const User* user);

// Writes the list and keeps it, as the first till to open would: run once
// the data is open, while the staff sign in, so that the first till of the
// day finds it ready (and the products' pages already read from the disk).
void prepareTillList(Context& ctx, TillFeedCache& cache);

}  // namespace zemora
