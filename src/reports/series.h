// Completed sales of a period per day, for the trend lines.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "reports/sales_scan.h"

namespace zemora {

// Feed it the completed sales oldest first; days without any are absent.
class DaySeries {
 public:
  void add(const SaleRow& s);
  // [{"day", "receipts", "sales", "profit"}, ...] in day order.
  nlohmann::json take();

 private:
  void flush();
  nlohmann::json rows_ = nlohmann::json::array();
  std::string day_;
  int64_t receipts_ = 0, sales_ = 0, profit_ = 0;
};

}  // namespace zemora
