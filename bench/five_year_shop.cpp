#include "five_year_shop.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <queue>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "store/clock.h"
#include "store/db.h"
#include "store/open.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora::bench {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// ---- SQLite, bare: prepared statements bound by position ----

void check(sqlite3* db, int rc, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

void execSQL(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + msg);
  }
}

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
    check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr), sql);
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& i(int64_t v) {
    sqlite3_bind_int64(st_, ++n_, v);
    return *this;
  }
  Stmt& t(const std::string& v) {
    sqlite3_bind_text(st_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& null() {
    sqlite3_bind_null(st_, ++n_);
    return *this;
  }
  Stmt& idOrNull(int64_t v) { return v > 0 ? i(v) : null(); }
  Stmt& textOrNull(const std::string& v) { return v.empty() ? null() : t(v); }
  void run() {
    int rc = sqlite3_step(st_);
    sqlite3_reset(st_);
    n_ = 0;
    if (rc != SQLITE_DONE) throw std::runtime_error(sql_ + ": " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_;
  std::string sql_;
  sqlite3_stmt* st_ = nullptr;
  int n_ = 0;
};

// Rounds up to a multiple of `step` (positive amounts only).
int64_t roundUpTo(int64_t v, int64_t step) {
  return (v + step - 1) / step * step;
}

// ---- the shop's cast ----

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

const char* kCategories[] = {
    "Beverages",  "Dairy",        "Canned food", "Grains & flour", "Cooking oil",
    "Toiletries", "Detergents",   "Snacks",      "Biscuits",       "Sweets",
    "Baby care",  "Stationery",   "Frozen food", "Spices",         "Noodles & pasta",
    "Rice",       "Sugar & salt", "Bakery",      "Soft drinks",    "Water",
    "Household",  "Cosmetics",    "Hair care",   "Medicines",      "Electricals",
    "Batteries",  "Phone items",  "Cereals",     "Tea & coffee",   "Confectionery"};
const char* kBrands[] = {"Adom",     "Nkulenu", "Gino",    "Frytol",    "Milo",      "Peak",
                         "Ideal",    "Tasty",   "Royal",   "Golden",    "Kasapreko", "Awake",
                         "Voltic",   "Ohene",   "Sunda",   "Pepsodent", "Key",       "Omo",
                         "Kleesoft", "Yumvita", "Cowbell", "Lele",      "Indomie",   "Titus",
                         "Ecowas",   "Sunny",   "Bel",     "Tom Brown", "Obaapa",    "Blue Band",
                         "Nido",     "Lipton",  "Nescafe", "Roots",     "Savanna"};
const char* kItems[] = {"Milk",         "Sardines",
                        "Tomato paste", "Rice",
                        "Oil",          "Soap",
                        "Biscuits",     "Noodles",
                        "Sugar",        "Salt",
                        "Water",        "Juice",
                        "Malt",         "Tea",
                        "Coffee",       "Cereal",
                        "Toothpaste",   "Detergent",
                        "Spaghetti",    "Corned beef",
                        "Mackerel",     "Margarine",
                        "Flour",        "Beans",
                        "Gari",         "Groundnut paste",
                        "Chocolate",    "Sweets",
                        "Crackers",     "Lotion",
                        "Pomade",       "Shampoo",
                        "Tissue",       "Matches",
                        "Candles",      "Batteries",
                        "Bulb",         "Exercise book",
                        "Pen",          "Diapers",
                        "Wipes",        "Baby food"};
const char* kSizes[] = {"50g",    "70g",   "100g",        "160g",     "200g", "250g",
                        "400g",   "500g",  "1kg",         "2kg",      "5kg",  "330ml",
                        "500ml",  "750ml", "1L",          "1.5L",     "5L",   "small",
                        "medium", "large", "family size", "twin pack"};
const char* kUnits[] = {"pc", "pc", "pc", "pc", "pc", "pc", "pc", "sachet", "tin", "bottle"};
const char* kSuppliers[] = {"Melcom Wholesale", "Kumasi Traders", "Accra Distributors",
                            "Nestle Depot",     "Unilever Agent", "Tema Foods",
                            "Makola Supplies",  "Volta Beverages"};
const char* kVoidReasons[] = {"Customer changed their mind", "Wrong item scanned",
                              "Price entered wrongly", "Duplicate sale", "Customer had no money"};
const char* kCashierNames[] = {"Ama Owusu",   "Kofi Asante",  "Esi Mensah", "Yaw Boakye",
                               "Abena Darko", "Kwesi Appiah", "Efua Addo",  "Kojo Tetteh"};
const char* kFirstNames[] = {"Akua", "Kwabena", "Adwoa", "Kwaku",  "Yaa",   "Fiifi", "Afia",
                             "Nana", "Araba",   "Ekow",  "Serwaa", "Kobby", "Dede",  "Selasi"};
const char* kLastNames[] = {"Agyeman", "Badu",    "Quaye",    "Ofori", "Antwi",       "Amoah",
                            "Nyarko",  "Sarpong", "Frimpong", "Adjei", "Owusu-Ansah", "Lartey"};

struct Reason {
  const char* key;
  const char* label;
  int sign;  // -1 removes, +1 adds, 0 either way
};
const Reason kReasons[] = {{"damaged", "Damaged", -1},
                           {"expired", "Expired", -1},
                           {"missing", "Missing / stolen", -1},
                           {"own_use", "Used in the shop / taken home", -1},
                           {"returned", "Returned to supplier", -1},
                           {"found", "Found extra stock", 1},
                           {"correction", "Correction", 0}};

std::string hms(int sec) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", sec / 3600, sec / 60 % 60, sec % 60);
  return buf;
}

// ---- the generator ----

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

void Gen::prepare() {
  insSale_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO sales(id, receipt_no, client_ref, created_at, user_id, shift_id, customer_id, "
      "customer_name, subtotal, discount, total, cost_total, paid_cash, paid_momo, paid_card, "
      "paid_credit, amount_given, change_given, momo_ref, print_count) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  insLine_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO sale_items(id, sale_id, product_id, name, qty, unit_price, unit_cost, "
      "line_total, pack_id, pack_qty) VALUES(?,?,?,?,?,?,?,?,?,?)");
  insMove_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after, unit_cost, "
      "ref_type, ref_id, user_id, note) VALUES(?,?,?,?,?,?,?,?,?,?)");
  insAudit_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO audit_log(at, user_id, username, action, entity, entity_id, details) "
      "VALUES(?,?,?,?,?,?,?)");
  voidSale_ = std::make_unique<Stmt>(
      db_,
      "UPDATE sales SET status = 'voided', voided_at = ?, voided_by = ?, void_reason = ?, "
      "void_shift_id = ? WHERE id = ?");
  insShift_ = std::make_unique<Stmt>(
      db_, "INSERT INTO shifts(id, user_id, opened_at, opening_float) VALUES(?,?,?,?)");
  closeShift_ = std::make_unique<Stmt>(
      db_,
      "UPDATE shifts SET status = 'closed', closed_at = ?, closed_by = ?, counted_cash = ?, "
      "expected_cash = ?, variance = ?, cash_sales = ?, momo_sales = ?, card_sales = ?, "
      "credit_sales = ?, refunds = ?, payouts = ?, collections = ?, sales_count = ?, "
      "close_note = ? WHERE id = ?");
  insExpense_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO expenses(id, spent_on, category, description, amount, method, shift_id, "
      "user_id, created_at) VALUES(?,?,?,?,?,?,?,?,?)");
  delExpense_ = std::make_unique<Stmt>(
      db_, "UPDATE expenses SET deleted_at = ?, deleted_by = ? WHERE id = ?");
  insPayment_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO customer_payments(customer_id, at, amount, method, shift_id, user_id, note) "
      "VALUES(?,?,?,?,?,?,?)");
  insDelivery_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO deliveries(id, at, supplier, invoice_no, total_cost, user_id, note) "
      "VALUES(?,?,?,?,0,?,NULL)");
  insDeliveryItem_ = std::make_unique<Stmt>(
      db_, "INSERT INTO delivery_items(delivery_id, product_id, qty, unit_cost) VALUES(?,?,?,?)");
  setDeliveryTotal_ =
      std::make_unique<Stmt>(db_, "UPDATE deliveries SET total_cost = ? WHERE id = ?");
  insPriceChange_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO price_changes(product_id, at, user_id, old_sell, new_sell, old_cost, "
      "new_cost, reason) VALUES(?,?,?,?,?,?,?,?)");
  insCount_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO stock_counts(id, started_at, started_by, finished_at, finished_by, status, "
      "title) VALUES(?,?,?,?,?,'completed',?)");
  insCountItem_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO stock_count_items(count_id, product_id, expected, counted, counted_at, "
      "counted_by, unit_cost, unit_price) VALUES(?,?,?,?,?,?,?,?)");
}

void Gen::audit(const std::string& when, const Person* who, const std::string& action,
                int64_t entityId, const std::string& entity, const json& details) {
  insAudit_->t(when);
  if (who)
    insAudit_->i(who->id).t(who->username);
  else
    insAudit_->null().null();
  insAudit_->t(action).textOrNull(entity).idOrNull(entityId);
  if (details.is_null())
    insAudit_->null();
  else
    insAudit_->t(details.dump());
  insAudit_->run();
}

int64_t Gen::move(int p, int64_t qty, const char* kind, int64_t unitCost, const char* refType,
                  int64_t refId, int64_t userId, const std::string& note, const std::string& when) {
  Prod& pr = products_[p];
  pr.stock += qty;
  pr.updatedAt = when;
  insMove_->i(pr.id)
      .t(when)
      .t(kind)
      .i(qty)
      .i(pr.stock)
      .i(unitCost)
      .textOrNull(refType ? refType : "")
      .idOrNull(refId)
      .idOrNull(userId)
      .textOrNull(note)
      .run();
  return pr.stock;
}

// Users, categories, products with packs and opening stock, customers, the
// settings that first-time setup leaves.
void Gen::setUp() {
  day_ = days_.front();
  std::string t0 = at(6 * 3600);
  Stmt user(db_,
            "INSERT INTO users(id, username, full_name, role, pass_hash, active, created_at) "
            "VALUES(?,?,?,?,?,1,?)");
  const std::string& hash = test::testPinHash();
  admins_ = {{1, "owner", "Kwame Mensah", "admin"}, {2, "manager", "Akosua Boateng", "admin"}};
  for (size_t i = 0; i < 8; ++i) {
    std::string full = kCashierNames[i];
    std::string login = full.substr(0, full.find(' '));
    std::transform(login.begin(), login.end(), login.begin(), ::tolower);
    cashiers_.push_back({static_cast<int64_t>(3 + i), login, full, "sales"});
  }
  for (const auto* list : {&admins_, &cashiers_})
    for (const Person& p : *list)
      user.i(p.id).t(p.username).t(p.fullName).t(p.role).t(hash).t(t0).run();
  audit(t0, &admins_[0], "setup.complete", 0, "", json{{"shop", "Adom Provisions"}});

  Stmt category(db_, "INSERT INTO categories(id, name) VALUES(?,?)");
  int nCategories = static_cast<int>(std::size(kCategories));
  for (int c = 0; c < nCategories; ++c) category.i(c + 1).t(kCategories[c]).run();

  Stmt product(db_,
               "INSERT INTO products(id, name, barcode, category_id, unit, cost_price, sell_price, "
               "stock, reorder_level, active, created_at, updated_at) "
               "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
  Stmt pack(db_,
            "INSERT INTO product_packs(id, product_id, name, qty, sell_price, barcode, active, "
            "created_at, updated_at) VALUES(?,?,?,?,?,?,1,?,?)");
  int64_t packId = 0;
  products_.resize(plan_.products);
  for (int i = 0; i < plan_.products; ++i) {
    Prod& p = products_[i];
    p.id = i + 1;
    p.name = std::string(oneOf(kBrands)) + " " + oneOf(kItems) + " " + oneOf(kSizes);
    if (chance(0.3)) p.name += " #" + std::to_string(i);
    p.unit = oneOf(kUnits);
    p.category = chance(0.05) ? 0 : between(1, nCategories);
    p.cost = between(2, 400) * 50;
    p.sell = roundUpTo(p.cost * between(115, 140) / 100, 10);
    p.reorder = std::vector<int64_t>{0, 3, 5, 5, 10, 10, 20}[between(0, 6)];
    p.active = !chance(0.02);
    if (p.active && i % 3 == 0) {
      int64_t q = std::vector<int64_t>{6, 10, 12, 24}[between(0, 3)];
      p.packs.push_back({++packId, "Pack", q, roundUpTo(p.sell * q * 95 / 100, 10)});
      if (chance(0.5))
        p.packs.push_back({++packId, "Carton", q * 4, roundUpTo(p.sell * q * 4 * 90 / 100, 10)});
    }
    p.updatedAt = t0;
  }

  // Popularity: a fixed shuffle of the active products; the first sell most.
  for (int i = 0; i < plan_.products; ++i)
    if (products_[i].active) popular_.push_back(i);
  std::shuffle(popular_.begin(), popular_.end(), rng_);
  double linesPerDay = 3.3 * static_cast<double>(plan_.sales) / static_cast<double>(days_.size());
  int n = static_cast<int>(popular_.size());
  for (int r = 0; r < n; ++r) {
    Prod& p = products_[popular_[r]];
    double share =
        std::pow((r + 1.0) / n, 1 / kSkew) - std::pow(static_cast<double>(r) / n, 1 / kSkew);
    double piecesPerLine = 1.5;
    if (!p.packs.empty()) {
      double packPieces = 0;
      for (const Pack& k : p.packs) packPieces += 1.2 * static_cast<double>(k.qty);
      piecesPerLine = 0.75 * 1.5 + 0.25 * packPieces / static_cast<double>(p.packs.size());
    }
    p.perDay = 1.3 * share * linesPerDay * piecesPerLine;
    p.setMarks();
  }

  const Person& owner = admins_[0];
  for (Prod& p : products_) {
    if (p.active) p.stock = 0;
    int64_t opening = p.active ? p.full : 0;
    std::string barcode = chance(0.9) ? "60" + std::to_string(1000000000LL + p.id) : "";
    product.i(p.id)
        .t(p.name)
        .textOrNull(barcode)
        .idOrNull(p.category)
        .t(p.unit)
        .i(p.cost)
        .i(p.sell)
        .i(0)
        .i(p.reorder)
        .i(p.active ? 1 : 0)
        .t(t0)
        .t(t0)
        .run();
    audit(t0, &owner, "product.create", p.id, "product",
          {{"name", p.name}, {"sell_price", p.sell}, {"cost_price", p.cost}, {"stock", opening}});
    for (const Pack& k : p.packs) {
      std::string code = chance(0.5) ? "70" + std::to_string(1000000000LL + k.id) : "";
      pack.i(k.id).i(p.id).t(k.name).i(k.qty).i(k.sell).textOrNull(code).t(t0).t(t0).run();
      audit(t0, &owner, "product.pack_add", p.id, "product",
            {{"name", p.name}, {"pack", k.name}, {"qty", k.qty}, {"price", k.sell}});
    }
    if (opening != 0)
      move(static_cast<int>(p.id - 1), opening, "opening", p.cost, nullptr, 0, owner.id,
           "Opening stock", t0);
  }

  Stmt customer(db_,
                "INSERT INTO customers(id, name, phone, balance, credit_limit, active, created_at) "
                "VALUES(?,?,?,0,?,1,?)");
  std::string t1 = at(8 * 3600);
  int nCustomers = std::max(10, plan_.products / 60);
  for (int i = 0; i < nCustomers; ++i) {
    Customer c;
    c.id = i + 1;
    c.name = std::string(oneOf(kFirstNames)) + " " + oneOf(kLastNames);
    c.limit = chance(0.6) ? 0 : std::vector<int64_t>{50000, 100000, 200000}[between(0, 2)];
    customer.i(c.id)
        .t(c.name)
        .t("024" + std::to_string(1000000 + between(0, 8999999)))
        .i(c.limit)
        .t(t1)
        .run();
    audit(t1, &owner, "customer.create", c.id, "customer", {{"name", c.name}});
    customers_.push_back(c);
  }
}

// The days from `years` ago to today and how many sales each gets: busier
// on Saturdays and in December, quiet on Sundays, growing a little each
// year; today only up to now.
void Gen::planDays() {
  using namespace std::chrono;
  int y = std::stoi(now_.substr(0, 4)), m = std::stoi(now_.substr(5, 2)),
      d = std::stoi(now_.substr(8, 2));
  year_month_day today{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  year_month_day first{today.year() - years{plan_.years}, today.month(), today.day()};
  if (!first.ok()) first = year_month_day_last{first.year(), month_day_last{first.month()}};
  nowSec_ = std::stoi(now_.substr(11, 2)) * 3600 + std::stoi(now_.substr(14, 2)) * 60 +
            std::stoi(now_.substr(17, 2));

  std::vector<double> weight;
  for (sys_days sd = sys_days{first}; sd <= sys_days{today}; sd += days{1}) {
    year_month_day ymd{sd};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    days_.push_back(buf);
    int wd = static_cast<int>(weekday{sd}.c_encoding());
    weekdays_.push_back(wd);
    double w = wd == 6 ? 1.7 : wd == 0 ? 0.6 : wd == 5 ? 1.2 : 1.0;
    unsigned mo = static_cast<unsigned>(ymd.month());
    w *= mo == 12 ? 1.45 : mo == 1 ? 0.85 : 1.0;
    w *= 1.0 + 0.08 * static_cast<double>(days_.size()) / 365.0;
    weight.push_back(w);
  }
  // Today counts only the part of the opening hours already gone.
  double open = std::clamp((nowSec_ - 7 * 3600) / (14.0 * 3600), 0.0, 1.0);
  weight.back() *= open;
  double sum = 0;
  for (double w : weight) sum += w;
  double carry = 0;
  for (double w : weight) {
    double want = static_cast<double>(plan_.sales) * w / sum + carry;
    int64_t n = static_cast<int64_t>(std::floor(want));
    carry = want - static_cast<double>(n);
    salesPerDay_.push_back(n);
  }
}

void Gen::openShift(int s, int sec) {
  Shift& sh = shifts_[s];
  const Person& c = cashiers_[sh.cashier];
  std::string when = at(sec);
  audit(at(std::max(0, sec - 40)), &c, "auth.login", c.id, "user", nullptr);
  insShift_->i(sh.id).i(c.id).t(when).i(sh.openingFloat).run();
  audit(when, &c, "shift.open", sh.id, "shift", {{"opening_float", sh.openingFloat}});
  sh.isOpen = true;
}

void Gen::sale(int s, int sec) {
  Shift& sh = shifts_[s];
  const Person& seller = cashiers_[sh.cashier];
  std::string when = at(sec);

  struct Line {
    int product;
    int pack;  // -1: a piece
    int64_t qty, price, size, unitCost;
    std::string name;
  };
  std::vector<Line> lines;
  static const double kLineCounts[] = {0.17, 0.19, 0.2, 0.16, 0.12, 0.09, 0.07};
  double r = u();
  int nLines = 1;
  for (double p : kLineCounts) {
    if (r < p) break;
    r -= p;
    ++nLines;
  }
  for (int j = 0; j < nLines; ++j) {
    int p = pickProduct();
    const Prod& pr = products_[p];
    int pk =
        !pr.packs.empty() && chance(0.25) ? static_cast<int>(between(0, pr.packs.size() - 1)) : -1;
    bool dup = false;
    for (const Line& l : lines) dup = dup || (l.product == p && l.pack == pk);
    if (dup) continue;
    Line l{p, pk, 1, pr.sell, 1, 0, pr.name};
    double q = u();
    if (pk >= 0) {
      const Pack& k = pr.packs[pk];
      l.price = k.sell;
      l.size = k.qty;
      l.name = pr.name + " (" + k.name + ")";
      l.qty = q < 0.85 ? 1 : 2;
    } else {
      l.qty = q < 0.7 ? 1 : q < 0.9 ? 2 : between(3, 5);
    }
    l.unitCost = pr.cost * l.size;
    lines.push_back(std::move(l));
  }

  int64_t subtotal = 0, costTotal = 0;
  std::map<int, int64_t> wanted;
  for (const Line& l : lines) {
    subtotal += l.qty * l.price;
    costTotal += l.qty * l.unitCost;
    wanted[l.product] += l.qty * l.size;
  }
  json shortItems = json::array();
  for (const Line& l : lines) {
    auto it = wanted.find(l.product);
    if (it == wanted.end()) continue;
    const Prod& pr = products_[l.product];
    if (pr.stock < it->second)
      shortItems.push_back(
          {{"product_id", pr.id}, {"name", pr.name}, {"stock", pr.stock}, {"wanted", it->second}});
    wanted.erase(it);
  }

  int64_t discount = 0;
  if (chance(0.04)) discount = subtotal * 5 / 100 / 10 * 10;
  int64_t total = subtotal - discount;
  int64_t momo = 0, card = 0, credit = 0;
  int customer = -1;
  std::string momoRef;
  double pay = u();
  if (pay < 0.02) {
    customer = static_cast<int>(between(0, customers_.size() - 1));
    Customer& c = customers_[customer];
    if (c.limit > 0 && c.balance + total > c.limit)
      customer = -1;  // over the limit: the customer pays cash instead
    else
      credit = total;
  } else if (pay < 0.20) {
    momo = total;
  } else if (pay < 0.27) {
    card = total;
  } else if (pay < 0.30) {
    momo = total / 2 / 100 * 100;
  }
  if (momo > 0 && chance(0.7)) momoRef = "MP" + std::to_string(between(1000000000LL, 9999999999LL));
  int64_t cash = total - momo - card - credit;
  int64_t given = 0;
  if (cash > 0) {
    double g = u();
    given = g < 0.4   ? cash
            : g < 0.7 ? roundUpTo(cash, 500)
                      : roundUpTo(cash, g < 0.9 ? 1000 : 5000);
  }
  int64_t printCount = chance(0.02) ? 0 : chance(0.003) ? 2 : 1;

  int64_t id = ++saleId_;
  const Customer* cust = customer >= 0 ? &customers_[customer] : nullptr;
  insSale_->i(id)
      .i(id)
      .t(uuid())
      .t(when)
      .i(seller.id)
      .i(sh.id)
      .idOrNull(cust ? cust->id : 0)
      .textOrNull(cust ? cust->name : "")
      .i(subtotal)
      .i(discount)
      .i(total)
      .i(costTotal)
      .i(cash)
      .i(momo)
      .i(card)
      .i(credit)
      .i(given)
      .i(given - cash)
      .textOrNull(momoRef)
      .i(printCount)
      .run();
  std::string note = "Receipt " + std::to_string(id);
  SaleRec rec{id, id, s, customer, total, cash, momo, card, credit, {}};
  for (const Line& l : lines) {
    const Prod& pr = products_[l.product];
    insLine_->i(++lineId_)
        .i(id)
        .i(pr.id)
        .t(l.name)
        .i(l.qty)
        .i(l.price)
        .i(l.unitCost)
        .i(l.qty * l.price)
        .idOrNull(l.pack >= 0 ? pr.packs[l.pack].id : 0)
        .i(l.size)
        .run();
    move(l.product, -l.qty * l.size, "sale", pr.cost, "sale", id, seller.id, note, when);
    rec.lines.push_back({l.product, l.qty, l.size, l.unitCost});
  }
  if (cust) customers_[customer].balance += credit;
  if (discount > 0)
    audit(when, &seller, "sale.discount", id, "sale",
          {{"receipt_no", id}, {"discount", discount}, {"subtotal", subtotal}});
  if (!shortItems.empty())
    audit(when, &seller, "sale.oversold", id, "sale", {{"receipt_no", id}, {"items", shortItems}});
  if (printCount == 2)
    audit(at(std::min(sec + 30, 86399)), &seller, "sale.reprint", id, "sale",
          {{"receipt_no", id}, {"copy", 1}});

  sh.salesCount++;
  sh.salesTotal += total;
  sh.cash += cash;
  sh.momo += momo;
  sh.card += card;
  sh.credit += credit;

  // About one sale in a hundred is cancelled a little later, while the
  // shift is still open, so the refund is booked to the sale's own shift.
  if (chance(0.01)) {
    int when2 = sec + static_cast<int>(between(30, 1200));
    int limit = sh.closes ? sh.closeSec - 20 : (lastDay_ ? nowSec_ : 86399);
    if (when2 > limit) when2 = sec + 10;
    if (when2 <= limit) {
      toVoid_.emplace(id, std::move(rec));
      push(when2, kVoid, s, id);
    }
  }
}

void Gen::voidSale(int64_t saleId, int sec) {
  auto it = toVoid_.find(saleId);
  if (it == toVoid_.end()) return;
  SaleRec rec = std::move(it->second);
  toVoid_.erase(it);
  Shift& sh = shifts_[rec.shift];
  const Person& admin = admins_[sec % 2];
  std::string when = at(sec);
  std::string reason = oneOf(kVoidReasons);
  voidSale_->t(when).i(admin.id).t(reason).i(sh.id).i(rec.id).run();
  std::string note = "Receipt " + std::to_string(rec.receipt) + " cancelled";
  for (const LineRec& l : rec.lines)
    move(l.product, l.qty * l.size, "void", l.unitCost / l.size, "sale", rec.id, admin.id, note,
         when);
  if (rec.customer >= 0 && rec.credit > 0) customers_[rec.customer].balance -= rec.credit;
  audit(when, &admin, "sale.void", rec.id, "sale",
        {{"receipt_no", rec.receipt}, {"total", rec.total}, {"reason", reason}});
  sh.salesCount--;
  sh.salesTotal -= rec.total;
  sh.momo -= rec.momo;
  sh.card -= rec.card;
  sh.credit -= rec.credit;
  sh.voidCount++;
  sh.refunds += rec.cash;
}

void Gen::payout(int s, int sec) {
  Shift& sh = shifts_[s];
  if (!sh.isOpen) return;
  const Person& c = cashiers_[sh.cashier];
  static const char* kWhat[][2] = {{"Transport", "Taxi for goods"},
                                   {"Food", "Lunch for staff"},
                                   {"Supplies", "Polythene bags"},
                                   {"Repairs", "Fixed the door lock"},
                                   {"Other", ""}};
  const auto& w = kWhat[between(0, 4)];
  int64_t amount = between(4, 100) * 50;
  std::string when = at(sec);
  int64_t id = ++expenseId_;
  insExpense_->i(id)
      .t(day_)
      .t(w[0])
      .textOrNull(w[1])
      .i(amount)
      .t("drawer")
      .i(sh.id)
      .i(c.id)
      .t(when)
      .run();
  audit(when, &c, "expense.create", id, "expense",
        {{"amount", amount},
         {"category", w[0]},
         {"method", "drawer"},
         {"description", *w[1] ? json(w[1]) : json(nullptr)}});
  sh.payouts += amount;
}

void Gen::cartEvent(int s, int sec) {
  const Shift& sh = shifts_[s];
  if (!sh.isOpen) return;
  const Person& c = cashiers_[sh.cashier];
  const Prod& p = products_[pickProduct()];
  double r = u();
  if (r < 0.2) {
    audit(at(sec), &c, "cart.clear_cart", 0, "",
          {{"items", json::array({{{"name", p.name}, {"qty", 2}, {"price", p.sell}}})},
           {"total", 2 * p.sell}});
  } else if (r < 0.6) {
    audit(at(sec), &c, "cart.reduce_qty", 0, "",
          {{"name", p.name}, {"from", 3}, {"to", 2}, {"price", p.sell}});
  } else {
    audit(at(sec), &c, "cart.remove_item", 0, "",
          {{"name", p.name}, {"qty", 1}, {"price", p.sell}, {"amount", p.sell}});
  }
}

void Gen::payment(int ci, int sec) {
  Customer& c = customers_[ci];
  if (c.balance <= 0) return;
  int64_t amount =
      chance(0.5) ? c.balance : std::clamp<int64_t>(c.balance / 2 / 100 * 100, 1, c.balance);
  double r = u();
  std::string method = r < 0.65 ? "cash" : r < 0.95 ? "momo" : "card";
  // The receiver: a cashier at an open till, else the owner.
  int till = -1;
  for (size_t s = 0; s < shifts_.size(); ++s)
    if (shifts_[s].isOpen) till = static_cast<int>(s);
  const Person& by = till >= 0 ? cashiers_[shifts_[till].cashier] : admins_[0];
  int64_t shift = method == "cash" && till >= 0 ? shifts_[till].id : 0;
  std::string when = at(sec);
  insPayment_->i(c.id).t(when).i(amount).t(method).idOrNull(shift).i(by.id).null().run();
  c.balance -= amount;
  audit(when, &by, "customer.payment", c.id, "customer",
        {{"name", c.name}, {"amount", amount}, {"method", method}, {"balance_after", c.balance}});
  if (shift) shifts_[till].collections += amount;
}

void Gen::closeShift(int s, int sec) {
  Shift& sh = shifts_[s];
  const Person& c = cashiers_[sh.cashier];
  int64_t expected = sh.openingFloat + sh.cash + sh.collections - sh.refunds - sh.payouts;
  double r = u();
  int64_t variance = r < 0.85 ? 0 : r < 0.95 ? -between(1, 40) * 50 : between(1, 20) * 50;
  int64_t counted = std::max<int64_t>(0, expected + variance);
  variance = counted - expected;
  std::string note = variance < 0   ? (chance(0.5) ? "Counted twice, still short" : "")
                     : variance > 0 ? "Customer left change"
                                    : "";
  std::string when = at(sec);
  closeShift_->t(when)
      .i(c.id)
      .i(counted)
      .i(expected)
      .i(variance)
      .i(sh.cash)
      .i(sh.momo)
      .i(sh.card)
      .i(sh.credit)
      .i(sh.refunds)
      .i(sh.payouts)
      .i(sh.collections)
      .i(sh.salesCount)
      .textOrNull(note)
      .i(sh.id)
      .run();
  audit(when, &c, "shift.close", sh.id, "shift",
        {{"counted", counted}, {"expected", expected}, {"variance", variance}});
  sh.isOpen = false;
}

// The morning delivery: every product at or below a few days' worth of
// stock is filled up, one delivery per supplier; costs move a little and
// the cost price follows by the weighted average.
void Gen::delivery(int sec) {
  const Person& owner = admins_[0];
  std::string when = at(sec);
  size_t nSuppliers = std::size(kSuppliers);
  std::vector<std::vector<int>> bySupplier(nSuppliers);
  for (int p : popular_) {
    const Prod& pr = products_[p];
    if (pr.stock <= pr.low) bySupplier[pr.category % nSuppliers].push_back(p);
  }
  for (size_t sup = 0; sup < nSuppliers; ++sup) {
    if (bySupplier[sup].empty()) continue;
    std::sort(bySupplier[sup].begin(), bySupplier[sup].end());
    int64_t id = ++deliveryId_;
    std::string invoice = "INV-" + std::to_string(between(10000, 99999));
    insDelivery_->i(id).t(when).t(kSuppliers[sup]).t(invoice).i(owner.id).run();
    int64_t total = 0;
    std::string note = std::string("Delivery from ") + kSuppliers[sup];
    for (int p : bySupplier[sup]) {
      Prod& pr = products_[p];
      int64_t qty = roundUpTo(std::max<int64_t>(6, pr.full - pr.stock), 6);
      int64_t unitCost = std::max<int64_t>(1, pr.cost * between(97, 106) / 100);
      int64_t before = pr.stock;
      int64_t newCost = before > 0 ? (before + qty + 2 * (before * pr.cost + qty * unitCost)) /
                                         (2 * (before + qty))
                                   : unitCost;
      int64_t newSell = pr.sell;
      if (newCost * 112 / 100 > pr.sell) newSell = roundUpTo(newCost * 130 / 100, 10);
      total += qty * unitCost;
      insDeliveryItem_->i(id).i(pr.id).i(qty).i(unitCost).run();
      move(p, qty, "delivery", unitCost, "delivery", id, owner.id, note, when);
      if (newCost != pr.cost || newSell != pr.sell) {
        insPriceChange_->i(pr.id)
            .t(when)
            .i(owner.id)
            .i(pr.sell)
            .i(newSell)
            .i(pr.cost)
            .i(newCost)
            .t("Delivery #" + std::to_string(id))
            .run();
        pr.cost = newCost;
        pr.sell = newSell;
      }
    }
    setDeliveryTotal_->i(total).i(id).run();
    audit(when, &owner, "stock.delivery", id, "delivery",
          {{"supplier", kSuppliers[sup]},
           {"invoice_no", invoice},
           {"items", bySupplier[sup].size()},
           {"total_cost", total}});
  }
}

void Gen::adjust(int sec) {
  const Person& owner = admins_[0];
  std::string when = at(sec);
  static const double kReasonWeights[] = {0.3, 0.25, 0.15, 0.1, 0.05, 0.1, 0.05};
  int n = static_cast<int>(between(1, 3));
  for (int j = 0; j < n; ++j) {
    int p = pickProduct();
    Prod& pr = products_[p];
    double r = u();
    size_t k = 0;
    while (k + 1 < std::size(kReasons) && r >= kReasonWeights[k]) r -= kReasonWeights[k++];
    const Reason& why = kReasons[k];
    int sign = why.sign != 0 ? why.sign : (chance(0.5) ? 1 : -1);
    if (sign < 0 && pr.stock <= 0) continue;
    int64_t qty = sign < 0 ? -between(1, std::min<int64_t>(6, pr.stock)) : between(1, 4);
    std::string sent = chance(0.4) ? "Seen on the shelf check" : "";
    std::string note = sent.empty() ? why.label : std::string(why.label) + ": " + sent;
    move(p, qty, "adjust", pr.cost, why.key, 0, owner.id, note, when);
    audit(when, &owner, "stock.adjust", pr.id, "product",
          {{"name", pr.name},
           {"qty", qty},
           {"reason", why.label},
           {"note", sent},
           {"value", qty * pr.cost}});
  }
}

// A stock count of one category before opening: entered, then completed
// with a "count" movement for every difference.
void Gen::count(int sec) {
  const Person& owner = admins_[0];
  int64_t category = 1 + nextCountCategory_++ % static_cast<int>(std::size(kCategories));
  int64_t id = ++countId_;
  std::string started = at(sec), counted = at(sec + 1200), finished = at(sec + 3000);
  insCount_->i(id).t(started).i(owner.id).t(finished).i(owner.id).t("Stock count").run();
  int64_t items = 0, nCounted = 0, changed = 0, overQty = 0, overCost = 0, shortQty = 0,
          shortCost = 0, shortRetail = 0;
  std::vector<std::pair<int, int64_t>> diffs;
  for (int p = 0; p < static_cast<int>(products_.size()); ++p) {
    const Prod& pr = products_[p];
    if (!pr.active || pr.category != category) continue;
    ++items;
    int64_t c = pr.stock;
    if (chance(0.12)) c = std::max<int64_t>(0, pr.stock + between(-3, 2));
    if (c < 0) c = 0;
    insCountItem_->i(id)
        .i(pr.id)
        .i(pr.stock)
        .i(c)
        .t(counted)
        .i(owner.id)
        .i(pr.cost)
        .i(pr.sell)
        .run();
    ++nCounted;
    int64_t diff = c - pr.stock;
    if (diff == 0) continue;
    ++changed;
    if (diff > 0) {
      overQty += diff;
      overCost += diff * pr.cost;
    } else {
      shortQty += -diff;
      shortCost += -diff * pr.cost;
      shortRetail += -diff * pr.sell;
    }
    diffs.push_back({p, diff});
  }
  audit(started, &owner, "stockcount.start", id, "stock_count",
        {{"title", "Stock count"}, {"items", items}});
  std::string note = "Stock count #" + std::to_string(id);
  for (auto [p, diff] : diffs)
    move(p, diff, "count", products_[p].cost, "stock_count", id, owner.id, note, finished);
  audit(finished, &owner, "stockcount.complete", id, "stock_count",
        {{"counted", nCounted},
         {"changed", changed},
         {"over_qty", overQty},
         {"over_cost", overCost},
         {"short_qty", shortQty},
         {"short_cost", shortCost},
         {"short_retail", shortRetail}});
}

void Gen::adminExpense(int kind, int sec) {
  struct What {
    const char* category;
    const char* description;
    const char* method;
    int64_t lo, hi;
  };
  static const What kWhat[] = {{"Rent", "Shop rent", "other", 150000, 150000},
                               {"Phone & data", "Airtime and data bundle", "momo", 3000, 8000},
                               {"Electricity (ECG)", "Prepaid units", "momo", 30000, 60000},
                               {"Water", "", "momo", 5000, 12000},
                               {"Wages", "Staff wages", "momo", 480000, 520000},
                               {"Taxes & levies", "Assembly levy", "other", 20000, 20000}};
  const What& w = kWhat[kind];
  const Person& owner = admins_[0];
  std::string when = at(sec);
  int64_t amount = w.lo == w.hi ? w.lo : between(w.lo / 100, w.hi / 100) * 100;
  int64_t id = ++expenseId_;
  insExpense_->i(id)
      .t(day_)
      .t(w.category)
      .textOrNull(w.description)
      .i(amount)
      .t(w.method)
      .null()
      .i(owner.id)
      .t(when)
      .run();
  audit(when, &owner, "expense.create", id, "expense",
        {{"amount", amount},
         {"category", w.category},
         {"method", w.method},
         {"description", *w.description ? json(w.description) : json(nullptr)}});
  // Now and then one is entered twice and the copy deleted.
  if (chance(0.03)) {
    std::string later = at(sec + 600);
    delExpense_->t(later).i(owner.id).i(id).run();
    audit(later, &owner, "expense.delete", id, "expense",
          {{"amount", amount},
           {"category", w.category},
           {"description", *w.description ? json(w.description) : json(nullptr)}});
  }
}

void Gen::runDay(size_t k) {
  day_ = days_[k];
  lastDay_ = k + 1 == days_.size();
  int wd = weekdays_[k];
  int dom = std::stoi(day_.substr(8, 2)), mon = std::stoi(day_.substr(5, 2));
  bool busy = wd == 6 || mon == 12;
  int tills = busy ? 2 : 1;
  shifts_.clear();

  // Two periods a day, one or two tills each.
  const int periods[2][2] = {{7 * 3600, 14 * 3600}, {14 * 3600, 21 * 3600}};
  std::vector<std::pair<int, int>> windows;  // when each shift sells
  for (int p = 0; p < 2; ++p) {
    for (int t = 0; t < tills; ++t) {
      Shift sh;
      sh.cashier = static_cast<int>((k * 3 + p * 2 + t) % cashiers_.size());
      sh.openSec = periods[p][0] - static_cast<int>(between(120, 600));
      sh.closeSec = periods[p][1] + static_cast<int>(between(120, 720));
      if (lastDay_ && sh.openSec > nowSec_) continue;
      sh.closes = !lastDay_ || sh.closeSec <= nowSec_;
      sh.openingFloat = 20000;
      sh.id = ++shiftId_;
      int from = periods[p][0] + 60, to = periods[p][1] - 60;
      if (lastDay_) to = std::min(to, nowSec_);
      windows.push_back({from, std::max(from, to)});
      shifts_.push_back(sh);
    }
  }
  // The day's sales, spread over the shifts by their selling time.
  double span = 0;
  for (auto [from, to] : windows) span += to - from;
  int64_t left = salesPerDay_[k];
  for (size_t s = 0; s < shifts_.size(); ++s) {
    auto [from, to] = windows[s];
    int64_t n = s + 1 == shifts_.size()
                    ? left
                    : static_cast<int64_t>(
                          std::llround(static_cast<double>(salesPerDay_[k]) * (to - from) / span));
    n = std::min(n, left);
    left -= n;
    push(shifts_[s].openSec, kOpenShift, static_cast<int>(s));
    for (int64_t j = 0; j < n && to > from; ++j)
      push(static_cast<int>(between(from, to)), kSale, static_cast<int>(s));
    if (chance(0.35)) push(static_cast<int>(between(from, to)), kPayout, static_cast<int>(s));
    for (int64_t j = between(0, 5); j > 0; --j)
      push(static_cast<int>(between(from, to)), kCart, static_cast<int>(s));
    if (shifts_[s].closes) push(shifts_[s].closeSec, kCloseShift, static_cast<int>(s));
  }

  push(8 * 3600 + 1800, kOwnerLogin);
  if (wd != 0) push(10 * 3600, kDelivery);
  if (chance(0.45)) push(17 * 3600, kAdjust);
  if (dom == 3 && (mon - 1) % 3 == 0) push(6 * 3600, kCount);
  if (dom == 1) push(9 * 3600 + 1800, kAdminExpense, 0);
  if (dom == 5) push(9 * 3600 + 1800, kAdminExpense, 1);
  if (dom == 10) push(9 * 3600 + 1800, kAdminExpense, 2);
  if (dom == 12) push(9 * 3600 + 1800, kAdminExpense, 3);
  if (dom == 28) push(9 * 3600 + 1800, kAdminExpense, 4);
  if (dom == 15 && mon % 3 == 0) push(9 * 3600 + 1800, kAdminExpense, 5);
  for (size_t c = 0; c < customers_.size(); ++c)
    if (customers_[c].balance > 0 && chance(0.04))
      push(static_cast<int>(between(7 * 3600 + 1800, 20 * 3600 + 1800)), kPayment,
           static_cast<int>(c));

  while (!queue_.empty()) {
    Event e = queue_.top();
    queue_.pop();
    switch (e.kind) {
      case kOpenShift:
        openShift(e.a, e.sec);
        break;
      case kSale:
        sale(e.a, e.sec);
        break;
      case kVoid:
        voidSale(e.b, e.sec);
        break;
      case kPayout:
        payout(e.a, e.sec);
        break;
      case kCart:
        cartEvent(e.a, e.sec);
        break;
      case kPayment:
        payment(e.a, e.sec);
        break;
      case kCloseShift:
        closeShift(e.a, e.sec);
        break;
      case kDelivery:
        delivery(e.sec);
        break;
      case kAdjust:
        adjust(e.sec);
        break;
      case kCount:
        count(e.sec);
        break;
      case kAdminExpense:
        adminExpense(e.a, e.sec);
        break;
      case kOwnerLogin:
        audit(at(e.sec), &admins_[0], "auth.login", admins_[0].id, "user", nullptr);
        break;
    }
  }
}

// Products and customers end where their movements and ledgers left them.
void Gen::finish() {
  Stmt product(db_,
               "UPDATE products SET stock = ?, cost_price = ?, sell_price = ?, updated_at = ? "
               "WHERE id = ?");
  for (const Prod& p : products_)
    product.i(p.stock).i(p.cost).i(p.sell).t(p.updatedAt).i(p.id).run();
  Stmt customer(db_, "UPDATE customers SET balance = ? WHERE id = ?");
  for (const Customer& c : customers_) customer.i(c.balance).i(c.id).run();
}

void Gen::run() {
  planDays();
  prepare();
  setUp();
  for (size_t k = 0; k < days_.size(); ++k) runDay(k);
  finish();
}

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string planText(const ShopPlan& plan) {
  return "products=" + std::to_string(plan.products) + " sales=" + std::to_string(plan.sales) +
         " years=" + std::to_string(plan.years) + " seed=" + std::to_string(plan.seed);
}

}  // namespace

ShopFile fiveYearShop(const std::string& dataDir, const ShopPlan& plan, bool fresh) {
  ShopFile out;
  out.dataDir = dataDir;
  out.dbPath = (fs::path(dataDir) / "zemora.db").string();
  fs::path marker = fs::path(dataDir) / "plan.txt";
  std::string want = planText(plan);
  if (!fresh && fs::exists(out.dbPath) && fs::exists(marker)) {
    std::string had = readText(marker);
    if (had.rfind(want + "\n", 0) == 0) {
      out.reused = true;
      out.madeAt = had.substr(want.size() + 1, 19);
      return out;
    }
  }

  auto t0 = std::chrono::steady_clock::now();
  fs::create_directories(dataDir);
  for (const char* name : {"zemora.db", "zemora.db-wal", "zemora.db-shm", "plan.txt"})
    fs::remove(fs::path(dataDir) / name);
  std::string part = (fs::path(dataDir) / "zemora.db.part").string();
  fs::remove(part);
  fs::remove(part + "-wal");
  fs::remove(part + "-shm");

  // The schema exactly as the program makes it, with its default settings.
  {
    auto pool = openDB(part);
    ensureSettings(*pool);
    setSettings(*pool, {{"setup_done", "1"},
                        {"shop_name", "Adom Provisions"},
                        {"shop_address", "Adum, Kumasi"},
                        {"sales_can_discount", "1"}});
    pool->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    pool->close();
  }

  out.madeAt = nowStr();
  sqlite3* db = nullptr;
  check(db, sqlite3_open(part.c_str(), &db), "open " + part);
  try {
    // One writer, no journal, a big cache: the file is renamed into place
    // only when complete, so a crash leaves nothing half made.
    execSQL(db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
            "PRAGMA cache_size=-400000; PRAGMA temp_store=MEMORY;");
    execSQL(db, "BEGIN");
    Gen gen(db, plan, out.madeAt);
    gen.run();
    execSQL(db, "COMMIT");
    execSQL(db, "PRAGMA journal_mode=WAL");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  fs::rename(part, out.dbPath);
  std::ofstream(marker) << want << "\n" << out.madeAt << "\n";
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

}  // namespace zemora::bench
