// The small shop whose every report figure the tests check by hand. "Now"
// is Wednesday 2026-03-04 12:00; the shop trades on Friday 27 February,
// Tuesday 3 March (a night shift until 00:30) and today.
//
// Products (cost / sell, reorder level, stock at the end):
//   Milo 400g   Drinks  2000 / 2500  reorder 50  opening 40 -> 44 (a "Six pack" of 6, an old pack
//   off) Sugar cube  Food      80 /  100  reorder 10  opening 200 -> 157 (a "Box" of 12 at 1100)
//   Candle      (none)   200 /  300  reorder 0   stock 0
//   Rice 5kg    Food    8000 / 10000 reorder 12  opening 3 -> 12
//   Old soap    inactive, stock 3
//
// Sales (receipt: time, shift, lines, payment):
//   1 A  02-27 10:00    S1  Milo x2                          cash 5000
//   2 B  03-03 10:00    S2  Sugar Box x2 + Sugar x3, -100     momo 2400
//   3 C  03-03 15:00    S2  Milo x1                           credit 2500 (Yaw)
//   4 D  03-03 16:00    S2  Milo x1                           cash 2500, voided 03-04 08:30
//   5 E  03-03 23:59:59 S2  Sugar x5                          card 500
//   6 F  03-04 00:00:00 S2  Milo x1                           cash 2000 + momo 500
//   7 G  03-04 09:30    S3  Milo x2 + Sugar x10               cash 6000 (given 10000)
//
// Shifts (Kofi): S1 02-27 08:00-18:00 float 10000, balanced; S2 03-03 08:00
// to 03-04 00:30 float 10000, counted 12500 (expected 13000, short 500);
// S3 03-04 07:00, open, float 10000 (sale G, payment 1000, pay-out 700, and
// the refund of D, which the admin voided with no shift of her own open).
//
// Expenses: 02-28 Rent 30000 (other); 03-02 Electricity 4000 (deleted);
// 03-03 Transport 1500 (drawer, S2); 03-04 Food 700 (drawer, S3); 03-20
// Water 900 (later this month).
// Stock: 01-15 Sugar +5 found; 02-27 17:00 Sugar -10 expired; 03-02 11:00
// delivery Rice 10 x 8000 + Milo 12 x 2000; 03-02 17:00 Milo -2 damaged;
// 03-03 06:00 count #1 Rice 13 -> 12; 03-04 08:00 Sugar +4 found.
// Customer Yaw owes 2500 from C and paid 1000 cash on 03-04 10:00 (S3).
// A second stock count is open since 03-04 11:00.
#pragma once

#include "report_shop.h"

namespace zemora::test {

class FixtureShop : public ReportShop {
 protected:
  FixtureShop() {
    esi = addUser(db(), "esi", "sales", "Esi Idle");
    drinks = category("Drinks");
    food = category("Food");
    std::string t0 = "2026-01-05 08:00:00";
    milo = product("Milo 400g", 2500, 2000, "tin", 50, drinks, 40, t0);
    sixPack = pack(milo, "Six pack", 6, 14000);
    pack(milo, "Old tray", 24, 50000, false);
    sugar = product("Sugar cube", 100, 80, "pc", 10, food, 200, t0);
    box = pack(sugar, "Box", 12, 1100);
    candle = product("Candle", 300, 200, "pc", 0, 0, 0, t0);
    rice = product("Rice 5kg", 10000, 8000, "bag", 12, food, 3, t0);
    product("Old soap", 500, 300, "pc", 0, 0, 3, t0, false);
    yaw = customer("Yaw Darko");
    customer("Efua Nyarko");

    adjust("2026-01-15 09:00:00", sugar, 5, "found", "Found extra stock");

    s1 = openShift(kofiUser, "2026-02-27 08:00:00", 10000);
    saleA = sale("2026-02-27 10:00:00", kofiUser, {{milo, 2}}, {.cash = 5000});
    audit("2026-02-27 11:00:00", kofiUser, "cart.remove_item", 0, "", {{"name", "Candle"}});
    adjust("2026-02-27 17:00:00", sugar, -10, "expired", "Expired");
    closeShift(s1, kofiUser, "2026-02-27 18:00:00", 15000);
    expense("2026-02-28", "Rent", 30000, "other", adminUser, "2026-02-28 09:00:00");

    int64_t light =
        expense("2026-03-02", "Electricity (ECG)", 4000, "momo", adminUser, "2026-03-02 09:00:00");
    deleteExpense(light, adminUser, "2026-03-02 09:05:00");
    delivery("2026-03-02 11:00:00", "Tema Foods", {{rice, 10, 8000}, {milo, 12, 2000}});
    adjust("2026-03-02 17:00:00", milo, -2, "damaged", "Damaged: Dented tins");

    count("2026-03-03 06:00:00", {{rice, 12}});
    s2 = openShift(kofiUser, "2026-03-03 08:00:00", 10000);
    saleB =
        sale("2026-03-03 10:00:00", kofiUser, {{sugar, 2, box}, {sugar, 3}}, {.momo = 2400}, 100);
    audit("2026-03-03 11:00:00", kofiUser, "cart.reduce_qty", 0, "", {{"name", "Milo 400g"}});
    expense("2026-03-03", "Transport", 1500, "drawer", kofiUser, "2026-03-03 12:00:00");
    saleC = sale("2026-03-03 15:00:00", kofiUser, {{milo, 1}}, {.credit = 2500}, 0, yaw);
    saleD = sale("2026-03-03 16:00:00", kofiUser, {{milo, 1}}, {.cash = 2500});
    saleE = sale("2026-03-03 23:59:59", kofiUser, {{sugar, 5}}, {.card = 500});
    saleF = sale("2026-03-04 00:00:00", kofiUser, {{milo, 1}}, {.cash = 2000, .momo = 500});
    closeShift(s2, kofiUser, "2026-03-04 00:30:00", 12500, "Short by five cedis");

    s3 = openShift(kofiUser, "2026-03-04 07:00:00", 10000);
    adjust("2026-03-04 08:00:00", sugar, 4, "found", "Found extra stock");
    voidSale(saleD, adminUser, "2026-03-04 08:30:00", "Wrong item");
    audit("2026-03-04 09:00:00", kofiUser, "cart.clear_cart", 0, "", {{"total", 900}});
    saleG = sale("2026-03-04 09:30:00", kofiUser, {{milo, 2}, {sugar, 10}},
                 {.cash = 6000, .given = 10000});
    payment(yaw, kofiUser, "2026-03-04 10:00:00", 1000, "cash");
    expense("2026-03-04", "Food", 700, "drawer", kofiUser, "2026-03-04 10:30:00");
    openCount = db().insert(
        "INSERT INTO stock_counts(started_at, started_by, title) "
        "VALUES('2026-03-04 11:00:00', ?, 'Spot check')",
        {adminUser.id});
    expense("2026-03-20", "Water", 900, "other", adminUser, "2026-03-04 11:30:00");

    setNow("2026-03-04 12:00:00");
  }

  User esi;
  int64_t drinks = 0, food = 0, milo = 0, sixPack = 0, sugar = 0, box = 0, candle = 0, rice = 0;
  int64_t yaw = 0, s1 = 0, s2 = 0, s3 = 0, openCount = 0;
  int64_t saleA = 0, saleB = 0, saleC = 0, saleD = 0, saleE = 0, saleF = 0, saleG = 0;
};

}  // namespace zemora::test
