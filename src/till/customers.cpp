/*
 * Keeps customer records and takes payments against their credit. Each write validates the body
 * first and then runs in one transaction together with its audit entry. The running debt is held
 * in customers.balance: customerPayment lowers it in the same transaction that records the
 * payment, while getCustomer shows how it came about by merging credit sales with payments.
 * Customers are not deleted but made inactive, and the list shows active ones only.
 */
#include "till/customers.h"

#include "api/helpers.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "till/open_shift.h"
#include "util/error.h"
#include "util/money_text.h"
#include "util/text.h"

namespace zemora {
namespace {

// The body of create and update.
struct CustomerReq {
  std::string name, phone, note;
  int64_t credit_limit = 0;
  bool hasActive = false;
  bool active = true;
};

// The name is tested after its spaces are collapsed; phone and note are returned as typed, with
// only their trimmed length checked.
CustomerReq readCustomer(const Request& req) {
  json body = readJSON(req);
  CustomerReq c;
  c.name = collapseSpaces(jsonStr(body, "name"));
  c.phone = jsonStr(body, "phone");
  c.note = jsonStr(body, "note");
  c.credit_limit = jsonMoney(body, "credit_limit");
  // A missing or null active counts as true, so removing a customer takes an explicit false.
  c.hasActive = body.contains("active") && !body["active"].is_null();
  c.active = c.hasActive ? jsonBool(body, "active") : true;
  if (c.name.size() < 2) throw ApiError(400, "Enter the customer's name.");
  checkLength(c.name, kMaxName, "name");
  checkLength(trim(c.phone), kMaxPhone, "phone number");
  checkLength(trim(c.note), kMaxNote, "note");
  return c;
}

}  // namespace

Reply listCustomers(Context& ctx, Request& req, const User* user) {
  std::string q = trim(req.query("q"));
  std::string sql =
      "SELECT c.id, c.name, c.phone, c.note, c.balance, c.credit_limit, c.active, c.created_at, "
      "(SELECT created_at FROM sales WHERE customer_id = c.id ORDER BY created_at DESC, id DESC "
      "LIMIT 1) AS last_purchase, "
      "(SELECT at FROM customer_payments WHERE customer_id = c.id ORDER BY at DESC, id DESC "
      "LIMIT 1) AS last_payment "
      "FROM customers c WHERE c.active = 1 ";
  Args args;
  if (!q.empty()) {
    // The search text goes in as bound arguments and not as SQL; it is pushed twice because name
    // and phone each have their own placeholder.
    sql += "AND (c.name LIKE ? OR c.phone LIKE ?) ";
    args.push_back("%" + q + "%");
    args.push_back("%" + q + "%");
  }
  if (req.query("owing") == "1") sql += "AND c.balance > 0 ";
  sql += "ORDER BY c.balance DESC, c.name COLLATE NOCASE";
  return ctx.db->queryMaps(sql, args);
}

Reply createCustomer(Context& ctx, Request& req, const User* user) {
  CustomerReq c = readCustomer(req);
  // Only an admin decides how much credit a customer gets.
  if (!IsAdmin(user)) c.credit_limit = 0;
  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    int64_t newId = tx.insert(
        "INSERT INTO customers(name, phone, note, credit_limit, created_at) VALUES(?,?,?,?,?)",
        {c.name, nullStr(c.phone), nullStr(c.note), c.credit_limit, nowStr()});
    audit(tx, user, "customer.create", newId, "customer", {{"name", c.name}});
    return newId;
  });
  return json{{"id", id}};
}

// The ledger joins two SELECTs with UNION ALL, so both must give the same nine columns in the same
// order; payments fill receipt_no with NULL. At equal times kind DESC puts 'sale' above 'payment'.
// The LEFT JOINs keep entries that have no matching user. Only the newest 500 entries are
// returned, so the balance is taken from the customer row and not from adding up the ledger.
Reply getCustomer(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  Pool& db = *ctx.db;
  json customer = db.queryMap("SELECT * FROM customers WHERE id = ?", {id});
  // Credit sales and payments, newest first; voided sales stay with their reason.
  json ledger = db.queryMaps(
      "SELECT * FROM ("
      " SELECT 'sale' AS kind, s.id AS ref_id, s.created_at AS at, s.receipt_no AS receipt_no,"
      "  s.paid_credit AS amount, s.status AS status, u.full_name AS by_name, NULL AS method,"
      "  CASE WHEN s.status = 'voided' THEN s.void_reason END AS note"
      " FROM sales s LEFT JOIN users u ON u.id = s.user_id"
      " WHERE s.customer_id = ? AND s.paid_credit > 0"
      " UNION ALL"
      " SELECT 'payment', p.id, p.at, NULL, p.amount, 'completed', u.full_name, p.method, p.note"
      " FROM customer_payments p LEFT JOIN users u ON u.id = p.user_id"
      " WHERE p.customer_id = ?"
      ") ORDER BY at DESC, kind DESC, ref_id DESC LIMIT 500",
      {id, id});
  return json{{"customer", customer}, {"ledger", ledger}};
}

// All five fields are written each time, so the client has to send the whole record and not just
// what changed.
Reply updateCustomer(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  CustomerReq c = readCustomer(req);
  withTx(*ctx.db, [&](Tx& tx) {
    // An unknown customer is a 404 rather than a silent success.
    json was = tx.queryMap("SELECT balance FROM customers WHERE id = ?", {id});
    // A non-zero balance blocks removal because listCustomers hides inactive customers, and the
    // debt would disappear from the list with them.
    if (!c.active && was["balance"].get<int64_t>() != 0) {
      throw ApiError(409,
                     "This customer still owes money. Clear the balance before removing them.");
    }
    tx.exec(
        "UPDATE customers SET name = ?, phone = ?, note = ?, credit_limit = ?, active = ? "
        "WHERE id = ?",
        {c.name, nullStr(c.phone), nullStr(c.note), c.credit_limit, c.active ? 1 : 0, id});
    audit(tx, user, "customer.update", id, "customer",
          {{"name", c.name}, {"credit_limit", c.credit_limit}, {"active", c.active}});
  });
  return {};
}

Reply customerPayment(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  int64_t amount = jsonMoney(body, "amount");
  std::string method = jsonStr(body, "method");
  std::string note = jsonStr(body, "note");
  if (amount <= 0) throw ApiError(400, "Enter the amount paid.");
  checkLength(trim(note), kMaxNote, "note");
  // An unknown or missing method is taken as cash rather than refused, and so is linked to the
  // receiver's open shift below.
  if (method != "cash" && method != "momo" && method != "card") method = "cash";

  int64_t balance = withTx(*ctx.db, [&](Tx& tx) {
    json cust = tx.queryMap("SELECT name, balance FROM customers WHERE id = ?", {id});
    std::string name = cust["name"].get<std::string>();
    int64_t owed = cust["balance"].get<int64_t>();
    // With 5000 owed, 2000 is accepted and leaves 3000, while 6000 is refused, so a payment cannot
    // push the balance below zero.
    if (amount > owed) {
      throw ApiError(400, strf("%s only owes %s.", name.c_str(), formatMoney(owed).c_str()));
    }
    // Cash goes into the receiver's drawer when a shift is open; none is needed.
    json shift = nullptr;
    if (method == "cash") {
      if (auto open = openShiftID(tx, user->id)) shift = *open;
    }
    tx.insert(
        "INSERT INTO customer_payments(customer_id, at, amount, method, shift_id, user_id, note) "
        "VALUES(?,?,?,?,?,?,?)",
        {id, nowStr(), amount, method, shift, user->id, nullStr(note)});
    // RETURNING gives the balance after the subtraction from the same statement, so the audit
    // entry and the reply carry the stored figure.
    int64_t after = tx.queryInt(
        "UPDATE customers SET balance = balance - ? WHERE id = ? RETURNING balance", {amount, id});
    audit(tx, user, "customer.payment", id, "customer",
          {{"name", name}, {"amount", amount}, {"method", method}, {"balance_after", after}});
    return after;
  });
  return json{{"balance", balance}};
}

}  // namespace zemora
