// A five-year shop in one database file for the reports benchmark: made in
// the program's own schema, written straight with SQL for speed, but by the
// program's own rules (a stock movement for every change of stock, shift
// figures as the cash-up computes them, balances that match the ledgers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zemora::bench {

struct ShopPlan {
  int products = 20000;    // a third of them with packs
  int64_t sales = 900000;  // about 3.3 lines each
  int years = 5;           // ending now
  uint64_t seed = 42;
};

struct ShopFile {
  std::string dataDir;  // the data folder: zemora.db and the plan it was made by
  std::string dbPath;
  bool reused = false;  // a finished file of the same plan was already there
  double seconds = 0;   // time spent generating (0 when reused)
  std::string madeAt;   // when the data ends (the moment it was made)
};

// The shop of `plan` in `dataDir`: a finished file made by the same plan is
// reused unless `fresh`; otherwise it is made anew (into a temporary name,
// renamed when complete).
ShopFile fiveYearShop(const std::string& dataDir, const ShopPlan& plan, bool fresh);

// The rules the data must follow, checked with SQL; the faults found, or
// nothing.
std::vector<std::string> checkShop(const std::string& dbPath);

}  // namespace zemora::bench
