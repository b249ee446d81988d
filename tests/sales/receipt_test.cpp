/*
 * Tests the receipt functions by direct calls, without the HTTP layer. Date and width formatting
 * are tried on plain texts. For buildReceipt, each test gets its own database file, addSale()
 * inserts a sale with chosen amounts and a fixed time, and the resulting Receipt is compared field
 * by field. Shop details come from the settings and the customer's balance from the customers
 * table, so tests change those rows directly to see the receipt follow.
 */
#include <gtest/gtest.h>

#include "sales/receipt.h"
#include "store/open.h"
#include "store/settings.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace zemora {
namespace {

using test::TempDir;

TEST(ReceiptDate, WordsTheStoredTime) {
  // Hours turn to the 12-hour clock without a leading zero: 14 becomes 2 PM, 00 becomes 12 AM and
  // 12 stays 12 PM. Text that is not a real date, such as 30 February, comes back unchanged.
  struct Case {
    const char* stored;
    const char* want;
  } cases[] = {
      {"2024-03-05 14:07:09", "Tuesday, 05-Mar-2024 2:07:09 PM"},
      {"2024-03-05 00:05:00", "Tuesday, 05-Mar-2024 12:05:00 AM"},
      {"2024-12-29 12:00:59", "Sunday, 29-Dec-2024 12:00:59 PM"},
      {"2026-01-01 09:30:00", "Thursday, 01-Jan-2026 9:30:00 AM"},
      {"yesterday", "yesterday"},
      {"2024-02-30 10:00:00", "2024-02-30 10:00:00"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(receiptDate(c.stored), c.want) << c.stored;
}

TEST(ReceiptWidth, AcceptsOnly24To64) {
  // Both limits are allowed. Anything else falls back to 48 and is not pulled to the nearest
  // limit: 65 gives 48, not 64.
  struct Case {
    const char* setting;
    int want;
  } cases[] = {{"23", 48}, {"24", 24},  {"32", 32}, {"64", 64},
               {"65", 48}, {"abc", 48}, {"", 48},   {"-40", 48}};
  for (const auto& c : cases) EXPECT_EQ(receiptWidth(c.setting), c.want) << c.setting;
}

class BuildReceipt : public ::testing::Test {
 protected:
  void SetUp() override {
    db = openDB(dir / "zemora.db");
    ensureSettings(*db);
    // The receipt's served_by shows the full name stored here, not the username.
    userId = db->insert(
        "INSERT INTO users(username, full_name, role, pass_hash, created_at) "
        "VALUES('ama', 'Ama Mensah', 'sales', 'x', '2024-03-05 08:00:00')");
    productId = db->insert(
        "INSERT INTO products(name, sell_price, cost_price, created_at, updated_at) "
        "VALUES('Milo', 1250, 900, '2024-03-05 08:00:00', '2024-03-05 08:00:00')");
  }

  // A completed sale of `lines` (name, qty, price) paid as given.
  int64_t addSale(int64_t receiptNo, std::vector<std::tuple<std::string, int64_t, int64_t>> lines,
                  int64_t cash, int64_t momo, int64_t credit, int64_t customerId,
                  const json& customerName, const json& momoRef) {
    // Lines are added up here so that the stored subtotal always agrees with the sale_items rows
    // inserted below.
    int64_t subtotal = 0;
    for (auto& [name, qty, price] : lines) subtotal += qty * price;
    // Whatever the three payments leave uncovered is booked as discount, so the total equals what
    // was paid. For example, 4500 - 4000 - 500 - 0 gives no discount. Callers must pass amounts
    // that cover the subtotal if they want none.
    int64_t discount = subtotal - cash - momo - credit;
    // The cash paid is stored as the amount given too, with no change. A customerId of 0 means no
    // customer and is stored as NULL.
    int64_t id = db->insert(
        "INSERT INTO sales(receipt_no, created_at, user_id, customer_id, customer_name, subtotal, "
        "discount, total, cost_total, paid_cash, paid_momo, paid_credit, amount_given, "
        "change_given, momo_ref) VALUES(?,?,?,?,?,?,?,?,0,?,?,?,?,0,?)",
        {receiptNo, "2024-03-05 14:07:09", userId,
         customerId > 0 ? json(customerId) : json(nullptr), customerName, subtotal, discount,
         subtotal - discount, cash, momo, credit, cash, momoRef});
    // Every line points at the one product, whatever its name, so a receipt showing "Sugar (Pack)"
    // proves that names are read from the sale line.
    for (auto& [name, qty, price] : lines)
      db->insert(
          "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, "
          "line_total) VALUES(?,?,?,?,?,0,?)",
          {id, productId, name, qty, price, qty * price});
    return id;
  }

  // Members are destroyed in reverse order, so db goes before the directory that holds its file.
  // Keep dir declared first.
  TempDir dir;
  std::unique_ptr<Pool> db;
  int64_t userId = 0, productId = 0;
};

TEST_F(BuildReceipt, CarriesTheSaleAndTheShopInTheFixedKeyOrder) {
  // Settings are stored as text; the width "32" has to come out as the number 32.
  setSettings(*db, {{"shop_name", "Kofi Stores"},
                    {"shop_address", "Market Road, Kumasi"},
                    {"shop_phone", "024 000 0000"},
                    {"shop_tin", "C0001234567"},
                    {"receipt_tax_note", "Prices include VAT"},
                    {"receipt_width", "32"}});
  int64_t id = addSale(1007, {{"Milo", 2, 1250}, {"Sugar (Pack)", 1, 2000}}, 4000, 500, 0, 0, "Yaw",
                       "MM123");
  Receipt r = buildReceipt(*db, id);
  // ordered_json keeps the order in which keys were added. Plain json would sort them and the
  // comparison below would say nothing about the receipt's own order.
  ordered_json j = r;

  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  std::vector<std::string> want = {
      "sale_id",  "shop_name", "address",      "phone",    "tin",          "receipt_no",
      "date",     "served_by", "customer",     "items",    "subtotal",     "discount",
      "total",    "cash",      "momo",         "card",     "credit",       "amount_given",
      "change",   "momo_ref",  "amount_words", "tax_note", "footer",       "credit_line",
      "currency", "status",    "print_count",  "width",    "customer_owes"};
  EXPECT_EQ(keys, want);

  EXPECT_EQ(j["sale_id"], id);
  EXPECT_EQ(j["shop_name"], "Kofi Stores");
  EXPECT_EQ(j["address"], "Market Road, Kumasi");
  EXPECT_EQ(j["phone"], "024 000 0000");
  EXPECT_EQ(j["tin"], "C0001234567");
  EXPECT_EQ(j["receipt_no"], 1007);
  EXPECT_EQ(j["date"], "Tuesday, 05-Mar-2024 2:07:09 PM");
  EXPECT_EQ(j["served_by"], "Ama Mensah");
  EXPECT_EQ(j["customer"], "Yaw");
  ASSERT_EQ(j["items"].size(), 2u);
  // Compared as dumped text so that the key order inside an item is checked as well.
  EXPECT_EQ(j["items"][0].dump(), R"({"name":"Milo","qty":2,"unit_price":1250,"line_total":2500})");
  EXPECT_EQ(j["items"][1]["name"], "Sugar (Pack)");
  // 2 * 1250 + 1 * 2000.
  EXPECT_EQ(j["subtotal"], 4500);
  EXPECT_EQ(j["discount"], 0);
  EXPECT_EQ(j["total"], 4500);
  EXPECT_EQ(j["cash"], 4000);
  EXPECT_EQ(j["momo"], 500);
  EXPECT_EQ(j["momo_ref"], "MM123");
  // Amounts are in hundredths of a cedi, so 4500 is read out as forty five.
  EXPECT_EQ(j["amount_words"], "Forty Five Ghana Cedis Only");
  EXPECT_EQ(j["tax_note"], "Prices include VAT");
  // Neither the footer nor the currency is set by this test, so the default texts are expected.
  EXPECT_EQ(j["footer"], "Thank you. Please come again!");
  EXPECT_EQ(j["credit_line"], "Software: Zemora POS");
  // The two escaped bytes are the UTF-8 form of the cent sign.
  EXPECT_EQ(j["currency"], "GH\xC2\xA2");
  EXPECT_EQ(j["status"], "completed");
  EXPECT_EQ(j["print_count"], 0);
  EXPECT_EQ(j["width"], 32);
  EXPECT_EQ(j["customer_owes"], 0);
}

TEST_F(BuildReceipt, BlankCustomerAndMomoReferenceBecomeEmptyTexts) {
  // Both texts are stored as NULL and must turn into empty strings. No width is set here, so the
  // default of 48 applies.
  int64_t id = addSale(1, {{"Milo", 1, 1250}}, 1250, 0, 0, 0, nullptr, nullptr);
  Receipt r = buildReceipt(*db, id);
  EXPECT_EQ(r.customer, "");
  EXPECT_EQ(r.momoRef, "");
  EXPECT_EQ(r.width, 48);
}

TEST_F(BuildReceipt, CreditSaleShowsTheBalanceAsItIsNow) {
  // A negative balance has to pass through as it is, not be cut to 0.
  struct Case {
    int64_t balance;
  } cases[] = {{2500}, {0}, {-300}};
  int64_t receipt = 10;
  for (const auto& c : cases) {
    int64_t cust = db->insert(
        "INSERT INTO customers(name, balance, created_at) VALUES('Esi', ?, '2024-03-01 08:00:00')",
        {c.balance});
    // 1500 cash and 1000 on credit cover 2 * 1250. addSale() leaves the balance alone, so the
    // receipt must show the customer's stored balance and not this sale's 1000.
    int64_t id = addSale(receipt++, {{"Milo", 2, 1250}}, 1500, 0, 1000, cust, "Esi", nullptr);
    EXPECT_EQ(buildReceipt(*db, id).customerOwes, c.balance);
    db->exec("UPDATE customers SET balance = balance + 100 WHERE id = ?", {cust});
    EXPECT_EQ(buildReceipt(*db, id).customerOwes, c.balance + 100) << "a reprint reads it again";
  }
  // A customer sale without credit owes nothing on the receipt.
  int64_t cust = db->insert(
      "INSERT INTO customers(name, balance, created_at) VALUES('Kwame', 900, '2024-03-01')");
  // The customer has a balance of 900, but the sale was paid fully in cash, so the credit part of
  // the sale decides whether a balance is shown.
  int64_t id = addSale(receipt++, {{"Milo", 1, 1250}}, 1250, 0, 0, cust, "Kwame", nullptr);
  EXPECT_EQ(buildReceipt(*db, id).customerOwes, 0);
}

TEST_F(BuildReceipt, VoidedSaleKeepsItsLinesAndAmounts) {
  int64_t id = addSale(5, {{"Milo", 3, 1250}}, 3750, 0, 0, 0, nullptr, nullptr);
  // Only the sales row is changed, so the line and its 3 * 1250 = 3750 must still be on the
  // receipt.
  db->exec(
      "UPDATE sales SET status = 'voided', void_reason = 'wrong item', print_count = 2 "
      "WHERE id = ?",
      {id});
  Receipt r = buildReceipt(*db, id);
  EXPECT_EQ(r.status, "voided");
  EXPECT_EQ(r.printCount, 2);
  EXPECT_EQ(r.total, 3750);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].qty, 3);
}

TEST_F(BuildReceipt, UnknownSaleIsNoRows) {
  // No sale has been added, so the id cannot exist; the failure is an exception, not an empty
  // receipt.
  EXPECT_THROW(buildReceipt(*db, 999), NoRows);
}

}  // namespace
}  // namespace zemora
