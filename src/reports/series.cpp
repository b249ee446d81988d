/*
 * Groups sales that arrive in time order into one JSON row per day, closing a row when the date
 * changes or the rows are taken.
 */
#include "reports/series.h"

#include "util/money.h"

namespace zemora {

void DaySeries::add(const SaleRow& s) {
  std::string_view day = s.createdAt.substr(0, 10);
  if (day != day_) {
    flush();
    day_ = day;
  }
  receipts_++;
  sales_ = moneyAdd(sales_, s.total);
  profit_ = moneyAdd(profit_, moneySub(s.total, s.cost));
}

void DaySeries::flush() {
  // Zero before the first sale, so the first add's flush writes no row.
  if (receipts_ > 0)
    rows_.push_back(
        {{"day", day_}, {"receipts", receipts_}, {"sales", sales_}, {"profit", profit_}});
  receipts_ = sales_ = profit_ = 0;
}

nlohmann::json DaySeries::take() {
  flush();
  day_.clear();
  return std::move(rows_);
}

}  // namespace zemora
