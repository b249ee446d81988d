// The generator's preparation: statements, the cast, the calendar, and
// the end state of products and customers.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>

#include "shop_gen.h"
#include "shop_names.h"
#include "store/clock.h"
#include "support/server.h"

namespace zemora::bench {

using namespace names;

// Builds a shop's starting state and its closing state in the database, with the daily trading run
// in between. The calendar comes first, because the opening timestamps and the expected demand per
// product are worked out from the list of days. The statements are prepared once and kept as
// members, so the many inserts reuse them. During the run, stock, prices and customer balances
// live in the in-memory product and customer lists. Their rows start at zero stock and zero
// balance and receive the final figures in one pass at the end.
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
  // No id is listed here, unlike sales and sale_items, whose ids the caller supplies. The
  // balance_after column takes the stock as it stands once the movement is applied.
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
  // The row stays in the table and is only marked with who deleted it and when, so its id remains
  // taken.
  delExpense_ = std::make_unique<Stmt>(
      db_, "UPDATE expenses SET deleted_at = ?, deleted_by = ? WHERE id = ?");
  insPayment_ = std::make_unique<Stmt>(
      db_,
      "INSERT INTO customer_payments(customer_id, at, amount, method, shift_id, user_id, note) "
      "VALUES(?,?,?,?,?,?,?)");
  // The total starts as a literal 0 and the note as NULL, so only five values are bound.
  // setDeliveryTotal_ can fill in the total once the items are known.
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
  // Both branches must bind exactly two values, user id and username, or every later value would
  // land in the wrong column.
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
  // p is a position in products_, not a product id. Stock changes before the row is bound, so
  // balance_after includes this movement: stock 12 with qty -5 writes -5 and 7. The products table
  // is not touched here; finish() writes the last balance.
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
  // Ids 1 and 2 belong to the admins, so cashiers get 3 to 10. The login is the first word in
  // lower case, so "Ama Owusu" becomes "ama".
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
  // Pack ids run on across all products rather than restarting for each one.
  int64_t packId = 0;
  products_.resize(plan_.products);
  for (int i = 0; i < plan_.products; ++i) {
    Prod& p = products_[i];
    p.id = i + 1;
    p.name = std::string(oneOf(kBrands)) + " " + oneOf(kItems) + " " + oneOf(kSizes);
    if (chance(0.3)) p.name += " #" + std::to_string(i);
    p.unit = oneOf(kUnits);
    // Category ids start at 1, which leaves 0 free to mean no category.
    p.category = chance(0.05) ? 0 : between(1, nCategories);
    p.cost = between(2, 400) * 50;
    // The markup is 15 to 40 percent in whole-number arithmetic, rounded up to a multiple of 10. A
    // cost of 1250 at 115 gives 1437, then 1440.
    p.sell = roundUpTo(p.cost * between(115, 140) / 100, 10);
    // Repeated entries act as weights: 5 and 10 are each listed twice among the seven.
    p.reorder = std::vector<int64_t>{0, 3, 5, 5, 10, 10, 20}[between(0, 6)];
    p.active = !chance(0.02);
    // Only active products at every third position get packs. A carton holds four packs, and the
    // bigger the unit, the bigger the discount: at a sell price of 1440 and q of 12, the pack
    // costs 16416 rounded up to 16420, and the carton of 48 costs 62208 rounded up to 62210.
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
  // This assumes an average of 3.3 lines per sale: 100000 sales over 1000 days make 330 lines a
  // day.
  double linesPerDay = 3.3 * static_cast<double>(plan_.sales) / static_cast<double>(days_.size());
  int n = static_cast<int>(popular_.size());
  for (int r = 0; r < n; ++r) {
    Prod& p = products_[popular_[r]];
    // This is the chance that n * u^kSkew falls in slot r for a uniform u between 0 and 1. The
    // shares telescope to 1 over all ranks. With a skew of 2 and 100 products, the first gets 0.1
    // and the second about 0.041.
    double share =
        std::pow((r + 1.0) / n, 1 / kSkew) - std::pow(static_cast<double>(r) / n, 1 / kSkew);
    double piecesPerLine = 1.5;
    if (!p.packs.empty()) {
      double packPieces = 0;
      for (const Pack& k : p.packs) packPieces += 1.2 * static_cast<double>(k.qty);
      // Three quarters of the lines are taken as loose pieces and one quarter as packs, averaged
      // over the pack sizes. Packs of 12 and 48 give 0.75 * 1.5 + 0.25 * 36, about 10.1 pieces per
      // line.
      piecesPerLine = 0.75 * 1.5 + 0.25 * packPieces / static_cast<double>(p.packs.size());
    }
    p.perDay = 1.3 * share * linesPerDay * piecesPerLine;
    // This has to follow the perDay assignment and come before the loop below, which reads p.full
    // as the opening stock.
    p.setMarks();
  }

  const Person& owner = admins_[0];
  for (Prod& p : products_) {
    if (p.active) p.stock = 0;
    int64_t opening = p.active ? p.full : 0;
    // The id makes each barcode unique, so product 7 gets 601000000007. Pack codes start with 70
    // instead, which keeps the two ranges apart.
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
    // The product row above was inserted with stock 0, so the opening quantity enters as a
    // movement and the history adds up from zero. Ids follow position, hence id - 1 as the index.
    // A product with no opening stock gets no movement.
    if (opening != 0)
      move(static_cast<int>(p.id - 1), opening, "opening", p.cost, nullptr, 0, owner.id,
           "Opening stock", t0);
  }

  Stmt customer(db_,
                "INSERT INTO customers(id, name, phone, balance, credit_limit, active, created_at) "
                "VALUES(?,?,?,0,?,1,?)");
  std::string t1 = at(8 * 3600);
  // One customer per 60 products, but at least 10: 3000 products give 50 customers, 300 give 10.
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
  // The fixed offsets need now_ to be laid out as YYYY-MM-DD HH:MM:SS, with zero padding.
  int y = std::stoi(now_.substr(0, 4)), m = std::stoi(now_.substr(5, 2)),
      d = std::stoi(now_.substr(8, 2));
  year_month_day today{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  year_month_day first{today.year() - years{plan_.years}, today.month(), today.day()};
  // Going back from 29 February can land in a year without that day. The last day of the month is
  // used then, so 2024-02-29 less one year starts at 2023-02-28.
  if (!first.ok()) first = year_month_day_last{first.year(), month_day_last{first.month()}};
  nowSec_ = std::stoi(now_.substr(11, 2)) * 3600 + std::stoi(now_.substr(14, 2)) * 60 +
            std::stoi(now_.substr(17, 2));

  std::vector<double> weight;
  // Both ends are included, so one year back from 2023-05-10 gives 366 days. days_, weekdays_ and
  // salesPerDay_ share the same index.
  for (sys_days sd = sys_days{first}; sd <= sys_days{today}; sd += days{1}) {
    year_month_day ymd{sd};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    days_.push_back(buf);
    int wd = static_cast<int>(weekday{sd}.c_encoding());
    weekdays_.push_back(wd);
    // c_encoding counts from Sunday as 0, so 6 is Saturday and 5 is Friday.
    double w = wd == 6 ? 1.7 : wd == 0 ? 0.6 : wd == 5 ? 1.2 : 1.0;
    unsigned mo = static_cast<unsigned>(ymd.month());
    w *= mo == 12 ? 1.45 : mo == 1 ? 0.85 : 1.0;
    // Growth is linear, not compounded: the factor is 1.08 at day 365 and 1.16 at day 730.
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
    // The fraction lost by rounding down passes to the next day, so small daily shares still add
    // up to the planned total. Three days wanting 2.6 each get 2, 3 and 2, with 0.8 left over.
    double want = static_cast<double>(plan_.sales) * w / sum + carry;
    int64_t n = static_cast<int64_t>(std::floor(want));
    carry = want - static_cast<double>(n);
    salesPerDay_.push_back(n);
  }
}

// Products and customers end where their movements and ledgers left them.
void Gen::finish() {
  // Prices are written along with stock because the rows still hold those from setUp().
  Stmt product(db_,
               "UPDATE products SET stock = ?, cost_price = ?, sell_price = ?, updated_at = ? "
               "WHERE id = ?");
  for (const Prod& p : products_)
    product.i(p.stock).i(p.cost).i(p.sell).t(p.updatedAt).i(p.id).run();
  Stmt customer(db_, "UPDATE customers SET balance = ? WHERE id = ?");
  for (const Customer& c : customers_) customer.i(c.balance).i(c.id).run();
}

// setUp() writes through the audit and movement statements, so prepare() must come before it.
// finish() has to follow the last day, or the stored stock and balances would miss later changes.
void Gen::run() {
  planDays();
  prepare();
  setUp();
  for (size_t k = 0; k < days_.size(); ++k) runDay(k);
  finish();
}

}  // namespace zemora::bench
