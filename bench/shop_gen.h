// The generator of the five-year shop: the shop's people and goods, and
// the days it trades, event by event in time order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bare_sqlite.h"
#include "five_year_shop.h"

namespace zemora::bench {

using json = nlohmann::json;

// Rounds up to a multiple of `step` (positive amounts only).
inline int64_t roundUpTo(int64_t v, int64_t step) {
  return (v + step - 1) / step * step;
}

inline std::string hms(int sec) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", sec / 3600, sec / 60 % 60, sec % 60);
  return buf;
}

struct Pack {
  int64_t id = 0;
  std::string name;
  int64_t qty = 0;
  int64_t sell = 0;
};

struct Prod {
  int64_t id = 0;
  std::string name, unit;
  int64_t category = 0;  // 0: none
  int64_t cost = 0, sell = 0, stock = 0, reorder = 0;
  bool active = true;
  std::vector<Pack> packs;
  double perDay = 0;  // pieces sold on an average day, for restocking
  std::string updatedAt;

  // Restocked when at or below `low`, up to `full`: room for a few days and
  // for the biggest pack. Set once `perDay` is known.
  int64_t low = 0, full = 0;
  void setMarks() {
    int64_t biggestPack = packs.empty() ? 0 : packs.back().qty;
    low = std::max<int64_t>({reorder, static_cast<int64_t>(std::ceil(6 * perDay)), biggestPack, 3});
    full = roundUpTo(low + static_cast<int64_t>(std::ceil(12 * perDay)) + biggestPack + 6, 6);
  }
};

struct Person {
  int64_t id = 0;
  std::string username, fullName, role;
};

struct Customer {
  int64_t id = 0;
  std::string name;
  int64_t balance = 0, limit = 0;
};

// A till's shift and the cash-up figures it gathers as the day goes.
struct Shift {
  int64_t id = 0;
  int cashier = 0;  // index into cashiers
  int openSec = 0, closeSec = 0;
  bool closes = true;  // false: still open when the data ends
  bool isOpen = false;
  int64_t openingFloat = 0;
  int64_t salesCount = 0, salesTotal = 0, cash = 0, momo = 0, card = 0, credit = 0;
  int64_t refunds = 0, payouts = 0, collections = 0, voidCount = 0;
};

struct LineRec {
  int product = 0;  // index into products
  int64_t qty = 0, size = 1, unitCost = 0;
};

struct SaleRec {
  int64_t id = 0, receipt = 0;
  int shift = 0;
  int customer = -1;
  int64_t total = 0, cash = 0, momo = 0, card = 0, credit = 0;
  std::vector<LineRec> lines;
};

enum Kind {
  kOpenShift,
  kSale,
  kVoid,
  kPayout,
  kCart,
  kPayment,
  kCloseShift,
  kDelivery,
  kAdjust,
  kCount,
  kAdminExpense,
  kOwnerLogin,
};

struct Event {
  int sec = 0;
  int64_t seq = 0;
  Kind kind = kSale;
  int a = 0;      // a shift, a customer, an expense kind ...
  int64_t b = 0;  // a sale id ...
  bool operator>(const Event& o) const { return sec != o.sec ? sec > o.sec : seq > o.seq; }
};

class Gen {
 public:
  Gen(sqlite3* db, const ShopPlan& plan, const std::string& now)
      : db_(db), plan_(plan), rng_(plan.seed), now_(now) {}

  void run();

 private:
  // randomness
  double u() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  int64_t between(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng_);
  }
  bool chance(double p) { return u() < p; }
  template <class T, size_t N>
  const T& oneOf(const T (&a)[N]) {
    return a[between(0, N - 1)];
  }
  int pickProduct() {
    int n = static_cast<int>(popular_.size());
    int rank = std::min(n - 1, static_cast<int>(n * std::pow(u(), kSkew)));
    return popular_[rank];
  }
  std::string uuid() {
    static const char* hex = "0123456789abcdef";
    std::string s(36, '-');
    uint64_t a = rng_(), b = rng_();
    for (int i = 0, k = 0; i < 36; ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) continue;
      uint64_t& src = k < 16 ? a : b;
      s[i] = hex[src & 15];
      src >>= 4;
      ++k;
    }
    s[14] = '4';
    return s;
  }

  std::string at(int sec) const { return day_ + " " + hms(sec); }

  void prepare();
  void setUp();
  void planDays();
  void runDay(size_t k);
  void push(int sec, Kind kind, int a = 0, int64_t b = 0) {
    if (lastDay_ && sec > nowSec_) return;  // the data ends now
    queue_.push(Event{sec, ++seq_, kind, a, b});
  }

  // one of each thing the program writes
  void audit(const std::string& when, const Person* who, const std::string& action,
             int64_t entityId, const std::string& entity, const json& details);
  int64_t move(int p, int64_t qty, const char* kind, int64_t unitCost, const char* refType,
               int64_t refId, int64_t userId, const std::string& note, const std::string& when);
  void openShift(int s, int sec);
  void sale(int s, int sec);
  void voidSale(int64_t saleId, int sec);
  void payout(int s, int sec);
  void cartEvent(int s, int sec);
  void payment(int c, int sec);
  void closeShift(int s, int sec);
  void delivery(int sec);
  void adjust(int sec);
  void count(int sec);
  void adminExpense(int kind, int sec);
  void finish();

  static constexpr double kSkew = 2.2;

  sqlite3* db_;
  ShopPlan plan_;
  std::mt19937_64 rng_;
  std::string now_;  // YYYY-MM-DD HH:MM:SS
  int nowSec_ = 0;

  std::vector<Prod> products_;
  std::vector<int> popular_;  // active products, most popular first
  std::vector<Person> admins_, cashiers_;
  std::vector<Customer> customers_;
  std::vector<std::string> days_;
  std::vector<int> weekdays_;  // 0 Sunday .. 6 Saturday
  std::vector<int64_t> salesPerDay_;

  std::string day_;
  bool lastDay_ = false;
  std::vector<Shift> shifts_;
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
  int64_t seq_ = 0;
  std::unordered_map<int64_t, SaleRec> toVoid_;

  int64_t saleId_ = 0, lineId_ = 0, shiftId_ = 0, deliveryId_ = 0, countId_ = 0, expenseId_ = 0;
  int nextCountCategory_ = 0;

  std::unique_ptr<Stmt> insSale_, insLine_, insMove_, insAudit_, voidSale_, insShift_, closeShift_,
      insExpense_, delExpense_, insPayment_, insDelivery_, insDeliveryItem_, setDeliveryTotal_,
      insPriceChange_, insCount_, insCountItem_;
};

}  // namespace zemora::bench
