/*
 * Posts bills to /api/sales over the test server and checks both the answer and the rows the sale
 * leaves in the database. Expected outcomes follow one path: the request's shape, then shift,
 * items, stock, discount, displayed total, payment and customer, and only then the writes, which
 * stand or fall together. Amounts are whole numbers in hundredths, so 1700 reads as 17.00.
 * Settings and stock changed in a test stay changed for its later posts, so the order of steps
 * inside a test matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "sales_fixture.h"

namespace zemora::test {
namespace {

// The last two bytes are the UTF-8 form of the cent sign. A hex escape takes in every hex digit
// that follows it, so text is joined on with + rather than typed into this literal.
const std::string kCedi = "GH\xC2\xA2";

// Gives both users an open shift before each test, because a sale without one is refused while
// require_shift is on. Tests about a missing shift sign in a new user of their own.
class CreateSale : public SalesTest {
 protected:
  void SetUp() override {
    cashierShift = openShiftFor(db(), cashierUser.id);
    adminShift = openShiftFor(db(), adminUser.id);
  }
  int64_t cashierShift = 0, adminShift = 0;
};

// Order is proved by bodies with two faults. No items and a discount of -1 gets the items message,
// while a quantity of 0 and a discount of -1 gets the amounts message, so items come first, then
// amounts, then quantities.
TEST_F(CreateSale, RequestChecksBeforeTheDatabaseComeInOrder) {
  int64_t p = addProduct(db(), "Milo", 1000, 600, 50);
  struct Case {
    // A brace list of key and value pairs becomes a JSON object and a list of objects becomes an
    // array. An empty list has to be spelled json::array(), since bare braces would give null.
    json body;
    // Only the start of the message: for a malformed body, the details that follow the colon are
    // left open.
    std::string want;
  } cases[] = {
      {{{"items", "milo"}}, "Invalid request: "},
      {{{"items", {{{"product_id", "one"}}}}}, "Invalid request: "},
      {{{"items", {line(p, 1)}}, {"discount", 1.5}}, "Invalid request: "},
      {json::object(), "Add at least one item before completing the sale."},
      {{{"items", json::array()}, {"discount", -1}},
       "Add at least one item before completing the sale."},
      {{{"items", {line(p, 0)}}, {"discount", -1}}, "Amounts cannot be negative."},
      {{{"items", {line(p, 1)}}, {"cash_given", -1}}, "Amounts cannot be negative."},
      {{{"items", {line(p, 1)}}, {"momo", -1}}, "Amounts cannot be negative."},
      {{{"items", {line(p, 1)}}, {"card", -1}}, "Amounts cannot be negative."},
      {{{"items", {line(p, 1)}}, {"credit", -1}}, "Amounts cannot be negative."},
      {{{"items", {line(p, 1), line(p, 0)}}}, "Each quantity must be a whole number of 1 or more."},
      {{{"items", {line(p, -3)}}}, "Each quantity must be a whole number of 1 or more."},
      {{{"items", {line(p, 100001)}}}, "Each quantity must be a whole number of 1 or more."},
  };
  for (const auto& c : cases) {
    Resp r = cashier.post("/api/sales", c.body);
    EXPECT_EQ(r.status, 400) << c.body.dump();
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(r.error().rfind(c.want, 0), 0u) << c.body.dump() << " -> " << r.error();
  }
  // Sent as raw text because a json value cannot hold broken JSON.
  Resp bad = cashier.raw("POST", "/api/sales", "{not json", {{"X-Zemora", "1"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error().rfind("Invalid request: ", 0), 0u);
  EXPECT_EQ(count("sales"), 0);
}

// Each refusal is fixed in turn, so every check is seen to run before the
// ones after it; nothing is written until the sale goes through.
TEST_F(CreateSale, DatabaseChecksComeInOrderAndWriteNothing) {
  // Both settings start off so that the stock and discount refusals can be reached. Each is
  // switched on below once its refusal has been seen.
  setSetting(db(), "allow_negative_stock", "0");
  setSetting(db(), "sales_can_discount", "0");
  User late;
  Client c = signedIn(server, "yaw", "sales", &late);  // no shift yet
  // One strip in stock and a pack of two: a single pack is already one strip short.
  int64_t a = addProduct(db(), "Paracetamol", 1000, 600, 1, "strip");
  int64_t off = addProduct(db(), "Old soap", 500, 300, 10);
  db().exec("UPDATE products SET active = 0 WHERE id = ?", {off});
  int64_t pack = addPack(db(), a, "Pack", 2, 1800);
  int64_t offPack = addPack(db(), a, "Box", 10, 9000, false);
  // Owes 800 with a limit of 1000, which leaves room for exactly 200 more credit.
  int64_t esi = addCustomer(db(), "Esi", 800, 1000);
  int64_t gone = addCustomer(db(), "Kwesi", 0, 0, false);

  json body = {{"items", {line(off, 1)}}};
  // Captures by reference, so each call posts the body as it stands at that moment. Edits to it
  // carry over to every later step.
  auto expect = [&](int status, const std::string& msg) {
    Resp r = c.post("/api/sales", body);
    EXPECT_EQ(r.status, status) << body.dump();
    EXPECT_EQ(r.error(), msg) << body.dump();
  };
  expect(409, "Start your shift before selling.");
  openShiftFor(db(), late.id);
  expect(400, "One of the items is no longer for sale. Remove it and try again.");
  // Both lines are at fault. The pack in the first line is reported rather than the product in the
  // second, so products are not all checked ahead of packs.
  body["items"] = {line(a, 1, offPack), line(off, 1)};
  expect(400, "One of the pack sizes is no longer for sale. Remove it and try again.");
  body["items"] = {line(a, 1, pack)};
  // Far above the 1800 bill, yet the stock refusal still comes first. The discount is named only
  // after negative stock is allowed.
  body["discount"] = 5000;
  expect(409, "Not enough stock: Paracetamol (1 strip left).");
  setSetting(db(), "allow_negative_stock", "1");
  expect(400, "The discount is bigger than the bill.");
  body["discount"] = 100;
  expect(403, "Only an admin can give a discount.");
  setSetting(db(), "sales_can_discount", "1");
  // No expected_total has been sent yet. The right one is 1800 for the pack less 100 discount,
  // which is 1700.
  expect(409, "Prices changed while you were selling. The correct total is " + kCedi +
                  " 17.00. Check the bill and try again.");
  body["expected_total"] = 1700;
  // 1000 + 500 + 300 = 1800, which is 100 over the total of 1700.
  body["momo"] = 1000;
  body["card"] = 500;
  body["credit"] = 300;
  expect(400, "MoMo, card and credit together are more than the total.");
  body["card"] = 0;
  body["credit"] = 0;
  // With 1000 by MoMo, 700 is left to pay in cash, so 600 is short.
  body["cash_given"] = 600;
  expect(400, "Cash given (6.00) is less than the amount due (7.00).");
  // The change would be 10000701 - 700 = 10000001, one more than the largest change
  // PaymentSplitsAndChange sees accepted.
  body["cash_given"] = 10000701;
  expect(400, "That change amount looks wrong. Check the cash given.");
  // 800 + 200 + 700 = 1700 settles the bill exactly, which leaves the missing customer as the only
  // fault.
  body["momo"] = 800;
  body["credit"] = 200;
  body["cash_given"] = 700;
  expect(400, "Choose the customer who is buying on credit.");
  body["customer_id"] = gone;
  expect(400, "That customer was not found.");
  body["customer_id"] = 999;
  expect(400, "That customer was not found.");
  body["customer_id"] = esi;
  // 800 + 201 = 1001 is one over the limit. Cash drops by one as well so that the payment still
  // adds up to 1700.
  body["credit"] = 201;
  body["cash_given"] = 699;
  expect(400, "Esi's credit limit is 10.00. They already owe 8.00.");
  // Counts cannot be negative, so a sum of zero means that each table is empty.
  EXPECT_EQ(count("sales") + count("sale_items") + count("stock_movements") + count("audit_log"),
            0);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), 800);

  // 800 + 200 = 1000 lands right on the limit, which is allowed.
  body["credit"] = 200;
  body["cash_given"] = 700;
  Resp ok = c.post("/api/sales", body);
  ASSERT_EQ(ok.status, 200) << ok.text;
  EXPECT_EQ(count("sales"), 1);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), 1000);
  // One strip less a pack of two.
  EXPECT_EQ(stockOf(a), -1);
  EXPECT_EQ(auditCount("sale.discount"), 1);
  EXPECT_EQ(auditCount("sale.oversold"), 1);
}

// Lines with the same product and pack are merged, and the merged lines drive everything else.
// Milo 2 + 3 becomes one row of 5 in the place of its first line, while the box of sugar and the
// loose sugar stay apart because their packs differ.
TEST_F(CreateSale, StoresTheSaleItsLinesAndOneMovementPerLine) {
  int64_t milo = addProduct(db(), "Milo", 1250, 900, 40, "tin");
  int64_t sugar = addProduct(db(), "Sugar", 150, 100, 100, "cube");
  int64_t box = addPack(db(), sugar, "Box", 10, 1400);
  // Text fields carry stray spaces on purpose. They are stored trimmed, and one that is blank
  // after trimming, such as momo_ref, is stored as null.
  json body = {{"client_ref", "  till-1-0001 "},
               {"items", {line(milo, 2), line(sugar, 1, box), line(milo, 3), line(sugar, 4)}},
               {"cash_given", 10000},
               {"expected_total", 5 * 1250 + 1400 + 4 * 150},
               {"customer_name", "  Yaw  "},
               {"momo_ref", "  "},
               {"note", " regular "}};
  Resp r = cashier.post("/api/sales", body);
  ASSERT_EQ(r.status, 200) << r.text;
  int64_t id = r.body["sale_id"];
  EXPECT_EQ(r.body["duplicate"], false);

  json sale = db().queryMap("SELECT * FROM sales WHERE id = ?", {id});
  EXPECT_EQ(sale["receipt_no"], 1);
  EXPECT_EQ(sale["client_ref"], "till-1-0001");
  EXPECT_EQ(sale["user_id"], cashierUser.id);
  EXPECT_EQ(sale["shift_id"], cashierShift);
  EXPECT_EQ(sale["customer_id"], nullptr);
  EXPECT_EQ(sale["customer_name"], "Yaw");
  // 5 x 1250 + 1400 + 4 x 150 = 6250 + 1400 + 600 = 8250.
  EXPECT_EQ(sale["subtotal"], 8250);
  EXPECT_EQ(sale["discount"], 0);
  EXPECT_EQ(sale["total"], 8250);
  EXPECT_EQ(sale["cost_total"], 5 * 900 + 10 * 100 + 4 * 100);
  // The cash kept for the bill, not the cash handed over: 10000 given less 1750 change is 8250.
  EXPECT_EQ(sale["paid_cash"], 8250);
  EXPECT_EQ(sale["amount_given"], 10000);
  EXPECT_EQ(sale["change_given"], 1750);
  EXPECT_EQ(sale["momo_ref"], nullptr);
  EXPECT_EQ(sale["note"], "regular");
  EXPECT_EQ(sale["status"], "completed");

  // For a pack line, qty counts packs and unit_cost is the cost of a whole pack: 10 cubes at 100
  // make 1000. The movements checked further down count pieces instead.
  json items = db().queryMaps(
      "SELECT product_id, name, qty, unit_price, unit_cost, line_total, pack_id, pack_qty "
      "FROM sale_items WHERE sale_id = ? ORDER BY id",
      {id});
  json want = json::array({
      {{"product_id", milo},
       {"name", "Milo"},
       {"qty", 5},
       {"unit_price", 1250},
       {"unit_cost", 900},
       {"line_total", 6250},
       {"pack_id", nullptr},
       {"pack_qty", 1}},
      {{"product_id", sugar},
       {"name", "Sugar (Box)"},
       {"qty", 1},
       {"unit_price", 1400},
       {"unit_cost", 1000},
       {"line_total", 1400},
       {"pack_id", box},
       {"pack_qty", 10}},
      {{"product_id", sugar},
       {"name", "Sugar"},
       {"qty", 4},
       {"unit_price", 150},
       {"unit_cost", 100},
       {"line_total", 600},
       {"pack_id", nullptr},
       {"pack_qty", 1}},
  });
  EXPECT_EQ(items, want);

  // One movement for each stored line, with pieces leaving stock as a negative qty and the cost
  // per piece. The two sugar movements share one running balance: 100 - 10 = 90, then 90 - 4 = 86.
  json moves = db().queryMaps(
      "SELECT product_id, kind, qty, balance_after, unit_cost, ref_type, ref_id, user_id, note "
      "FROM stock_movements ORDER BY id");
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0], json({{"product_id", milo},
                            {"kind", "sale"},
                            {"qty", -5},
                            {"balance_after", 35},
                            {"unit_cost", 900},
                            {"ref_type", "sale"},
                            {"ref_id", id},
                            {"user_id", cashierUser.id},
                            {"note", "Receipt 1"}}));
  EXPECT_EQ(moves[1]["qty"], -10);
  EXPECT_EQ(moves[1]["unit_cost"], 100);
  EXPECT_EQ(moves[1]["balance_after"], 90);
  EXPECT_EQ(moves[2]["qty"], -4);
  EXPECT_EQ(moves[2]["balance_after"], 86);
  EXPECT_EQ(stockOf(milo), 35);
  EXPECT_EQ(stockOf(sugar), 86);
  EXPECT_EQ(count("audit_log"), 0) << "a plain sale writes no audit entry";

  // The receipt comes back in its own key order.
  auto ordered = ordered_json::parse(r.text);
  // Keys are read from an ordered_json parse of the raw text, since a plain json object sorts its
  // keys and would hide the order that was sent.
  std::vector<std::string> top;
  for (auto& [k, v] : ordered.items()) top.push_back(k);
  EXPECT_EQ(top, (std::vector<std::string>{"duplicate", "receipt", "sale_id", "stock_alerts"}));
  // Sorted keys would put amount_words ahead of sale_id, so this fails if the receipt loses its
  // own order.
  EXPECT_EQ(ordered["receipt"].begin().key(), "sale_id");
  EXPECT_EQ(ordered["receipt"]["amount_words"], "Eighty Two Ghana Cedis Fifty Zemoras");
  EXPECT_EQ(ordered["receipt"]["items"].size(), 3u);
  EXPECT_EQ(ordered["receipt"]["served_by"], "ama");
}

// Cost is held in two units: the sale line has 10 x 150 = 1500 for a pack, the movement has 150
// for a piece. Mixing them up would value the 20 pieces wrongly.
TEST_F(CreateSale, PackOfTenSoldTwiceTakesTwentyPieces) {
  int64_t p = addProduct(db(), "Biscuit", 200, 150, 100);
  int64_t pack = addPack(db(), p, "Pack", 10, 1800);
  Resp r = cashier.post("/api/sales", cashBill({line(p, 2, pack)}, 3600));
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(db().queryInt("SELECT unit_cost FROM sale_items"), 1500);
  EXPECT_EQ(stockOf(p), 80);
  json m = db().queryMap("SELECT qty, unit_cost FROM stock_movements");
  EXPECT_EQ(m["qty"], -20);
  EXPECT_EQ(m["unit_cost"], 150);
}

TEST_F(CreateSale, PacksMustBeOnSaleAndBelongToTheProduct) {
  int64_t p = addProduct(db(), "Biscuit", 200, 150, 100);
  int64_t q = addProduct(db(), "Wafer", 300, 150, 100);
  int64_t otherPack = addPack(db(), q, "Pack", 10, 2500);
  int64_t offPack = addPack(db(), p, "Box", 20, 3500, false);
  // In turn: a pack on sale but of another product, a pack of this product that is off sale, and
  // two ids that do not exist. All get the same answer, so the caller cannot tell them apart.
  for (int64_t packId : {otherPack, offPack, int64_t{9999}, int64_t{-1}}) {
    Resp r = cashier.post("/api/sales", cashBill({line(p, 1, packId)}, 2500));
    EXPECT_EQ(r.status, 400) << packId;
    EXPECT_EQ(r.error(), "One of the pack sizes is no longer for sale. Remove it and try again.");
  }
  // An unknown product id is answered just like a product that was taken off sale.
  Resp unknown = cashier.post("/api/sales", cashBill({line(777, 1)}, 100));
  EXPECT_EQ(unknown.error(), "One of the items is no longer for sale. Remove it and try again.");
}

// Need is added up per product over all its lines, in pieces, before it is compared with stock.
// Paracetamol wants 6 + 1 = 7 of 3 and soap 2 of 1, while rice has enough and is not named.
// Products are named in the order of the bill, not of their ids.
TEST_F(CreateSale, ShortStockIsRefusedOrSoldAndAudited) {
  setSetting(db(), "allow_negative_stock", "0");
  int64_t para = addProduct(db(), "Paracetamol", 100, 60, 3, "strip");
  int64_t six = addPack(db(), para, "Pack", 6, 550);
  int64_t soap = addProduct(db(), "Soap", 500, 300, 1);
  int64_t rice = addProduct(db(), "Rice", 900, 700, 2, "bag");
  json items = {line(soap, 2), line(para, 1, six), line(rice, 1), line(para, 1)};
  int64_t total = 1000 + 550 + 900 + 100;
  Resp r = cashier.post("/api/sales", cashBill(items, total));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "Not enough stock: Soap (1 left), Paracetamol (3 strips left).");

  setSetting(db(), "allow_negative_stock", "1");
  r = cashier.post("/api/sales", cashBill(items, total));
  ASSERT_EQ(r.status, 200) << r.text;
  // 3 - 7 = -4 for the strips and 1 - 2 = -1 for the soap.
  EXPECT_EQ(stockOf(para), -4);
  EXPECT_EQ(stockOf(soap), -1);
  json entry = db().queryMap(
      "SELECT entity, entity_id, details FROM audit_log "
      "WHERE action = 'sale.oversold'");
  EXPECT_EQ(entry["entity"], "sale");
  EXPECT_EQ(entry["entity_id"], r.body["sale_id"]);
  // Details are stored as JSON text. Parsing them first keeps the comparison free of spacing and
  // key order.
  json details = json::parse(entry["details"].get<std::string>());
  EXPECT_EQ(details["receipt_no"], 1);
  // stock is the level before this sale and wanted is the summed need in pieces, so the shortage
  // can be worked out from the entry alone.
  EXPECT_EQ(
      details["items"],
      json::array({{{"product_id", soap}, {"name", "Soap"}, {"stock", 1}, {"wanted", 2}},
                   {{"product_id", para}, {"name", "Paracetamol"}, {"stock", 3}, {"wanted", 7}}}));
  // One entry covers both short products.
  EXPECT_EQ(auditCount("sale.oversold"), 1);
}

// The bill asks for one pack, but the refusal and the audit entry count strips: 3 in stock, 6
// wanted.
TEST_F(CreateSale, OneStripShortReadsInTheProductsUnit) {
  setSetting(db(), "allow_negative_stock", "0");
  int64_t p = addProduct(db(), "Paracetamol", 100, 60, 3, "strip");
  int64_t six = addPack(db(), p, "Pack", 6, 550);
  Resp r = cashier.post("/api/sales", cashBill({line(p, 1, six)}, 550));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "Not enough stock: Paracetamol (3 strips left).");
  setSetting(db(), "allow_negative_stock", "1");
  r = cashier.post("/api/sales", cashBill({line(p, 1, six)}, 550));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(stockOf(p), -3);
  json details =
      json::parse(*db().queryText("SELECT details FROM audit_log WHERE action = 'sale.oversold'"));
  EXPECT_EQ(details["items"][0]["stock"], 3);
  EXPECT_EQ(details["items"][0]["wanted"], 6);
}

TEST_F(CreateSale, PaymentSplitsAndChange) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1000);
  struct Case {
    json pay;
    int status;
    // cash is the part of the bill paid in cash, given is what was handed over, and change is the
    // difference. For the first row: 1000 - 400 MoMo = 600 due, and 1000 given leaves 400.
    int64_t cash, given, change;
  } cases[] = {
      {{{"momo", 400}, {"cash_given", 1000}}, 200, 600, 1000, 400},
      {{{"card", 1000}, {"cash_given", 0}}, 200, 0, 0, 0},
      {{{"cash_given", 10001000}}, 200, 1000, 10001000, 10000000},
      {{{"cash_given", 10001001}}, 400, 0, 0, 0},
      {{{"momo", 300}, {"card", 200}, {"cash_given", 500}}, 200, 500, 500, 0},
  };
  for (const auto& c : cases) {
    json body = c.pay;
    body["items"] = {line(p, 1)};
    body["expected_total"] = 1000;
    Resp r = cashier.post("/api/sales", body);
    ASSERT_EQ(r.status, c.status) << c.pay.dump() << r.text;
    // A refused bill has no sale row to read, so the zeros in its table row are never compared.
    if (c.status != 200) {
      EXPECT_EQ(r.error(), "That change amount looks wrong. Check the cash given.");
      continue;
    }
    json s = db().queryMap("SELECT * FROM sales WHERE id = ?", {r.body["sale_id"]});
    EXPECT_EQ(s["paid_cash"], c.cash) << c.pay.dump();
    EXPECT_EQ(s["amount_given"], c.given) << c.pay.dump();
    EXPECT_EQ(s["change_given"], c.change) << c.pay.dump();
  }
}

// The limit applies to the old balance plus the new credit, and reaching it exactly is allowed:
// 500 + 500 passes at 1000, 500 + 501 does not. A negative balance counts too, so -200 + 500
// leaves 300 owed.
TEST_F(CreateSale, CreditLimitAndBalance) {
  int64_t p = addProduct(db(), "Cement", 500, 400, 1000);
  struct Case {
    int64_t limit, balance, credit;
    bool ok;
  } cases[] = {
      {1000, 500, 500, true},  {1000, 500, 501, false},
      {0, 90000, 500, true},   {-50, 90000, 500, true},  // a negative limit means no limit too
      {1000, -200, 500, true},
  };
  for (const auto& c : cases) {
    // A new customer for each case, so that credit from one row cannot use up the limit of the
    // next.
    int64_t cust = addCustomer(db(), "Esi", c.balance, c.limit);
    json body = {{"items", {line(p, 2)}},
                 {"credit", c.credit},
                 {"cash_given", 1000 - c.credit},
                 {"expected_total", 1000},
                 {"customer_id", cust}};
    Resp r = cashier.post("/api/sales", body);
    int64_t balance = db().queryInt("SELECT balance FROM customers WHERE id = ?", {cust});
    if (c.ok) {
      ASSERT_EQ(r.status, 200) << r.text;
      EXPECT_EQ(balance, c.balance + c.credit);
      EXPECT_EQ(r.body["receipt"]["customer_owes"], c.balance + c.credit);
      EXPECT_EQ(r.body["receipt"]["customer"], "Esi");
    } else {
      EXPECT_EQ(r.status, 400);
      // The amounts are fixed text that fits the single refused row. Another refused row with a
      // different limit or balance would need its own message.
      EXPECT_EQ(r.error(), "Esi's credit limit is 10.00. They already owe 5.00.");
      EXPECT_EQ(balance, c.balance);
    }
  }
}

TEST_F(CreateSale, CustomerWithoutCreditMustExistAndKeepsTheirBalance) {
  int64_t p = addProduct(db(), "Cement", 500, 400, 1000);
  int64_t kwame = addCustomer(db(), "Kwame Boateng", 300, 0);
  json body = cashBill({line(p, 1)}, 500);
  body["customer_id"] = kwame;
  Resp r = cashier.post("/api/sales", body);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {kwame}), 300);
  // No name was typed, so the sale takes the customer's name. The query has no filter and relies
  // on this being the only sale so far.
  EXPECT_EQ(*db().queryText("SELECT customer_name FROM sales"), "Kwame Boateng");
  // The old debt of 300 is not shown, because nothing on this bill was bought on credit.
  EXPECT_EQ(r.body["receipt"]["customer_owes"], 0);

  // A typed name is trimmed and wins over the name on the customer's record.
  body["customer_name"] = " Mr Boateng ";
  r = cashier.post("/api/sales", body);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["receipt"]["customer"], "Mr Boateng");

  // An inactive customer is refused even though the bill is paid in full with cash.
  db().exec("UPDATE customers SET active = 0 WHERE id = ?", {kwame});
  r = cashier.post("/api/sales", body);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "That customer was not found.");
}

// The next number is the larger of the last number plus one and receipt_start_no. Raising the
// start jumps ahead, lowering it to 1000 after 1500 still gives 1501, and a start that is not a
// number is passed over. Numbers therefore never go back or repeat here.
TEST_F(CreateSale, ReceiptNumbers) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1000);
  auto sell = [&] {
    Resp r = cashier.post("/api/sales", cashBill({line(p, 1)}, 1000));
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body["receipt"]["receipt_no"].get<int64_t>();
  };
  setSetting(db(), "receipt_start_no", "1000");
  EXPECT_EQ(sell(), 1000);
  EXPECT_EQ(sell(), 1001);
  setSetting(db(), "receipt_start_no", "1500");
  EXPECT_EQ(sell(), 1500);
  setSetting(db(), "receipt_start_no", "1000");
  EXPECT_EQ(sell(), 1501);
  setSetting(db(), "receipt_start_no", "lots");
  EXPECT_EQ(sell(), 1502);
}

// Every setting a sale or its receipt reads is read again by the next sale:
// saved by an admin just before, or missing from the table (its default).
TEST_F(CreateSale, EachSaleReadsTheSettingsAsTheyAreNow) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1);
  // Saves through the admin's settings request rather than straight into the table, so the sale is
  // tested against the path a real change takes. A failed ASSERT inside leaves only this lambda,
  // not the test.
  auto save = [&](const std::string& key, const std::string& value) {
    ASSERT_EQ(admin.put("/api/settings", {{key, value}}).status, 200) << key;
  };
  // Two loaves with one in stock, so the bill depends on allow_negative_stock from the first sale
  // on.
  json bill = cashBill({line(p, 2)}, 2000);
  struct Case {
    const char* key;
    const char* value;
    std::function<void(const Resp&)> check;
  } cases[] = {
      {"allow_negative_stock", "0",
       [](const Resp& r) { EXPECT_EQ(r.error(), "Not enough stock: Bread (1 left)."); }},
      {"allow_negative_stock", "1", [](const Resp& r) { EXPECT_EQ(r.status, 200); }},
      {"currency", "GHS", [](const Resp& r) { EXPECT_EQ(r.body["receipt"]["currency"], "GHS"); }},
      {"shop_name", "Ama's Corner",
       [](const Resp& r) { EXPECT_EQ(r.body["receipt"]["shop_name"], "Ama's Corner"); }},
      {"receipt_footer", "See you soon",
       [](const Resp& r) { EXPECT_EQ(r.body["receipt"]["footer"], "See you soon"); }},
      {"receipt_width", "32", [](const Resp& r) { EXPECT_EQ(r.body["receipt"]["width"], 32); }},
      {"receipt_start_no", "5000",
       [](const Resp& r) { EXPECT_EQ(r.body["receipt"]["receipt_no"], 5000); }},
  };
  // Settings pile up from row to row. The row that sets allow_negative_stock to 1 must stay ahead
  // of the receipt rows, or their sales would be refused and have no receipt.
  for (const auto& c : cases) {
    save(c.key, c.value);
    c.check(cashier.post("/api/sales", bill));
  }
  // A lost row reads as its default.
  db().exec("DELETE FROM settings WHERE key IN ('currency', 'receipt_width')");
  Resp r = cashier.post("/api/sales", bill);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["receipt"]["currency"], kCedi);
  // The loop had saved 32, so 48 shows that the old value is not remembered once its row is gone.
  EXPECT_EQ(r.body["receipt"]["width"], 48);
}

TEST_F(CreateSale, RepeatedClientRefAnswersTheFirstSale) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1000);
  int64_t q = addProduct(db(), "Butter", 2000, 1500, 1000);
  json body = cashBill({line(p, 1)}, 1000);
  body["client_ref"] = "dlg-42";
  Resp first = cashier.post("/api/sales", body);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["duplicate"], false);

  // Same reference after trimming, but another product and total. The answer must be the first
  // sale at 1000, with no butter taken from stock.
  json other = cashBill({line(q, 3)}, 6000);
  other["client_ref"] = " dlg-42 ";
  Resp again = cashier.post("/api/sales", other);
  ASSERT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body["duplicate"], true);
  EXPECT_EQ(again.body["sale_id"], first.body["sale_id"]);
  EXPECT_EQ(again.body["receipt"]["total"], 1000);
  EXPECT_EQ(count("sales"), 1);
  EXPECT_EQ(stockOf(q), 1000);

  // The empty bill is refused although its reference is known, so the request checks run before
  // the lookup for a repeat.
  json empty = {{"items", json::array()}, {"client_ref", "dlg-42"}};
  EXPECT_EQ(cashier.post("/api/sales", empty).error(),
            "Add at least one item before completing the sale.");

  // Bills without a reference never count as repeats.
  EXPECT_EQ(cashier.post("/api/sales", cashBill({line(p, 1)}, 1000)).body["duplicate"], false);
  EXPECT_EQ(cashier.post("/api/sales", cashBill({line(p, 1)}, 1000)).body["duplicate"], false);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM sales WHERE client_ref IS NULL"), 2);
}

TEST_F(CreateSale, WithoutAShiftWhenTheShopAllowsIt) {
  // The new user has no shift, and the sale is stored with a null shift_id rather than tied to
  // someone else's.
  setSetting(db(), "require_shift", "0");
  User yaw;
  Client c = signedIn(server, "yaw", "sales", &yaw);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1000);
  Resp r = c.post("/api/sales", cashBill({line(p, 1)}, 1000));
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(db().queryMap("SELECT shift_id FROM sales")["shift_id"], nullptr);
  // Any value but "1" is off.
  setSetting(db(), "require_shift", "yes");
  EXPECT_EQ(c.post("/api/sales", cashBill({line(p, 1)}, 1000)).status, 200);
}

TEST_F(CreateSale, DiscountRules) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1000);
  json body = {
      {"items", {line(p, 2)}}, {"discount", 200}, {"cash_given", 1800}, {"expected_total", 1800}};
  setSetting(db(), "sales_can_discount", "0");
  // With the setting off, the same bill is refused to the cashier and accepted from the admin.
  EXPECT_EQ(cashier.post("/api/sales", body).status, 403);
  Resp byAdmin = admin.post("/api/sales", body);
  ASSERT_EQ(byAdmin.status, 200) << byAdmin.text;
  setSetting(db(), "sales_can_discount", "1");
  ASSERT_EQ(cashier.post("/api/sales", body).status, 200);

  // Two discounts are on record by now. The lowest id is the admin's, since the cashier's first
  // try was refused and wrote nothing.
  json entry = db().queryMap(
      "SELECT user_id, entity, entity_id, details FROM audit_log WHERE action = 'sale.discount' "
      "ORDER BY id LIMIT 1");
  EXPECT_EQ(entry["user_id"], adminUser.id);
  EXPECT_EQ(entry["entity_id"], byAdmin.body["sale_id"]);
  // Receipt number 1 also shows that the refused try used up no number.
  EXPECT_EQ(json::parse(entry["details"].get<std::string>()),
            json({{"receipt_no", 1}, {"discount", 200}, {"subtotal", 2000}}));

  // The whole bill may be given away.
  json all = {{"items", {line(p, 1)}}, {"discount", 1000}, {"expected_total", 0}};
  Resp free = admin.post("/api/sales", all);
  ASSERT_EQ(free.status, 200) << free.text;
  EXPECT_EQ(free.body["receipt"]["total"], 0);
  EXPECT_EQ(free.body["receipt"]["amount_words"], "Zero Ghana Cedis");
}

// The till must send the total it showed. Leaving it out is treated as a mismatch, even when the
// cash is exactly right.
TEST_F(CreateSale, MissingDisplayedTotalIsAPriceChange) {
  int64_t p = addProduct(db(), "Milo", 1250, 900, 10);
  Resp r = cashier.post("/api/sales", {{"items", {line(p, 1)}}, {"cash_given", 1250}});
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "Prices changed while you were selling. The correct total is " + kCedi +
                           " 12.50. Check the bill and try again.");
}

// Signed overflow is undefined in C++, so each product and sum has to be checked before it is
// worked out. Each body goes over at a different place, and none may leave a row behind.
TEST_F(CreateSale, AmountsTooLargeForSixtyFourBitsAreRefused) {
  int64_t huge = addProduct(db(), "Gold bar", INT64_MAX / 2, 0, 1000000);
  int64_t costly = addProduct(db(), "Diamond", 100, INT64_MAX / 2, 1000000);
  int64_t wide = addProduct(db(), "Grain", 1, 0, 1000000);
  int64_t widePack = addPack(db(), wide, "Silo", INT64_MAX / 2, 1);
  // This price fits in 64 bits, but a bill for it is still turned down with the same message.
  int64_t unwordable = addProduct(db(), "Island", 100000000000000000, 0, 10);
  int64_t rich = addCustomer(db(), "Owes a lot", INT64_MAX - 10, 0);
  int64_t bread = addProduct(db(), "Bread", 1000, 700, 1000);
  // The balance plus 1000 would pass the 64-bit maximum. The limit of 0 means no limit, so the
  // credit check cannot stop this bill first.
  json credit = {{"items", {line(bread, 1)}},
                 {"credit", 1000},
                 {"customer_id", rich},
                 {"expected_total", 1000}};
  // Besides price times quantity, the bodies overflow the sum of lines that fit one by one (1 + 1
  // + 2 bars), the cost while the price stays at 300, the number of pieces in three packs, and
  // MoMo plus card.
  json bodies[] = {
      cashBill({line(huge, 3)}, 0),
      cashBill({line(huge, 1), line(huge, 1, 0), line(huge, 2)}, 0),
      cashBill({line(costly, 3)}, 300),
      cashBill({line(wide, 3, widePack)}, 3),
      cashBill({line(unwordable, 1)}, 100000000000000000),
      credit,
      {{"items", {line(bread, 1)}},
       {"momo", INT64_MAX},
       {"card", INT64_MAX},
       {"expected_total", 1000}},
  };
  for (const json& b : bodies) {
    Resp r = cashier.post("/api/sales", b);
    EXPECT_EQ(r.status, 400) << b.dump() << r.text;
    EXPECT_EQ(r.error(), "That amount is too large.") << b.dump();
  }
  EXPECT_EQ(count("sales"), 0);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {rich}), INT64_MAX - 10);
}

TEST_F(CreateSale, AFailureLateInTheTransactionLeavesNothingBehind) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1);
  int64_t esi = addCustomer(db(), "Esi", 0, 0);
  // The very last write of the sale fails.
  db().exec(
      "CREATE TRIGGER fail_oversold BEFORE INSERT ON audit_log WHEN NEW.action = 'sale.oversold' "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // The bill touches as much as it can before the failure: a discount to audit, 3000 - 500 = 2500
  // on credit to add to the balance, and three loaves from a stock of one to set off the oversold
  // entry.
  json body = {{"items", {line(p, 3)}},
               {"discount", 500},
               {"credit", 2500},
               {"customer_id", esi},
               {"expected_total", 2500}};
  Resp r = admin.post("/api/sales", body);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), "Could not complete that: disk trouble");
  // RAISE(ABORT) undoes only the statement that failed. The earlier rows are gone only if the
  // whole transaction was rolled back.
  EXPECT_EQ(count("sales") + count("sale_items") + count("stock_movements") + count("audit_log"),
            0);
  EXPECT_EQ(stockOf(p), 1);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), 0);
}

// Alerts use the stock after the sale: milk 6 - 1 - 2 = 3 against a level of 5, and eggs 30 - 25 =
// 5 against 10. Milk comes first for its lower stock, though eggs are further below their own
// level, and its two lines give one entry.
TEST_F(CreateSale, StockAlertsListTheSalesLowProductsOnceLowestFirst) {
  int64_t a = addProduct(db(), "Milk", 500, 400, 6, "pc", 5);
  int64_t b = addProduct(db(), "Eggs", 100, 80, 30, "pc", 10);
  int64_t c = addProduct(db(), "Salt", 200, 100, 100, "pc", 5);
  int64_t d = addProduct(db(), "Oil", 900, 700, 2, "pc", 5);  // low but not sold
  (void)d;
  json items = {line(a, 1), line(b, 25), line(c, 1), line(a, 2)};
  Resp r = cashier.post("/api/sales", cashBill(items, 1500 + 2500 + 200));
  ASSERT_EQ(r.status, 200) << r.text;
  json want = json::array(
      {{{"id", a}, {"name", "Milk"}, {"stock", 3}, {"reorder_level", 5}, {"unit", "pc"}},
       {{"id", b}, {"name", "Eggs"}, {"stock", 5}, {"reorder_level", 10}, {"unit", "pc"}}});
  EXPECT_EQ(r.body["stock_alerts"], want);
  Resp none = cashier.post("/api/sales", cashBill({line(c, 1)}, 200));
  // With nothing low the key is still there and holds an empty array, not null.
  EXPECT_EQ(none.body["stock_alerts"], json::array());
}

TEST_F(CreateSale, WakesTheOnlineClientWithoutEverWaiting) {
  int64_t p = addProduct(db(), "Bread", 1000, 700, 1000);
  // The queue has to start empty, or the counts after the sales would prove nothing.
  ASSERT_EQ(server.app().online.nudge.size(), 0u);
  ASSERT_EQ(cashier.post("/api/sales", cashBill({line(p, 1)}, 1000)).status, 200);
  EXPECT_EQ(server.app().online.nudge.size(), 1u);
  // Nobody takes the wake-ups here: the queue fills at 4 and sales go on.
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(cashier.post("/api/sales", cashBill({line(p, 1)}, 1000)).status, 200);
  // Seven sales were made and four wake-ups are held. The others are dropped without holding up or
  // failing a sale.
  EXPECT_EQ(server.app().online.nudge.size(), 4u);
  // Waits for no time at all. An empty queue would give an empty string and fail the comparison
  // rather than hang.
  EXPECT_EQ(server.app().online.nudge.popFor(std::chrono::milliseconds(0)).value_or(""), "sale");
}

// Product 1 was never added, yet the answer is 401, so the sign-in is checked before the bill is
// looked at.
TEST_F(CreateSale, SignedInOnly) {
  Client anon(server.port());
  EXPECT_EQ(anon.post("/api/sales", cashBill({line(1, 1)}, 0)).status, 401);
}

}  // namespace
}  // namespace zemora::test
