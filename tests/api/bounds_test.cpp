// Bounds on what a request may bring in: amounts, quantities, receipt
// numbers and free texts. Nothing accepted may stop the shop trading later.
#include <gtest/gtest.h>

#include "store/clock.h"
#include "support/server.h"
#include "util/money.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

// `n` times the two-byte letter "ɛ": n characters, 2n bytes.
std::string letters(size_t n) {
  std::string out;
  // Each pass adds one letter as its two UTF-8 bytes, C9 9B. letters(121) is therefore 121
  // characters in 242 bytes, which tells a limit on characters apart from a limit on bytes.
  for (size_t i = 0; i < n; ++i) out += "\xC9\x9B";
  return out;
}

// gtest builds a new fixture for each test, so each starts with its own server and no test sees
// another's rows. The order of the members matters: the clients are initialised from `server` and
// are handed the addresses of the two users, so all of those must be declared first. Destruction
// runs the other way, and the clients go before the server they talk to.
class Bounds : public ::testing::Test {
 protected:
  TestServer server;
  User adminUser, cashierUser;
  Client admin = test::signedIn(server, "ama", "admin", &adminUser);
  Client cashier = test::signedIn(server, "kofi", "sales", &cashierUser);

  // Direct access to the running server's database. The tests use it to store rows without passing
  // the API's own checks, and to see what was really stored rather than what an answer says.
  Pool& db() { return server.db(); }

  // Inserts the row by SQL, not through POST /api/products, so the stock can be any figure a test
  // needs. The cost price is 0 and no category is set. Returns the new product's id.
  int64_t addProduct(const std::string& name, int64_t sell, int64_t stock) {
    return db().insert(
        "INSERT INTO products(name, sell_price, cost_price, stock, created_at, updated_at) "
        "VALUES(?,?,0,?,?,?)",
        {name, sell, stock, nowStr(), nowStr()});
  }

  // Lets a table of cases name its method as text. Only "PUT" is told apart; any other method goes
  // out as a POST, so a case for GET or DELETE needs a branch of its own here.
  Resp send(Client& c, const std::string& method, const std::string& path, const json& body) {
    if (method == "PUT") return c.put(path, body);
    return c.post(path, body);
  }
};

// The largest 64-bit figure: adding even 1 to it overflows, so a route has to refuse it before
// doing sums with it.
const json kHuge = INT64_MAX;
// The lowest 64-bit figure has no positive counterpart in 64 bits, so a check that first flips the
// sign would itself overflow.
const json kLowest = INT64_MIN;
// The smallest amount that must be refused. It pins the exact edge, where the huge figures would
// also be caught by a much looser limit.
const json kJustOver = kMaxAmount + 1;

// Runs a table of requests, each with a figure out of range, and expects status 400 with the exact
// message. The rows inserted first give the routes with an id in their path something real to act
// on, so a refusal is about the figure and not about a missing record.
TEST_F(Bounds, OversizedFiguresAreRefusedWhereTheyEnter) {
  int64_t milo = addProduct("Milo", 500, 10);
  int64_t customer = db().insert(
      "INSERT INTO customers(name, balance, created_at) VALUES('Abena', 5000, ?)", {nowStr()});
  // No closing time is given, and the close case below aims at this shift. It is the only one that
  // may exist when the cases are done.
  int64_t shift =
      db().insert("INSERT INTO shifts(user_id, opened_at) VALUES(?,?)", {adminUser.id, nowStr()});
  std::string p = "/api/products/" + std::to_string(milo);
  const char* amount = "That amount is too large.";
  const char* qty = "That quantity is too large.";
  // A bill whose total agrees with the price, 1 x 500 = 500, so that the field a case adds is what
  // gets it refused.
  json sale = {{"items", {{{"product_id", milo}, {"qty", 1}}}}, {"expected_total", 500}};
  // The body is taken by value: each case changes its own copy and `sale` stays as it was for the
  // next one. A key already present is replaced, as the case with its own "items" relies on.
  auto with = [](json body, const char* key, const json& v) {
    body[key] = v;
    return body;
  };

  // The figures fail in different ways. "9223372036854775807" still fits in 64 bits, so only a
  // range check stops it; "99999999999999999999" does not fit, so reading it must fail cleanly;
  // "1000000001" is one past the largest first receipt number, which the next test shows is
  // accepted. Settings arrive as text, the other figures as JSON numbers. The sale with two lines
  // for the same product, 100000 and 1, expects the message about quantities, not the one about
  // amounts.
  struct Case {
    const char* method;
    std::string path;
    json body;
    const char* error;
  } cases[] = {
      {"POST",
       "/api/setup",
       {{"full_name", "Ama"},
        {"username", "owner"},
        {"password", "1234"},
        {"shop", {{"shop_name", "Ama Store"}, {"receipt_start_no", "9223372036854775807"}}}},
       "The first receipt number is too large."},
      {"PUT",
       "/api/settings",
       {{"receipt_start_no", "9223372036854775807"}},
       "The first receipt number is too large."},
      {"PUT",
       "/api/settings",
       {{"receipt_start_no", "1000000001"}},
       "The first receipt number is too large."},
      {"PUT",
       "/api/settings",
       {{"print_copies", "99999999999999999999"}},
       "That number is too large."},
      {"PUT", "/api/settings", {{"backup_keep", "-1000000001"}}, "That number is too large."},
      {"POST", "/api/shifts", {{"opening_float", int64_t{9223372036854775000}}}, amount},
      {"POST", "/api/shifts", {{"opening_float", kJustOver}}, amount},
      {"POST",
       "/api/shifts/" + std::to_string(shift) + "/close",
       {{"counted_cash", kHuge}},
       amount},
      {"POST",
       "/api/expenses",
       {{"amount", int64_t{5000000000000000000}}, {"category", "Rent"}},
       amount},
      {"POST", "/api/products", {{"name", "Omo"}, {"sell_price", kJustOver}}, amount},
      {"POST", "/api/products", {{"name", "Omo"}, {"cost_price", kHuge}}, amount},
      {"POST", "/api/products", {{"name", "Omo"}, {"stock", kLowest}}, qty},
      {"POST", "/api/products", {{"name", "Omo"}, {"stock", kMaxCount + 1}}, qty},
      {"POST", "/api/products", {{"name", "Omo"}, {"reorder_level", kMaxCount + 1}}, qty},
      {"POST",
       "/api/products",
       {{"name", "Omo"}, {"packs", {{{"name", "Box"}, {"qty", 10}, {"sell_price", kHuge}}}}},
       amount},
      {"PUT", p, {{"name", "Milo"}, {"sell_price", kHuge}}, amount},
      {"POST", p + "/price", {{"sell_price", kJustOver}}, amount},
      {"POST", p + "/price", {{"sell_price", 1}, {"cost_price", kHuge}}, amount},
      {"POST", p + "/split", {{"per_pack", 10}, {"piece_price", kHuge}}, amount},
      {"POST",
       p + "/split",
       {{"per_pack", 10}, {"piece_price", 60}, {"half_price", kHuge}},
       amount},
      {"POST", "/api/sales", with(sale, "cash_given", kHuge), amount},
      {"POST", "/api/sales", with(sale, "momo", kJustOver), amount},
      {"POST", "/api/sales", with(sale, "card", kHuge), amount},
      {"POST", "/api/sales", with(sale, "credit", kHuge), amount},
      {"POST", "/api/sales", with(sale, "discount", kLowest), amount},
      {"POST", "/api/sales",
       with(sale, "items",
            {{{"product_id", milo}, {"qty", 100000}}, {{"product_id", milo}, {"qty", 1}}}),
       "Each quantity must be a whole number of 1 or more."},
      {"POST", "/api/customers", {{"name", "Esi"}, {"credit_limit", kHuge}}, amount},
      {"PUT",
       "/api/customers/" + std::to_string(customer),
       {{"name", "Abena"}, {"credit_limit", kJustOver}},
       amount},
      {"POST",
       "/api/customers/" + std::to_string(customer) + "/payments",
       {{"amount", kHuge}},
       amount},
  };
  // All cases run against the same server, one after another, so a request wrongly accepted leaves
  // its row behind for the counts below to find.
  for (const auto& c : cases) {
    Client& who = c.path == "/api/setup" ? cashier : admin;
    Resp r = send(who, c.method, c.path, c.body);
    EXPECT_EQ(r.status, 400) << c.method << " " << c.path << " " << c.body << ": " << r.text;
    EXPECT_EQ(r.error(), c.error) << c.method << " " << c.path << " " << c.body;
  }
  // Nothing of it was stored.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM products"), 1);
  // The counts of 1 here and for products and customers are the rows this test inserted itself;
  // tables it did not touch must be empty.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM shifts"), 1);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM expenses"), 0);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM sales"), 0);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM customers"), 1);
  // Setup and settings were both sent a new first receipt number, and it still reads 1. With
  // setup_done at 0 as well, this shows that a refused setup did not store part of its data.
  EXPECT_EQ(*db().queryText("SELECT value FROM settings WHERE key = 'receipt_start_no'"), "1");
  EXPECT_EQ(*db().queryText("SELECT value FROM settings WHERE key = 'setup_done'"), "0");
}

// Everything at its largest accepted value, together, still lets the till
// sell, give the next receipt number and cash up; the refused values would
// have locked the shop for good.
TEST_F(Bounds, TheLargestAcceptedFiguresStillLetTheShopTrade) {
  // Refused: each of these, once stored, made every later sale or close fail.
  EXPECT_EQ(cashier.post("/api/shifts", {{"opening_float", int64_t{9223372036854775000}}}).status,
            400);
  // The opening float above is only 807 below the 64-bit maximum, so taking 1000 more in cash
  // would overflow the drawer's sum. A first receipt number at the maximum leaves no number for
  // the bill after it.
  EXPECT_EQ(admin.put("/api/settings", {{"receipt_start_no", "9223372036854775807"}}).status, 400);

  // Accepted: the largest figures there are.
  Resp open = cashier.post("/api/shifts", {{"opening_float", kMaxAmount}});
  ASSERT_EQ(open.status, 200) << open.text;
  // The id comes from the answer, since this shift was opened through the API; it is needed again
  // to close the shift and to read it back.
  int64_t shift = open.body["id"];
  // In each round an oversized payout is refused and one of exactly kMaxAmount is taken. Both
  // payouts come before any sale, so the cash expected in the drawer falls to kMaxAmount - 2 x
  // kMaxAmount, below zero, and the second must be accepted all the same.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(
        cashier
            .post("/api/expenses", {{"amount", int64_t{5000000000000000000}}, {"category", "Rent"}})
            .status,
        400);
    Resp payout = cashier.post("/api/expenses", {{"amount", kMaxAmount}, {"category", "Rent"}});
    EXPECT_EQ(payout.status, 200) << payout.text;
  }
  ASSERT_EQ(admin.put("/api/settings", {{"receipt_start_no", "1000000000"}}).status, 200);
  // A stock movement, too, is worth at most the largest amount: the largest
  // stock owed at the largest price, but at a smaller cost.
  Resp product = admin.post("/api/products", {{"name", "Gold bar"},
                                              {"sell_price", kMaxAmount},
                                              {"cost_price", kMaxAmount / kMaxCount},
                                              {"stock", -kMaxCount},
                                              {"reorder_level", kMaxCount}});
  // The division in the cost price keeps cost times stock within kMaxAmount, even with kMaxCount
  // pieces owed. The id is needed for the sales, so the test stops here if the product was
  // refused.
  ASSERT_EQ(product.status, 200) << product.text;
  int64_t gold = product.body["id"];
  Resp customer = admin.post("/api/customers", {{"name", "Abena"}, {"credit_limit", kMaxAmount}});
  ASSERT_EQ(customer.status, 200) << customer.text;

  // Each sale is one piece at kMaxAmount, paid exactly in cash, so there is no change to give. Two
  // are made because the second needs the receipt number after the largest allowed first one.
  for (int i = 0; i < 2; ++i) {
    Resp sale = cashier.post("/api/sales", {{"items", {{{"product_id", gold}, {"qty", 1}}}},
                                            {"cash_given", kMaxAmount},
                                            {"expected_total", kMaxAmount}});
    ASSERT_EQ(sale.status, 200) << sale.text;
    // The numbers are 1000000000 and then 1000000001. The limit holds for the first number typed
    // into the settings, not for the count that goes on from it.
    EXPECT_EQ(sale.body["receipt"]["receipt_no"], kMaxCount + i);
  }
  // Selling takes the stock from -1000000000 to -1000000002, past the lowest figure that may be
  // entered. The bound is on what a request brings in; a sale must not fail because of it.
  EXPECT_EQ(db().queryInt("SELECT stock FROM products WHERE id = ?", {gold}), -kMaxCount - 2);

  EXPECT_EQ(cashier.get("/api/shifts/current").status, 200);
  Resp close = cashier.post("/api/shifts/" + std::to_string(shift) + "/close",
                            {{"counted_cash", kMaxAmount}});
  ASSERT_EQ(close.status, 200) << close.text;
  // Opening float, plus two cash sales, less two payouts, written out in that order. It comes to
  // kMaxAmount, the same as the cash counted.
  EXPECT_EQ(close.body["expected_cash"], kMaxAmount + 2 * kMaxAmount - 2 * kMaxAmount);
  // The shift and the list of shifts must still be readable after closing, when their totals are
  // worked out from these largest figures.
  EXPECT_EQ(admin.get("/api/shifts/" + std::to_string(shift)).status, 200);
  EXPECT_EQ(admin.get("/api/shifts").status, 200);
}

// Sends each text one character past its limit and expects a refusal that names the field and its
// maximum, then sends some texts of exactly the limit and expects them to be taken. The records
// inserted first serve the routes that need an id.
TEST_F(Bounds, FreeTextsHaveAMaximumCountedInCharacters) {
  int64_t milo = addProduct("Milo", 500, 10);
  int64_t customer = db().insert(
      "INSERT INTO customers(name, balance, created_at) VALUES('Abena', 5000, ?)", {nowStr()});
  int64_t category = db().insert("INSERT INTO categories(name) VALUES('Drinks')");
  int64_t shift =
      db().insert("INSERT INTO shifts(user_id, opened_at) VALUES(?,?)", {adminUser.id, nowStr()});
  // A bill with no items and a total of 0, there only so that the void route has a sale to be
  // asked about. It is also the one sale counted at the end.
  int64_t sold = db().insert(
      "INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, cost_total, "
      "paid_cash, amount_given) VALUES(1, ?, ?, 0, 0, 0, 0, 0)",
      {nowStr(), adminUser.id});
  std::string p = "/api/products/" + std::to_string(milo);
  // Complete and paid in full, 500 for 500, so a text added by `with` is the only thing wrong with
  // it.
  json sale = {{"items", {{{"product_id", milo}, {"qty", 1}}}},
               {"expected_total", 500},
               {"cash_given", 500}};
  auto with = [](json body, const char* key, const json& v) {
    body[key] = v;
    return body;
  };
  // Builds the whole expected message: tooLong("unit", 20) gives "The unit is too long (at most 20
  // characters)." The limit is part of the text, so changing a limit in the server means changing
  // it here too.
  auto tooLong = [](const char* what, int max) {
    return "The " + std::string(what) + " is too long (at most " + std::to_string(max) +
           " characters).";
  };

  // Each length is the limit plus one, such as letters(121) against 120. Username and barcode use
  // plain ASCII letters and digits, where characters and bytes are the same number. `error` is a
  // std::string because tooLong makes it at run time; a pointer into its result would dangle.
  struct Case {
    const char* method;
    std::string path;
    json body;
    std::string error;
  } cases[] = {
      {"POST",
       "/api/setup",
       {{"full_name", letters(121)},
        {"username", "owner"},
        {"password", "1234"},
        {"shop", {{"shop_name", "Ama Store"}}}},
       tooLong("name", 120)},
      {"POST",
       "/api/setup",
       {{"full_name", "Ama"},
        {"username", "owner"},
        {"password", "1234"},
        {"shop", {{"shop_name", "Ama Store"}, {"receipt_footer", letters(1001)}}}},
       tooLong("receipt footer", 1000)},
      {"PUT", "/api/settings", {{"shop_address", letters(1001)}}, tooLong("shop address", 1000)},
      {"POST",
       "/api/users",
       {{"username", "esi"}, {"full_name", letters(121)}, {"role", "sales"}, {"password", "12"}},
       tooLong("name", 120)},
      {"POST",
       "/api/users",
       {{"username", std::string(41, 'e')}, {"full_name", "Esi"}, {"role", "sales"}},
       tooLong("username", 40)},
      {"PUT",
       "/api/users/" + std::to_string(cashierUser.id),
       {{"full_name", letters(121)}, {"role", "sales"}},
       tooLong("name", 120)},
      {"POST", "/api/customers", {{"name", letters(121)}}, tooLong("name", 120)},
      {"POST",
       "/api/customers",
       {{"name", "Esi"}, {"phone", letters(41)}},
       tooLong("phone number", 40)},
      {"PUT",
       "/api/customers/" + std::to_string(customer),
       {{"name", "Abena"}, {"note", letters(1001)}},
       tooLong("note", 1000)},
      {"POST",
       "/api/customers/" + std::to_string(customer) + "/payments",
       {{"amount", 100}, {"note", letters(1001)}},
       tooLong("note", 1000)},
      {"POST",
       "/api/expenses",
       {{"amount", 100}, {"category", letters(121)}},
       tooLong("category", 120)},
      {"POST",
       "/api/expenses",
       {{"amount", 100}, {"category", "Rent"}, {"description", letters(1001)}},
       tooLong("description", 1000)},
      {"POST", "/api/categories", {{"name", letters(121)}}, tooLong("category name", 120)},
      {"PUT",
       "/api/categories/" + std::to_string(category),
       {{"name", letters(121)}},
       tooLong("category name", 120)},
      {"POST",
       "/api/products",
       {{"name", "Omo"}, {"barcode", std::string(101, '7')}},
       tooLong("barcode", 100)},
      {"POST", "/api/products", {{"name", "Omo"}, {"unit", letters(21)}}, tooLong("unit", 20)},
      {"POST",
       "/api/products",
       {{"name", "Omo"}, {"category_name", letters(121)}},
       tooLong("category name", 120)},
      {"POST",
       "/api/products",
       {{"name", "Omo"},
        {"packs", {{{"name", "Box"}, {"qty", 10}, {"barcode", std::string(101, '7')}}}}},
       tooLong("barcode", 100)},
      {"PUT",
       p,
       {{"name", "Milo"}, {"sell_price", 600}, {"reason", letters(1001)}},
       tooLong("reason", 1000)},
      {"POST",
       p + "/price",
       {{"sell_price", 600}, {"reason", letters(1001)}},
       tooLong("reason", 1000)},
      {"POST", "/api/sales", with(sale, "client_ref", letters(101)),
       tooLong("bill reference", 100)},
      {"POST", "/api/sales", with(sale, "momo_ref", letters(101)), tooLong("MoMo reference", 100)},
      {"POST", "/api/sales", with(sale, "customer_name", letters(121)),
       tooLong("customer name", 120)},
      {"POST", "/api/sales", with(sale, "note", letters(1001)), tooLong("note", 1000)},
      {"POST",
       "/api/sales/" + std::to_string(sold) + "/void",
       {{"reason", letters(1001)}},
       tooLong("reason", 1000)},
      {"POST", "/api/held", {{"label", letters(121)}, {"payload", "{}"}}, tooLong("label", 120)},
      {"POST",
       "/api/shifts/" + std::to_string(shift) + "/close",
       {{"counted_cash", 0}, {"note", letters(1001)}},
       tooLong("note", 1000)},
  };
  for (const auto& c : cases) {
    Client& who = c.path == "/api/setup" ? cashier : admin;
    Resp r = send(who, c.method, c.path, c.body);
    // Only the first 200 bytes of the answer are printed, so a failure stays readable if the long
    // text comes back in it.
    EXPECT_EQ(r.status, 400) << c.method << " " << c.path << ": " << r.text.substr(0, 200);
    EXPECT_EQ(r.error(), c.error) << c.method << " " << c.path;
  }
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM products"), 1);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM sales"), 1);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM held_sales"), 0);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM expenses"), 0);
  // The payment's amount of 100 was fine by itself; its long note must keep the whole payment out,
  // not just the note.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM customer_payments"), 0);

  // At the limit, counted in characters though longer in bytes, a text is taken.
  Resp name = admin.post("/api/customers",
                         {{"name", letters(120)}, {"phone", letters(40)}, {"note", letters(1000)}});
  EXPECT_EQ(name.status, 200) << name.text.substr(0, 200);
  // 1000 characters in 2000 bytes, so a limit counted in bytes would refuse it.
  Resp footer = admin.put("/api/settings", {{"receipt_footer", letters(1000)}});
  EXPECT_EQ(footer.status, 200) << footer.text.substr(0, 200);
}

// Sends ids that no category has, both when adding a product and when changing one, and expects a
// plain 400 rather than a database error.
TEST_F(Bounds, AnUnknownCategoryIsRefusedPlainly) {
  int64_t milo = addProduct("Milo", 500, 10);
  int64_t drinks = db().insert("INSERT INTO categories(name) VALUES('Drinks')");
  const std::string missing = "Category not found. Choose another or type a new name.";
  // The first id is the one right after the newest category, the last is the largest that 64 bits
  // hold; neither a near miss nor an extreme may get another answer.
  for (int64_t id : {drinks + 1, int64_t{999999999}, INT64_MAX}) {
    Resp made = admin.post("/api/products", {{"name", "Omo"}, {"category_id", id}});
    EXPECT_EQ(made.status, 400) << made.text;
    EXPECT_EQ(made.error(), missing);
    Resp changed = admin.put("/api/products/" + std::to_string(milo),
                             {{"name", "Milo"}, {"sell_price", 500}, {"category_id", id}});
    EXPECT_EQ(changed.status, 400) << changed.text;
    EXPECT_EQ(changed.error(), missing);
  }
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM products"), 1);
  // A known category still works, and an id below 0 still means none.
  Resp known = admin.post("/api/products", {{"name", "Omo"}, {"category_id", drinks}});
  ASSERT_EQ(known.status, 200) << known.text;
  // Milo was inserted without a category, so finding NULL afterwards shows that -1 was taken as
  // "none" and not stored as an id.
  Resp none = admin.put("/api/products/" + std::to_string(milo),
                        {{"name", "Milo"}, {"sell_price", 500}, {"category_id", -1}});
  EXPECT_EQ(none.status, 200) << none.text;
  EXPECT_TRUE(db().queryMap("SELECT category_id FROM products WHERE id = ?", {milo})["category_id"]
                  .is_null());
}

// A split turns the stock into pieces by multiplying it by `per_pack`, and that product must stay
// within kMaxCount. The test takes the first stock that goes over and the last that fits.
TEST_F(Bounds, SplittingRefusesAStockTooLargeToCountInPieces) {
  // 100000001 sacks of 10 would be 1000000010 bags, ten more than the limit of 1000000000, though
  // the stock in sacks is itself well within it.
  int64_t sacks = addProduct("Rice sack", 50000, kMaxCount / 10 + 1);
  Resp r = admin.post("/api/products/" + std::to_string(sacks) + "/split",
                      {{"per_pack", 10}, {"piece_name", "bag"}, {"piece_price", 5000}});
  EXPECT_EQ(r.status, 400) << r.text;
  // The message uses the piece name from the request, "bag", in the plural.
  EXPECT_EQ(r.error(), "The stock in bags would be too large.");
  // A refused split leaves the stock counted in sacks, as it was.
  EXPECT_EQ(db().queryInt("SELECT stock FROM products WHERE id = ?", {sacks}), kMaxCount / 10 + 1);

  // 100000000 crates of 10 make exactly 1000000000 bottles, so the limit itself is still accepted.
  int64_t crates = addProduct("Crate", 1000, kMaxCount / 10);
  r = admin.post("/api/products/" + std::to_string(crates) + "/split",
                 {{"per_pack", 10}, {"piece_name", "bottle"}, {"piece_price", 100}});
  EXPECT_EQ(r.status, 200) << r.text;
  // The same product row now holds the stock in pieces.
  EXPECT_EQ(db().queryInt("SELECT stock FROM products WHERE id = ?", {crates}), kMaxCount);
}

}  // namespace
}  // namespace zemora
