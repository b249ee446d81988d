// A server with an admin and two cashiers signed in, and helpers that put
// sales straight into the database the way the till and voids write them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "store/clock.h"
#include "support/server.h"

namespace zemora::test {

struct SaleRow {
  int64_t user = 0;
  int64_t shift = 0;  // 0: none
  int64_t customer = 0;
  int64_t cash = 0, momo = 0, card = 0, credit = 0;
  int64_t given = -1;  // cash handed over; -1: exactly the cash part
  // A voided sale: its refund goes to `voidShift` (0: none).
  bool voided = false;
  int64_t voidShift = 0;
  std::string reason = "Wrong item";
};

class TillTest : public ::testing::Test {
 protected:
  TillTest()
      : admin(signedIn(server, "ama", "admin", &adminUser)),
        kofi(signedIn(server, "kofi", "sales", &kofiUser)),
        esi(signedIn(server, "esi", "sales", &esiUser)) {}
  ~TillTest() override { resetClock(); }

  Pool& db() { return server.db(); }

  int64_t insertSale(const SaleRow& s) {
    int64_t total = s.cash + s.momo + s.card + s.credit;
    int64_t given = s.given < 0 ? s.cash : s.given;
    return db().insert(
        "INSERT INTO sales(receipt_no, created_at, user_id, shift_id, customer_id, subtotal, "
        "discount, total, cost_total, paid_cash, paid_momo, paid_card, paid_credit, "
        "amount_given, change_given, status, voided_at, voided_by, void_reason, void_shift_id) "
        "VALUES(?,?,?,?,?,?,0,?,0,?,?,?,?,?,?,?,?,?,?,?)",
        {++receipt, nowStr(), s.user, s.shift ? json(s.shift) : json(nullptr),
         s.customer ? json(s.customer) : json(nullptr), total, total, s.cash, s.momo, s.card,
         s.credit, given, given - s.cash, s.voided ? "voided" : "completed",
         s.voided ? json(nowStr()) : json(nullptr), s.voided ? json(adminUser.id) : json(nullptr),
         s.voided ? json(s.reason) : json(nullptr),
         s.voided && s.voidShift ? json(s.voidShift) : json(nullptr)});
  }

  // A completed credit sale puts its credit part on the customer's account.
  int64_t creditSale(int64_t customer, int64_t credit, int64_t shift = 0) {
    int64_t id =
        insertSale({.user = kofiUser.id, .shift = shift, .customer = customer, .credit = credit});
    db().exec("UPDATE customers SET balance = balance + ? WHERE id = ?", {credit, customer});
    return id;
  }

  // Voids a sale as the void of the sales side does: status, reason, refund
  // shift, and the credit part taken off the customer's account.
  void voidSale(int64_t saleId, int64_t voidShift, const std::string& reason) {
    db().exec(
        "UPDATE sales SET status = 'voided', voided_at = ?, voided_by = ?, void_reason = ?, "
        "void_shift_id = ? WHERE id = ?",
        {nowStr(), adminUser.id, reason, voidShift ? json(voidShift) : json(nullptr), saleId});
    db().exec(
        "UPDATE customers SET balance = balance - (SELECT paid_credit FROM sales WHERE id = ?) "
        "WHERE id = (SELECT customer_id FROM sales WHERE id = ?)",
        {saleId, saleId});
  }

  int64_t openShift(Client& c, int64_t openingFloat) {
    Resp r = c.post("/api/shifts", {{"opening_float", openingFloat}});
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("id", int64_t{0});
  }

  int64_t auditCount(const std::string& action) {
    return db().queryInt("SELECT count(*) FROM audit_log WHERE action = ?", {action});
  }

  json lastAudit(const std::string& action) {
    return json::parse(
        db().queryText("SELECT details FROM audit_log WHERE action = ? ORDER BY id DESC LIMIT 1",
                       {action})
            .value_or("null"));
  }

  TestServer server;
  User adminUser, kofiUser, esiUser;
  Client admin, kofi, esi;
  int64_t receipt = 1000;
};

}  // namespace zemora::test
