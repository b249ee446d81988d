// Customers, credit limits, balances, payments and the ledger.
#include <gtest/gtest.h>

#include "till_fixture.h"
#include "util/money.h"

namespace zemora::test {
namespace {

// Helpers that act through the API and look at the result in the database. balance() reads the
// stored column, while ledgerBalance() works the same figure out from the sales and payments, so
// comparing the two shows a stored balance that has drifted.
class CustomersTest : public TillTest {
 protected:
  // Returns the new id, or 0 when the answer is an object without one. EXPECT_EQ is used because
  // ASSERT_EQ needs a function that returns void.
  int64_t addCustomer(Client& c, const json& body) {
    Resp r = c.post("/api/customers", body);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("id", int64_t{0});
  }
  Resp pay(Client& c, int64_t customer, const json& body) {
    return c.post("/api/customers/" + std::to_string(customer) + "/payments", body);
  }
  int64_t balance(int64_t customer) {
    return db().queryInt("SELECT balance FROM customers WHERE id = ?", {customer});
  }
  // What the balance must be: completed credit sales less payments.
  int64_t ledgerBalance(int64_t customer) {
    // A sum over no rows is NULL, which coalesce turns into 0. A voided sale drops out through its
    // status, and ?1 binds the one id in both halves.
    return db().queryInt(
        "SELECT (SELECT coalesce(sum(paid_credit), 0) FROM sales WHERE customer_id = ?1 "
        "AND status = 'completed') - "
        "(SELECT coalesce(sum(amount), 0) FROM customer_payments WHERE customer_id = ?1)",
        {customer});
  }
};

TEST_F(CustomersTest, CreateCleansTheNameAndOnlyAdminsGiveCredit) {
  // Runs of spaces and tabs in the name become one space, the phone is trimmed, and a blank note
  // is stored as NULL. The credit limit kofi sends is not refused but stored as 0.
  int64_t byCashier = addCustomer(kofi, {{"name", "  Yaw \t  Mensah "},
                                         {"phone", " 024 111 2222 "},
                                         {"note", "   "},
                                         {"credit_limit", 5000}});
  json row = db().queryMap("SELECT * FROM customers WHERE id = ?", {byCashier});
  EXPECT_EQ(row["name"], "Yaw Mensah");
  EXPECT_EQ(row["phone"], "024 111 2222");
  EXPECT_EQ(row["note"], nullptr);
  EXPECT_EQ(row["credit_limit"], 0);
  EXPECT_EQ(row["balance"], 0);
  EXPECT_EQ(row["active"], 1);
  EXPECT_EQ(lastAudit("customer.create"), json({{"name", "Yaw Mensah"}}));

  int64_t byAdmin = addCustomer(admin, {{"name", "Efua"}, {"credit_limit", 5000}});
  EXPECT_EQ(db().queryInt("SELECT credit_limit FROM customers WHERE id = ?", {byAdmin}), 5000);

  // " A  " has four characters but one after trimming, so the length must be judged on the cleaned
  // name.
  for (const json& body : {json{{"name", " A  "}}, json{{"name", "   "}}, json::object()}) {
    Resp r = kofi.post("/api/customers", body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.error(), "Enter the customer's name.");
  }
  // "Ab" is long enough as a name, which leaves the credit limit that is not a number as the
  // reason for the 400.
  EXPECT_EQ(kofi.post("/api/customers", {{"name", "Ab"}, {"credit_limit", "lots"}}).status, 400);
  // The two accepted customers and no more: a refused request leaves neither a row nor an audit
  // entry.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM customers"), 2);
  EXPECT_EQ(auditCount("customer.create"), 2);
}

TEST_F(CustomersTest, PaymentsBringTheBalanceDownToZeroAndNoFurther) {
  int64_t yaw = addCustomer(admin, {{"name", "Yaw"}});
  creditSale(yaw, 123456);
  // One hundredth more than is owed. The whole payment is refused, not cut down to the balance.
  Resp over = pay(kofi, yaw, {{"amount", 123457}});
  EXPECT_EQ(over.status, 400);
  EXPECT_EQ(over.error(), "Yaw only owes 1,234.56.");
  EXPECT_EQ(balance(yaw), 123456);

  Resp part = pay(kofi, yaw, {{"amount", 23456}, {"method", "momo"}, {"note", " half "}});
  ASSERT_EQ(part.status, 200) << part.text;
  // 123456 - 23456 = 100000, and the audit entry below carries the same figure as balance_after.
  EXPECT_EQ(part.body, json({{"balance", 100000}}));
  EXPECT_EQ(
      lastAudit("customer.payment"),
      json({{"name", "Yaw"}, {"amount", 23456}, {"method", "momo"}, {"balance_after", 100000}}));
  Resp all = pay(kofi, yaw, {{"amount", 100000}});
  EXPECT_EQ(all.body, json({{"balance", 0}}));
  // Compared before the balance is overwritten by hand below; after that the ledger no longer
  // explains it.
  EXPECT_EQ(balance(yaw), ledgerBalance(yaw));

  // Nothing owed (or owed to them): every payment is refused.
  Resp zero = pay(kofi, yaw, {{"amount", 1}});
  EXPECT_EQ(zero.status, 400);
  EXPECT_EQ(zero.error(), "Yaw only owes 0.00.");
  // Written straight into the table to get a customer the shop owes 2.50.
  db().exec("UPDATE customers SET balance = -250 WHERE id = ?", {yaw});
  EXPECT_EQ(pay(kofi, yaw, {{"amount", 1}}).error(), "Yaw only owes -2.50.");
  // The partial and the final payment; the refused ones are not audited.
  EXPECT_EQ(auditCount("customer.payment"), 2);
}

// Amounts are whole hundredths, so 5 reads "0.05" and 100000 reads "1,000.00". The cases cover the
// padding of small amounts, the thousands separators, the minus sign and the largest figure.
TEST_F(CustomersTest, OnlyOwesMessageWritesTheBalanceAsFigures) {
  int64_t yaw = addCustomer(admin, {{"name", "Yaw"}});
  struct Case {
    int64_t balance;
    std::string shown;
  } cases[] = {
      {5, "0.05"},          {99999, "999.99"},
      {100000, "1,000.00"}, {100000000, "1,000,000.00"},
      {-1, "-0.01"},        {kMaxAmount - 1, "9,999,999,999.99"},
  };
  // Each balance is below kMaxAmount, so each payment is refused and the message shows the balance
  // just set.
  for (const auto& c : cases) {
    db().exec("UPDATE customers SET balance = ? WHERE id = ?", {c.balance, yaw});
    // The largest amount a payment may bring in.
    Resp r = pay(kofi, yaw, {{"amount", kMaxAmount}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.error(), "Yaw only owes " + c.shown + ".");
  }
}

// A zero, negative or missing amount gets the same message. The id 9999 is well formed but
// unknown, hence 404, while 0 is not accepted as an id at all, hence 400.
TEST_F(CustomersTest, PaymentRefusals) {
  int64_t yaw = addCustomer(admin, {{"name", "Yaw"}});
  creditSale(yaw, 500);
  struct Case {
    std::string path;
    json body;
    int status;
    std::string error;
  } cases[] = {
      {std::to_string(yaw), {{"amount", 0}}, 400, "Enter the amount paid."},
      {std::to_string(yaw), {{"amount", -10}}, 400, "Enter the amount paid."},
      {std::to_string(yaw), {{"method", "cash"}}, 400, "Enter the amount paid."},
      {"9999", {{"amount", 10}}, 404, "Not found"},
      {"0", {{"amount", 10}}, 400, "invalid id"},
  };
  for (const auto& c : cases) {
    Resp r = kofi.post("/api/customers/" + c.path + "/payments", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
  // No refusal may have touched the balance or left a payment row.
  EXPECT_EQ(balance(yaw), 500);
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM customer_payments"), 0);
}

// The shift is that of the user who takes the payment, not of the one who made the sale. Cash is
// booked to it; momo and card payments are booked to no shift.
TEST_F(CustomersTest, CashPaymentsGoIntoTheReceiversDrawer) {
  int64_t yaw = addCustomer(admin, {{"name", "Yaw"}});
  creditSale(yaw, 10000);
  // No shift open: accepted, booked to no shift.
  ASSERT_EQ(pay(kofi, yaw, {{"amount", 100}}).status, 200);
  int64_t k = openShift(kofi, 0);
  int64_t e = openShift(esi, 0);
  // A shift of 0 stands for NULL in shift_id. An unknown method such as "cheque" and an empty one
  // are both stored as cash, so they count in the drawer too.
  struct Case {
    Client* who;
    std::string method;
    std::string stored;
    int64_t shift;
  } cases[] = {
      {&kofi, "cash", "cash", k},   {&kofi, "momo", "momo", 0}, {&kofi, "card", "card", 0},
      {&kofi, "cheque", "cash", k}, {&kofi, "", "cash", k},     {&esi, "cash", "cash", e},
  };
  for (const auto& c : cases) {
    Resp r = pay(*c.who, yaw, {{"amount", 100}, {"method", c.method}});
    ASSERT_EQ(r.status, 200) << c.method;
    // The highest id is the payment just made.
    json row =
        db().queryMap("SELECT method, shift_id FROM customer_payments ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(row["method"], c.stored) << c.method;
    EXPECT_EQ(row["shift_id"], c.shift ? json(c.shift) : json(nullptr)) << c.method;
  }
  // The oldest payment was taken before any shift was opened, and opening one later does not claim
  // it.
  EXPECT_EQ(db().queryInt("SELECT shift_id IS NULL FROM customer_payments ORDER BY id LIMIT 1"), 1);
  json fk = admin.get("/api/shifts/" + std::to_string(k)).body["figures"];
  // Three payments of 100 stored as cash: "cash", "cheque" and the empty method. Kofi's momo and
  // card payments and the one before the shift are left out.
  EXPECT_EQ(fk["collections"], 300);
  EXPECT_EQ(fk["expected_cash"], 300);
  EXPECT_EQ(admin.get("/api/shifts/" + std::to_string(e)).body["figures"]["collections"], 100);
  // One payment before the shifts and six from the table, 100 each. The customer's balance falls
  // whatever the method.
  EXPECT_EQ(balance(yaw), 10000 - 700);
  EXPECT_EQ(balance(yaw), ledgerBalance(yaw));
}

// Updates are refused to kofi, a customer can be deactivated at a zero balance, and leaving
// "active" out means true.
TEST_F(CustomersTest, UpdateRulesForActiveAndBalance) {
  int64_t yaw = addCustomer(admin, {{"name", "Yaw"}});
  std::string path = "/api/customers/" + std::to_string(yaw);

  EXPECT_EQ(kofi.put(path, {{"name", "Yaw"}}).status, 403);
  // The name is cleaned as on creation, and a negative credit limit is stored as it is.
  Resp r = admin.put(
      path,
      {{"name", "  Yaw   Boateng "}, {"phone", "020"}, {"credit_limit", -300}, {"active", false}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body, json({{"ok", true}}));
  json row = db().queryMap("SELECT * FROM customers WHERE id = ?", {yaw});
  EXPECT_EQ(row["name"], "Yaw Boateng");
  EXPECT_EQ(row["phone"], "020");
  EXPECT_EQ(row["credit_limit"], -300);
  EXPECT_EQ(row["active"], 0);
  EXPECT_EQ(lastAudit("customer.update"),
            json({{"name", "Yaw Boateng"}, {"credit_limit", -300}, {"active", false}}));
  // The one customer is now inactive, so the list is empty.
  EXPECT_EQ(kofi.get("/api/customers").body, json::array());

  // An update without "active" brings the customer back.
  ASSERT_EQ(admin.put(path, {{"name", "Yaw Boateng"}}).status, 200);
  EXPECT_EQ(db().queryInt("SELECT active FROM customers WHERE id = ?", {yaw}), 1);
  EXPECT_EQ(lastAudit("customer.update")["active"], true);

  // A balance of either sign blocks the removal with the same message: 200 owed by the customer
  // and 200 owed to them.
  for (int64_t owed : {200, -200}) {
    db().exec("UPDATE customers SET balance = ? WHERE id = ?", {owed, yaw});
    Resp refused = admin.put(path, {{"name", "Yaw"}, {"active", false}});
    EXPECT_EQ(refused.status, 409) << owed;
    EXPECT_EQ(refused.error(),
              "This customer still owes money. Clear the balance before removing them.");
    EXPECT_EQ(db().queryInt("SELECT active FROM customers WHERE id = ?", {yaw}), 1);
  }
  // Payments are taken from inactive customers too.
  db().exec("UPDATE customers SET balance = 200, active = 0 WHERE id = ?", {yaw});
  EXPECT_EQ(pay(kofi, yaw, {{"amount", 200}}).body["balance"], 0);

  // One letter is too short here as well.
  Resp bad = admin.put(path, {{"name", "Y"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "Enter the customer's name.");
  Resp unknown = admin.put("/api/customers/9999", {{"name", "Nobody"}});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.error(), "Not found");
  // The deactivation and the reactivation. The 403, both 409s, the 400 and the 404 leave no entry.
  EXPECT_EQ(auditCount("customer.update"), 2);
}

// Balances end as Cal 900 - 100 = 800, Ama 0, and Bea 0 because her only sale is voided. Gone is
// inactive and must not be listed.
TEST_F(CustomersTest, ListFiltersAndOrders) {
  int64_t ama = addCustomer(admin, {{"name", "ama owusu"}, {"phone", "0241234567"}});
  int64_t bea = addCustomer(admin, {{"name", "Bea"}, {"phone", "0550000000"}});
  int64_t cal = addCustomer(admin, {{"name", "Cal"}});
  int64_t gone = addCustomer(admin, {{"name", "Gone"}});
  ASSERT_EQ(
      admin.put("/api/customers/" + std::to_string(gone), {{"name", "Gone"}, {"active", false}})
          .status,
      200);
  creditSale(cal, 900);
  int64_t s = creditSale(bea, 300);
  voidSale(s, 0, "Mistake");
  ASSERT_EQ(pay(kofi, cal, {{"amount", 100}}).status, 200);

  auto ids = [](const Resp& r) {
    std::vector<int64_t> out;
    for (const auto& c : r.body) out.push_back(c["id"]);
    return out;
  };
  // Highest balance first, then by name without regard to case.
  EXPECT_EQ(ids(kofi.get("/api/customers")), (std::vector<int64_t>{cal, ama, bea}));
  EXPECT_EQ(ids(kofi.get("/api/customers?owing=1")), (std::vector<int64_t>{cal}));
  // The query decodes to " OWU ": it is trimmed and found inside "ama owusu" in spite of the case.
  EXPECT_EQ(ids(kofi.get("/api/customers?q=%20OWU%20")), (std::vector<int64_t>{ama}));
  // The search looks at the phone number too.
  EXPECT_EQ(ids(kofi.get("/api/customers?q=0550")), (std::vector<int64_t>{bea}));
  // Searching by name does not bring back an inactive customer.
  EXPECT_EQ(ids(kofi.get("/api/customers?q=gone")), (std::vector<int64_t>{}));

  json rows = kofi.get("/api/customers").body;
  // Rows come in the order checked above: 0 is Cal, 1 is Ama, 2 is Bea.
  EXPECT_EQ(rows[0]["balance"], 800);
  EXPECT_TRUE(rows[0]["last_purchase"].is_string());
  EXPECT_TRUE(rows[0]["last_payment"].is_string());
  EXPECT_EQ(rows[1]["last_purchase"], nullptr);
  EXPECT_EQ(rows[1]["last_payment"], nullptr);
  EXPECT_TRUE(rows[2]["last_purchase"].is_string());  // a voided sale still counts
  // Fixes the number of fields in a row, so a field added to or dropped from the list fails here.
  EXPECT_EQ(rows[0].size(), 10u);
}

// Makes a sale, a payment and a second sale, then voids the second. The clock is moved between
// them so that the order does not rest on entries with equal times.
TEST_F(CustomersTest, LedgerListsCreditSalesAndPaymentsNewestFirst) {
  int64_t yaw = addCustomer(admin, {{"name", "Yaw"}});
  int64_t s1 = creditSale(yaw, 5000);
  shiftClock(std::chrono::seconds(60));
  ASSERT_EQ(pay(kofi, yaw, {{"amount", 1000}, {"method", "momo"}, {"note", "first"}}).status, 200);
  int64_t p1 = db().queryInt("SELECT max(id) FROM customer_payments");
  shiftClock(std::chrono::seconds(120));
  int64_t s2 = creditSale(yaw, 700);
  // Sales with no credit part are not ledger entries.
  insertSale({.user = kofiUser.id, .customer = yaw, .cash = 999});
  shiftClock(std::chrono::seconds(180));
  // Voiding takes the 700 out of the balance but keeps the entry, with the reason as its note.
  voidSale(s2, 0, "Wrong customer");

  Resp r = kofi.get("/api/customers/" + std::to_string(yaw));
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["customer"]["name"], "Yaw");
  // 5000 - 1000; the voided 700 and the cash sale of 999 play no part.
  EXPECT_EQ(r.body["customer"]["balance"], 4000);
  EXPECT_EQ(r.body["customer"]["balance"], ledgerBalance(yaw));
  const json& l = r.body["ledger"];
  // Two credit sales and one payment; the cash sale is missing.
  ASSERT_EQ(l.size(), 3u);
  json sale2 = l[0];
  EXPECT_EQ(sale2["kind"], "sale");
  EXPECT_EQ(sale2["ref_id"], s2);
  EXPECT_EQ(sale2["status"], "voided");
  EXPECT_EQ(sale2["note"], "Wrong customer");
  EXPECT_EQ(sale2["amount"], 700);
  // The method belongs to payments and is null for a sale, just as receipt_no is null for a
  // payment below.
  EXPECT_EQ(sale2["method"], nullptr);
  EXPECT_EQ(sale2["by_name"], "kofi");
  // Comparing the whole object also catches extra or missing fields. "at" is compared with itself,
  // so its value is left open.
  EXPECT_EQ(l[1], json({{"kind", "payment"},
                        {"ref_id", p1},
                        {"at", l[1]["at"]},
                        {"receipt_no", nullptr},
                        {"amount", 1000},
                        {"status", "completed"},
                        {"by_name", "kofi"},
                        {"method", "momo"},
                        {"note", "first"}}));
  EXPECT_EQ(l[2]["ref_id"], s1);
  EXPECT_EQ(l[2]["status"], "completed");
  // A completed sale has no void reason to show.
  EXPECT_EQ(l[2]["note"], nullptr);
  EXPECT_EQ(l[2]["receipt_no"], db().queryInt("SELECT receipt_no FROM sales WHERE id = ?", {s1}));

  Resp missing = kofi.get("/api/customers/9999");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Not found");
}

}  // namespace
}  // namespace zemora::test
