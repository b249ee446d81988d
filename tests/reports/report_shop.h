// A shop for the report tests: the real server with an admin and two
// cashiers, and helpers that write sales, voids, shifts, payments,
// expenses, deliveries, adjustments and counts straight into the database at
// given times, by the same rules the program writes them (a movement for
// every change of stock, cash-up snapshots as the cash-up computes them,
// balances that follow the ledger). Write them in time order.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "store/clock.h"
#include "support/server.h"
#include "till/shift_figures.h"

namespace zemora::test {

// Writes a shop's past into the server's database at chosen times, so that tests can ask the HTTP
// API for reports with known answers. Every change of stock goes through move, which keeps
// products.stock and the movement log in step; sales, voids, deliveries, adjustments and counts
// build on it. Sales, cash payments and drawer expenses join whichever shift is open when the
// helper is called, and closeShift stores totals from the rows present at that moment. Calls made
// out of time order would therefore land in the wrong shift or miss its cash-up. Tests then read
// through get and may compare chosen members with expectMembers.
struct Sold {
  int64_t product = 0;
  int64_t qty = 0;
  int64_t pack = 0;  // 0: by the piece
};

// The four parts must add up to the sale's total after discount. The given amount only affects the
// change: cash 6000 with 10000 given stores change of 4000.
struct Paid {
  int64_t cash = 0, momo = 0, card = 0, credit = 0;
  int64_t given = -1;  // cash handed over; -1: exactly the cash part
};

class ReportShop : public ::testing::Test {
 protected:
  ReportShop()
      : admin(signedIn(server, "ama", "admin", &adminUser)),
        kofi(signedIn(server, "kofi", "sales", &kofiUser)) {
    db().exec("UPDATE users SET full_name = 'Ama Mensah' WHERE id = ?", {adminUser.id});
    db().exec("UPDATE users SET full_name = 'Kofi Boateng' WHERE id = ?", {kofiUser.id});
  }
  // The clock's shift lives outside the fixture, so without this the next test in the process
  // would start at a moved time.
  ~ReportShop() override { resetClock(); }

  Pool& db() { return server.db(); }

  // Moves the program's clock so that it reads `when` now.
  void setNow(const std::string& when) {
    // The offset is measured from the unshifted clock, so a second call does not build on the
    // first.
    resetClock();
    auto target = parseLocalTime(when);
    ASSERT_TRUE(target) << when;
    // The cast drops any fraction of a second, so the clock can land just under a second away from
    // the target, and it runs on from there.
    shiftClock(std::chrono::duration_cast<std::chrono::seconds>(*target - clockNow()));
  }

  void audit(const std::string& at, const User& by, const std::string& action, int64_t entityId,
             const std::string& entity, const json& details = nullptr) {
    // An empty entity, an id of 0 and null details are stored as SQL NULL; other details are
    // stored as JSON text.
    db().exec(
        "INSERT INTO audit_log(at, user_id, username, action, entity, entity_id, details) "
        "VALUES(?,?,?,?,?,?,?)",
        {at, by.id, by.username, action, entity.empty() ? json(nullptr) : json(entity),
         entityId > 0 ? json(entityId) : json(nullptr),
         details.is_null() ? json(nullptr) : json(details.dump())});
  }

  // The stock change and its movement, as moveStock writes them.
  void move(int64_t product, int64_t qty, const std::string& kind, int64_t unitCost,
            const std::string& at, const std::string& refType = "", int64_t refId = 0,
            int64_t userId = 0, const std::string& note = "") {
    int64_t balance = 0;
    // RETURNING hands back the stock after this very update, so balance_after agrees with the
    // product row. The quantity is signed: 40 in stock and a qty of -2 store a balance of 38.
    db().each("UPDATE products SET stock = stock + ?, updated_at = ? WHERE id = ? RETURNING stock",
              {qty, at, product}, [&](const Row& r) { balance = r.integer(0); });
    db().exec(
        "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after, unit_cost, "
        "ref_type, ref_id, user_id, note) VALUES(?,?,?,?,?,?,?,?,?,?)",
        {product, at, kind, qty, balance, unitCost, nullStr(refType),
         refId > 0 ? json(refId) : json(nullptr), userId > 0 ? json(userId) : json(nullptr),
         nullStr(note)});
  }

  int64_t category(const std::string& name) {
    return db().insert("INSERT INTO categories(name) VALUES(?)", {name});
  }

  int64_t product(const std::string& name, int64_t sell, int64_t cost, const std::string& unit,
                  int64_t reorder, int64_t categoryId, int64_t opening, const std::string& at,
                  bool active = true) {
    int64_t id = db().insert(
        "INSERT INTO products(name, category_id, unit, sell_price, cost_price, stock, "
        "reorder_level, active, created_at, updated_at) VALUES(?,?,?,?,?,0,?,?,?,?)",
        {name, categoryId > 0 ? json(categoryId) : json(nullptr), unit, sell, cost, reorder,
         active ? 1 : 0, at, at});
    // The row above starts with stock 0 and the opening quantity arrives as a movement, so the
    // movements of a product add up to its stock. An opening of 0 leaves no movement.
    if (opening != 0) move(id, opening, "opening", cost, at, "", 0, adminUser.id, "Opening stock");
    return id;
  }

  int64_t pack(int64_t productId, const std::string& name, int64_t qty, int64_t sell,
               bool active = true) {
    // Packs are stamped from the program's clock, while products take their time from the caller.
    return db().insert(
        "INSERT INTO product_packs(product_id, name, qty, sell_price, active, created_at, "
        "updated_at) VALUES(?,?,?,?,?,?,?)",
        {productId, name, qty, sell, active ? 1 : 0, nowStr(), nowStr()});
  }

  int64_t customer(const std::string& name, int64_t limit = 0) {
    // The balance is left to the credit sales, voids and payments that follow. The limit is only
    // stored; sale does not check it.
    return db().insert(
        "INSERT INTO customers(name, credit_limit, created_at) VALUES(?,?,'2026-01-01 08:00:00')",
        {name, limit});
  }

  // The user's open shift: the newest of theirs still open; 0 for none.
  int64_t openShiftOf(int64_t userId) {
    // Newest means the highest id, that is the shift inserted last, whatever its opening time
    // says.
    return db().queryInt(
        "SELECT id FROM shifts WHERE user_id = ? AND status = 'open' ORDER BY id DESC LIMIT 1",
        {userId});
  }

  int64_t openShift(const User& u, const std::string& at, int64_t openingFloat) {
    int64_t id = db().insert("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?,?,?)",
                             {u.id, at, openingFloat});
    audit(at, u, "shift.open", id, "shift", {{"opening_float", openingFloat}});
    return id;
  }

  // The cash-up: the figures as they are now, the count and its variance.
  void closeShift(int64_t id, const User& by, const std::string& at, int64_t counted,
                  const std::string& note = "") {
    // Computed while the shift is still open, from the rows written so far. With a float of 10000,
    // cash sales of 2500 and 2000 and a drawer expense of 1500, 13000 is expected; a count of
    // 12500 gives a variance of -500, so negative means short.
    ShiftFigures f = shiftSummary(db(), id);
    int64_t variance = counted - f.expected_cash;
    db().exec(
        "UPDATE shifts SET status = 'closed', closed_at = ?, closed_by = ?, counted_cash = ?, "
        "expected_cash = ?, variance = ?, cash_sales = ?, momo_sales = ?, card_sales = ?, "
        "credit_sales = ?, refunds = ?, payouts = ?, collections = ?, sales_count = ?, "
        "close_note = ? WHERE id = ?",
        {at, by.id, counted, f.expected_cash, variance, f.cash_sales, f.momo_sales, f.card_sales,
         f.credit_sales, f.refunds, f.payouts, f.collections, f.sales_count, nullStr(note), id});
    audit(at, by, "shift.close", id, "shift",
          {{"counted", counted}, {"expected", f.expected_cash}, {"variance", variance}});
  }

  // A sale priced from the catalogue as it is now, with its lines, stock
  // movements, credit and discount entry.
  int64_t sale(const std::string& at, const User& seller, std::vector<Sold> lines, const Paid& paid,
               int64_t discount = 0, int64_t customerId = 0) {
    struct Line {
      int64_t product, qty, price, unitCost, size, pieceCost, pack;
      std::string name;
    };
    std::vector<Line> priced;
    int64_t subtotal = 0, cost = 0;
    for (const Sold& s : lines) {
      // Name, price and cost are copied into the sale, so changing the product later leaves this
      // sale's figures alone.
      json p = db().queryMap("SELECT name, sell_price, cost_price FROM products WHERE id = ?",
                             {s.product});
      // These are the values for a sale by the piece: size 1 and the product's own price. A pack
      // replaces the price and the size below, while pieceCost stays the cost of one piece.
      Line l{s.product, s.qty,           p["sell_price"], p["cost_price"],
             1,         p["cost_price"], s.pack,          p["name"]};
      if (s.pack) {
        json k =
            db().queryMap("SELECT name, qty, sell_price FROM product_packs WHERE id = ?", {s.pack});
        l.price = k["sell_price"];
        l.size = k["qty"];
        l.name += " (" + k["name"].get<std::string>() + ")";
      }
      // Costs follow the pack size but prices do not: a Box of 12 at 1100 with pieces costing 80
      // has a unit cost of 960. Two boxes add 2200 to the subtotal and 1920 to the cost.
      l.unitCost = l.pieceCost * l.size;
      subtotal += l.qty * l.price;
      cost += l.qty * l.unitCost;
      priced.push_back(l);
    }
    int64_t total = subtotal - discount;
    // A mismatch fails the test but does not stop the helper, so the sale is still written.
    EXPECT_EQ(paid.cash + paid.momo + paid.card + paid.credit, total) << "sale at " << at;
    int64_t given = paid.given < 0 ? paid.cash : paid.given;
    // Receipt numbers follow the order of the calls, starting at 1 in an empty table.
    int64_t receipt = db().queryInt("SELECT COALESCE(max(receipt_no), 0) + 1 FROM sales");
    // The seller's shift at the time of the call; a seller with none open gets a sale with a NULL
    // shift.
    int64_t shift = openShiftOf(seller.id);
    json name = customerId
                    ? db().queryMap("SELECT name FROM customers WHERE id = ?", {customerId})["name"]
                    : json(nullptr);
    int64_t id = db().insert(
        "INSERT INTO sales(receipt_no, client_ref, created_at, user_id, shift_id, customer_id, "
        "customer_name, subtotal, discount, total, cost_total, paid_cash, paid_momo, paid_card, "
        "paid_credit, amount_given, change_given) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {receipt, "ref-" + std::to_string(receipt), at, seller.id,
         shift ? json(shift) : json(nullptr), customerId ? json(customerId) : json(nullptr), name,
         subtotal, discount, total, cost, paid.cash, paid.momo, paid.card, paid.credit, given,
         given - paid.cash});
    for (const Line& l : priced) {
      db().exec(
          "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, "
          "line_total, pack_id, pack_qty) VALUES(?,?,?,?,?,?,?,?,?)",
          {id, l.product, l.name, l.qty, l.price, l.unitCost, l.qty * l.price,
           l.pack ? json(l.pack) : json(nullptr), l.size});
      // Stock moves in pieces at the cost of one piece, while the sale line keeps packs: two boxes
      // of 12 are a line of qty 2 and a movement of -24.
      move(l.product, -l.qty * l.size, "sale", l.pieceCost, at, "sale", id, seller.id,
           "Receipt " + std::to_string(receipt));
    }
    // Only the part on credit becomes debt. Such a sale needs a customer id, since with 0 the
    // update matches nobody.
    if (paid.credit > 0)
      db().exec("UPDATE customers SET balance = balance + ? WHERE id = ?",
                {paid.credit, customerId});
    if (discount > 0)
      audit(at, seller, "sale.discount", id, "sale",
            {{"receipt_no", receipt}, {"discount", discount}, {"subtotal", subtotal}});
    return id;
  }

  // The refund goes to the sale's shift when still open, else the admin's
  // open shift, else the newest open shift of anyone, else none.
  void voidSale(int64_t saleId, const User& by, const std::string& at, const std::string& reason) {
    json s = db().queryMap(
        "SELECT receipt_no, total, paid_credit, customer_id, shift_id FROM sales WHERE id = ?",
        {saleId});
    int64_t shift = 0;
    // A closed shift keeps its stored cash-up, so a refund after closing is booked to a shift that
    // is still open.
    if (!s["shift_id"].is_null() &&
        db().queryInt("SELECT status = 'open' FROM shifts WHERE id = ?", {s["shift_id"]}))
      shift = s["shift_id"];
    if (!shift) shift = openShiftOf(by.id);
    if (!shift)
      shift = db().queryInt("SELECT id FROM shifts WHERE status = 'open' ORDER BY id DESC LIMIT 1");
    db().exec(
        "UPDATE sales SET status = 'voided', voided_at = ?, voided_by = ?, void_reason = ?, "
        "void_shift_id = ? WHERE id = ?",
        {at, by.id, reason, shift ? json(shift) : json(nullptr), saleId});
    std::string note = "Receipt " + std::to_string(s["receipt_no"].get<int64_t>()) + " cancelled";
    db().each("SELECT product_id, qty, unit_cost, pack_qty FROM sale_items WHERE sale_id = ?",
              {saleId}, [&](const Row& r) {
                // Turns the line back into pieces: 2 boxes of 12 at a unit cost of 960 become 24
                // pieces at 80. The division is exact because sale stored the piece cost times the
                // size, and pack_qty is 1 for lines sold by the piece.
                pending.push_back(
                    {r.integer(0), r.integer(1) * r.integer(3), r.integer(2) / r.integer(3)});
              });
    // The moves wait until the select above has finished, so that no stock is written while its
    // rows are still being read. Void a sale once only, as each call adds its pieces back.
    for (const auto& p : pending) move(p[0], p[1], "void", p[2], at, "sale", saleId, by.id, note);
    pending.clear();
    // Only the credit part is taken off what the customer owes; the paid parts never entered the
    // balance.
    if (s["paid_credit"].get<int64_t>() > 0 && !s["customer_id"].is_null())
      db().exec("UPDATE customers SET balance = balance - ? WHERE id = ?",
                {s["paid_credit"], s["customer_id"]});
    audit(at, by, "sale.void", saleId, "sale",
          {{"receipt_no", s["receipt_no"]}, {"total", s["total"]}, {"reason", reason}});
  }

  void payment(int64_t customerId, const User& by, const std::string& at, int64_t amount,
               const std::string& method) {
    // Only cash reaches a drawer, so payments by other methods carry no shift and do not count
    // towards its expected cash.
    int64_t shift = method == "cash" ? openShiftOf(by.id) : 0;
    db().exec(
        "INSERT INTO customer_payments(customer_id, at, amount, method, shift_id, user_id) "
        "VALUES(?,?,?,?,?,?)",
        {customerId, at, amount, method, shift ? json(shift) : json(nullptr), by.id});
    db().exec("UPDATE customers SET balance = balance - ? WHERE id = ?", {amount, customerId});
    audit(at, by, "customer.payment", customerId, "customer", {{"amount", amount}});
  }

  int64_t expense(const std::string& spentOn, const std::string& category, int64_t amount,
                  const std::string& method, const User& by, const std::string& at) {
    // Only money from the drawer belongs to a shift. The day spent is separate from the time of
    // entry, so an expense can be entered on 4 March for 20 March.
    int64_t shift = method == "drawer" ? openShiftOf(by.id) : 0;
    int64_t id = db().insert(
        "INSERT INTO expenses(spent_on, category, amount, method, shift_id, user_id, created_at) "
        "VALUES(?,?,?,?,?,?,?)",
        {spentOn, category, amount, method, shift ? json(shift) : json(nullptr), by.id, at});
    audit(at, by, "expense.create", id, "expense", {{"amount", amount}, {"category", category}});
    return id;
  }

  void deleteExpense(int64_t id, const User& by, const std::string& at) {
    // The row stays, with its amount and shift, and is only marked as deleted.
    db().exec("UPDATE expenses SET deleted_at = ?, deleted_by = ? WHERE id = ?", {at, by.id, id});
    audit(at, by, "expense.delete", id, "expense");
  }

  // A delivery of pieces at the given costs per piece.
  int64_t delivery(const std::string& at, const std::string& supplier,
                   std::vector<std::array<int64_t, 3>> lines) {  // product, qty, unit cost
    // The lines need the delivery's id, so the row goes in with a total of 0 and gets the sum
    // afterwards.
    int64_t id =
        db().insert("INSERT INTO deliveries(at, supplier, total_cost, user_id) VALUES(?,?,0,?)",
                    {at, supplier, adminUser.id});
    int64_t total = 0;
    for (auto [product, qty, unitCost] : lines) {
      db().exec(
          "INSERT INTO delivery_items(delivery_id, product_id, qty, unit_cost) VALUES(?,?,?,?)",
          {id, product, qty, unitCost});
      // Only the stock rises; the product's cost price stays as it was, even when the delivery's
      // unit cost differs.
      move(product, qty, "delivery", unitCost, at, "delivery", id, adminUser.id,
           "Delivery from " + supplier);
      total += qty * unitCost;
    }
    db().exec("UPDATE deliveries SET total_cost = ? WHERE id = ?", {total, id});
    audit(at, adminUser, "stock.delivery", id, "delivery", {{"total_cost", total}});
    return id;
  }

  // An admin's adjustment at the product's cost price.
  void adjust(const std::string& at, int64_t product, int64_t qty, const std::string& reason,
              const std::string& note) {
    int64_t cost = db().queryInt("SELECT cost_price FROM products WHERE id = ?", {product});
    // The reason is stored as the movement's ref_type, with no ref_id, and the longer text goes
    // into the note.
    move(product, qty, "adjust", cost, at, reason, 0, adminUser.id, note);
    audit(at, adminUser, "stock.adjust", product, "product", {{"qty", qty}, {"reason", reason}});
  }

  // A count started and completed at `at`: every product listed with what
  // was counted.
  int64_t count(const std::string& at, std::vector<std::pair<int64_t, int64_t>> counted) {
    int64_t id = db().insert(
        "INSERT INTO stock_counts(started_at, started_by, finished_at, finished_by, status, "
        "title) VALUES(?,?,?,?,'completed','Stock count')",
        {at, adminUser.id, at, adminUser.id});
    for (auto [product, n] : counted) {
      json p = db().queryMap("SELECT stock, cost_price, sell_price FROM products WHERE id = ?",
                             {product});
      // Expected is the stock at the time of the call, so the movements before the count must
      // already be written. Cost and price are kept with the line as they stand now.
      db().exec(
          "INSERT INTO stock_count_items(count_id, product_id, expected, counted, counted_at, "
          "counted_by, unit_cost, unit_price) VALUES(?,?,?,?,?,?,?,?)",
          {id, product, p["stock"], n, at, adminUser.id, p["cost_price"], p["sell_price"]});
      // Negative for a shortage: 13 expected and 12 counted give a movement of -1. A product that
      // matches keeps its count line but gets no movement.
      int64_t diff = n - p["stock"].get<int64_t>();
      if (diff != 0)
        move(product, diff, "count", p["cost_price"], at, "stock_count", id, adminUser.id,
             "Stock count #" + std::to_string(id));
    }
    return id;
  }

  // GET as the admin; the answer must be 200.
  json get(const std::string& path) {
    Resp r = admin.get(path);
    // EXPECT is used because ASSERT cannot return from a function with a result; on failure the
    // body still goes back to the caller.
    EXPECT_EQ(r.status, 200) << path << ": " << r.text;
    return r.body;
  }

  // Members are built in this order: the server and the users must exist before the clients, whose
  // sign-in uses the server and is handed pointers to the users.
  TestServer server;
  User adminUser, kofiUser;
  Client admin, kofi;

 private:
  // Product, pieces and cost per piece of the lines being voided; filled and emptied within one
  // voidSale.
  std::vector<std::array<int64_t, 3>> pending;
};

// Compares the members of `got` named by JSON pointers with what they
// should be, one failure per member.
struct Want {
  const char* pointer;
  json value;
};

inline void expectMembers(const json& got, const std::vector<Want>& wants,
                          const std::string& where = "") {
  for (const Want& w : wants) {
    json::json_pointer p(w.pointer);
    // Checked first because indexing a const json at a missing member is not allowed. A member
    // that is present but null passes this and is compared like any other value.
    if (!got.contains(p)) {
      ADD_FAILURE() << where << ": no " << w.pointer;
      continue;
    }
    EXPECT_EQ(got[p], w.value) << where << " " << w.pointer;
  }
}

}  // namespace zemora::test
