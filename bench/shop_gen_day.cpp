// One trading day of the generated shop: shifts, sales, voids, pay-outs,
// payments, deliveries, adjustments, counts and expenses, in time order.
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

// The login is logged 40 seconds before the shift opens, held at midnight so that it can't fall
// before the day. Setting isOpen lets pay-outs, cart events and customer payments use this till.
void Gen::openShift(int s, int sec) {
  Shift& sh = shifts_[s];
  const Person& c = cashiers_[sh.cashier];
  std::string when = at(sec);
  audit(at(std::max(0, sec - 40)), &c, "auth.login", c.id, "user", nullptr);
  insShift_->i(sh.id).i(c.id).t(when).i(sh.openingFloat).run();
  audit(when, &c, "shift.open", sh.id, "shift", {{"opening_float", sh.openingFloat}});
  sh.isOpen = true;
}

// Draws a basket, settles how it is paid, then writes the sale, its lines and its stock movements.
// Short stock doesn't stop a sale; it is only logged as oversold. The shift's running figures are
// updated here too, because closeShift writes them out without querying the database.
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
  // Takes each weight off the draw until it falls inside one. A draw of 0.5 leaves 0.33, then
  // 0.14, which is below 0.2, so the sale gets three lines. The weights add up to 1.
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
    // A repeat of the same product in the same pack is dropped, not merged, so a sale can end up
    // with fewer lines than drawn but still has at least one. The same product may appear both
    // loose and in a pack.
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
    // The cost of one unit as sold, not of one piece: a pack of 12 at 50 a piece costs 600.
    // Multiplied by qty it gives the line's share of cost_total.
    l.unitCost = pr.cost * l.size;
    lines.push_back(std::move(l));
  }

  int64_t subtotal = 0, costTotal = 0;
  std::map<int, int64_t> wanted;
  for (const Line& l : lines) {
    subtotal += l.qty * l.price;
    costTotal += l.qty * l.unitCost;
    // Pieces needed per product over all its lines. One pack of 12 and 3 loose pieces want 15
    // together, though either line alone might be covered by the stock.
    wanted[l.product] += l.qty * l.size;
  }
  json shortItems = json::array();
  // Walks the lines rather than the map to list shortages in basket order. Erasing the entry keeps
  // a product on two lines from being listed twice. This must come before the movements are
  // booked, as it compares with the stock before the sale.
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
  // Five per cent, rounded down to a multiple of 10: 1990 gives 99, then 90. A subtotal below 200
  // gives 0, and then no discount is logged.
  if (chance(0.04)) discount = subtotal * 5 / 100 / 10 * 10;
  int64_t total = subtotal - discount;
  int64_t momo = 0, card = 0, credit = 0;
  int customer = -1;
  std::string momoRef;
  double pay = u();
  // One draw picks the way of paying: 2% on credit, 18% momo, 7% card, 3% split between momo and
  // cash, and the rest cash.
  if (pay < 0.02) {
    customer = static_cast<int>(between(0, customers_.size() - 1));
    Customer& c = customers_[customer];
    // A limit of 0 means no limit. A customer over the limit is taken off the sale altogether, so
    // the cash sale carries no customer.
    if (c.limit > 0 && c.balance + total > c.limit)
      customer = -1;  // over the limit: the customer pays cash instead
    else
      credit = total;
  } else if (pay < 0.20) {
    momo = total;
  } else if (pay < 0.27) {
    card = total;
  } else if (pay < 0.30) {
    // The momo half is cut down to a whole hundred: of 2750, 1300 is momo and 1450 cash. A total
    // below 200 leaves no momo part, so it is all cash.
    momo = total / 2 / 100 * 100;
  }
  if (momo > 0 && chance(0.7)) momoRef = "MP" + std::to_string(between(1000000000LL, 9999999999LL));
  // Taken as the remainder, so the four ways of paying add up to the total whatever the rounding
  // above did.
  int64_t cash = total - momo - card - credit;
  int64_t given = 0;
  if (cash > 0) {
    double g = u();
    // The customer hands over the exact sum or rounds it up. For 1230 that is 1230, 1500, 2000 or
    // 5000, and the change stored is what exceeds the cash due. Without a cash part, both stay 0.
    given = g < 0.4   ? cash
            : g < 0.7 ? roundUpTo(cash, 500)
                      : roundUpTo(cash, g < 0.9 ? 1000 : 5000);
  }
  int64_t printCount = chance(0.02) ? 0 : chance(0.003) ? 2 : 1;

  // The same number serves as row id and receipt number, which checkShop relies on.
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
    // Movements count pieces and take the cost of one piece, unlike the line, whose cost is for
    // the whole pack. Goods leaving are negative.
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
    // The void must come at least 20 seconds before the till closes, or before the data ends when
    // the till stays open. A sale at 13:50:00 with a delay of 20 minutes passes the limit of a
    // till closing at 14:05:00, so it is cancelled at 13:50:10 instead. If even that is too late,
    // the sale stands.
    int limit = sh.closes ? sh.closeSec - 20 : (lastDay_ ? nowSec_ : 86399);
    if (when2 > limit) when2 = sec + 10;
    if (when2 <= limit) {
      // The record is stored for the queued event to pick up by sale id; it is moved away here, so
      // nothing below may use it.
      toVoid_.emplace(id, std::move(rec));
      push(when2, kVoid, s, id);
    }
  }
}

// Undoes a sale from the record that sale() kept. The record is taken out of toVoid_ first, so a
// second event for the same sale would do nothing.
void Gen::voidSale(int64_t saleId, int sec) {
  auto it = toVoid_.find(saleId);
  if (it == toVoid_.end()) return;
  SaleRec rec = std::move(it->second);
  toVoid_.erase(it);
  Shift& sh = shifts_[rec.shift];
  // Needs at least two admins.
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
  // Momo, card and credit are taken back, but sh.cash stays and the cash goes to refunds, which
  // closeShift subtracts. Lowering sh.cash as well would take the money out twice: a voided cash
  // sale of 1000 leaves 1000 in cash and 1000 in refunds, nothing in the drawer.
  sh.salesCount--;
  sh.salesTotal -= rec.total;
  sh.momo -= rec.momo;
  sh.card -= rec.card;
  sh.credit -= rec.credit;
  sh.voidCount++;
  sh.refunds += rec.cash;
}

// Money taken from the drawer, between 200 and 5000 in steps of 50. It is tied to the shift and
// added to its payouts, so that the expected cash falls by the same sum.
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

// Leaves only an audit entry: no stock, sale or shift figure changes. One event in five clears the
// cart, two reduce a quantity and two remove an item.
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
  // The event was queued from the balance at the start of the day, and a void may have cleared the
  // debt since.
  if (c.balance <= 0) return;
  // Half the time the whole debt is paid, otherwise about half of it in whole hundreds: 5300 gives
  // 2600. A debt below 200 would round to 0, so the clamp makes it at least 1, and never more than
  // is owed.
  int64_t amount =
      chance(0.5) ? c.balance : std::clamp<int64_t>(c.balance / 2 / 100 * 100, 1, c.balance);
  double r = u();
  std::string method = r < 0.65 ? "cash" : r < 0.95 ? "momo" : "card";
  // The receiver: a cashier at an open till, else the owner.
  int till = -1;
  // With several tills open, the last one in the list takes the payment.
  for (size_t s = 0; s < shifts_.size(); ++s)
    if (shifts_[s].isOpen) till = static_cast<int>(s);
  const Person& by = till >= 0 ? cashiers_[shifts_[till].cashier] : admins_[0];
  // Only cash belongs to a shift. Momo and card payments get no shift and stay out of collections,
  // since they don't add to the drawer.
  int64_t shift = method == "cash" && till >= 0 ? shifts_[till].id : 0;
  std::string when = at(sec);
  insPayment_->i(c.id).t(when).i(amount).t(method).idOrNull(shift).i(by.id).null().run();
  c.balance -= amount;
  audit(when, &by, "customer.payment", c.id, "customer",
        {{"name", c.name}, {"amount", amount}, {"method", method}, {"balance_after", c.balance}});
  if (shift) shifts_[till].collections += amount;
}

// Works out what the drawer should hold and stores the figures gathered during the day. A float of
// 20000 with 50000 cash, 3000 collected, 1000 refunded and 2000 paid out gives 70000. The shift id
// is the last value bound, after all the figures.
void Gen::closeShift(int s, int sec) {
  Shift& sh = shifts_[s];
  const Person& c = cashiers_[sh.cashier];
  int64_t expected = sh.openingFloat + sh.cash + sh.collections - sh.refunds - sh.payouts;
  double r = u();
  int64_t variance = r < 0.85 ? 0 : r < 0.95 ? -between(1, 40) * 50 : between(1, 20) * 50;
  int64_t counted = std::max<int64_t>(0, expected + variance);
  // Worked out again because the count can't go below 0: with 1500 expected and a drawn shortage
  // of 2000, 0 is counted and the variance becomes -1500. The stored variance thus stays counted
  // minus expected.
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
    // The category decides the supplier, so a product keeps the same one at every delivery.
    // Products without a category go to the first.
    if (pr.stock <= pr.low) bySupplier[pr.category % nSuppliers].push_back(p);
  }
  for (size_t sup = 0; sup < nSuppliers; ++sup) {
    if (bySupplier[sup].empty()) continue;
    // The lists were filled in order of popularity; sorting puts the delivery's items in product
    // order.
    std::sort(bySupplier[sup].begin(), bySupplier[sup].end());
    int64_t id = ++deliveryId_;
    std::string invoice = "INV-" + std::to_string(between(10000, 99999));
    insDelivery_->i(id).t(when).t(kSuppliers[sup]).t(invoice).i(owner.id).run();
    int64_t total = 0;
    std::string note = std::string("Delivery from ") + kSuppliers[sup];
    for (int p : bySupplier[sup]) {
      Prod& pr = products_[p];
      // Fills up to the mark in sixes: full at 60 with 7 in stock needs 53, so 54 come. Oversold
      // stock is below zero, which makes the order larger by the shortfall.
      int64_t qty = roundUpTo(std::max<int64_t>(6, pr.full - pr.stock), 6);
      int64_t unitCost = std::max<int64_t>(1, pr.cost * between(97, 106) / 100);
      int64_t before = pr.stock;
      // The average cost by quantity, rounded to the nearest unit by adding half the divisor. Ten
      // pieces at 100 and 30 at 102 average 101.5, which becomes 102. With nothing in stock, or
      // less than nothing, there is no old value to mix in and the delivery's cost is taken.
      int64_t newCost = before > 0 ? (before + qty + 2 * (before * pr.cost + qty * unitCost)) /
                                         (2 * (before + qty))
                                   : unitCost;
      int64_t newSell = pr.sell;
      // The price moves only when it is less than about 12% above the new cost, and then only
      // upwards. At a cost of 505 the floor is 565; a price of 550 is below it and becomes 656,
      // rounded up to 660.
      if (newCost * 112 / 100 > pr.sell) newSell = roundUpTo(newCost * 130 / 100, 10);
      total += qty * unitCost;
      insDeliveryItem_->i(id).i(pr.id).i(qty).i(unitCost).run();
      move(p, qty, "delivery", unitCost, "delivery", id, owner.id, note, when);
      if (newCost != pr.cost || newSell != pr.sell) {
        // Binds the old price and cost beside the new ones, so it has to run before the product is
        // updated.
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
    // The delivery row had to exist before its items were known, so its total is filled in
    // afterwards.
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
    // A reason with sign 0 can go either way, and a coin decides.
    int sign = why.sign != 0 ? why.sign : (chance(0.5) ? 1 : -1);
    if (sign < 0 && pr.stock <= 0) continue;
    // Removes no more than is there: with 2 in stock, 1 or 2 go. Together with the check above, an
    // adjustment can't push stock below zero.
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
  // Takes the categories in turn from 1, starting again after the last. Products without a
  // category are never counted.
  int64_t category = 1 + nextCountCategory_++ % static_cast<int>(std::size(kCategories));
  int64_t id = ++countId_;
  // Started at 06:00, it is counted by 06:20 and finished at 06:50, ahead of the first sale after
  // 07:00.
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
    // Oversold goods are counted as an empty shelf. A stock of -4 counts as 0, a difference of +4
    // that brings the books back to zero.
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
    // Kept until the list is complete, so the movements are booked together at the finishing time,
    // after the start of the count has been logged.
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

// The kind is an index into the table below, so its order must match the numbers that runDay
// queues. These expenses are tied to no shift and leave the drawer's figures alone.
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
  // Drawn in whole hundreds: 3000 to 8000 becomes 30 to 80, times 100. A fixed amount draws
  // nothing from the generator.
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

// Queues the day's planned events first, then handles them in time order. Handlers may queue more,
// as a sale does for its void. The queue is empty at the end, so events can hold indexes into
// shifts_, which is rebuilt each day.
void Gen::runDay(size_t k) {
  day_ = days_[k];
  // Must be set before the first push, which drops events later than the end of the data only when
  // it knows this is the last day.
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
      // Numbers the day's shifts 0 to 3 and moves the starting point by three each day. With four
      // or more cashiers nobody gets two shifts on one day.
      sh.cashier = static_cast<int>((k * 3 + p * 2 + t) % cashiers_.size());
      // Tills open 2 to 10 minutes before their period and close 2 to 12 minutes after it, so the
      // early and late shifts overlap around 14:00.
      sh.openSec = periods[p][0] - static_cast<int>(between(120, 600));
      sh.closeSec = periods[p][1] + static_cast<int>(between(120, 720));
      // A shift that would open after the data ends isn't made at all; one that has opened but
      // would close later stays open.
      if (lastDay_ && sh.openSec > nowSec_) continue;
      sh.closes = !lastDay_ || sh.closeSec <= nowSec_;
      sh.openingFloat = 20000;
      sh.id = ++shiftId_;
      int from = periods[p][0] + 60, to = periods[p][1] - 60;
      if (lastDay_) to = std::min(to, nowSec_);
      // Added together with the shift, so both lists share an index. If the data ends before
      // selling starts, the window is empty rather than negative.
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
    // Shares the sales by selling time and gives the last shift the remainder, so that rounding
    // loses none. For 101 sales over two equal windows, the first gets 51 and the last 50.
    int64_t n = s + 1 == shifts_.size()
                    ? left
                    : static_cast<int64_t>(
                          std::llround(static_cast<double>(salesPerDay_[k]) * (to - from) / span));
    n = std::min(n, left);
    left -= n;
    push(shifts_[s].openSec, kOpenShift, static_cast<int>(s));
    // An empty window sells nothing, and its share of the sales is dropped.
    for (int64_t j = 0; j < n && to > from; ++j)
      push(static_cast<int>(between(from, to)), kSale, static_cast<int>(s));
    if (chance(0.35)) push(static_cast<int>(between(from, to)), kPayout, static_cast<int>(s));
    for (int64_t j = between(0, 5); j > 0; --j)
      push(static_cast<int>(between(from, to)), kCart, static_cast<int>(s));
    if (shifts_[s].closes) push(shifts_[s].closeSec, kCloseShift, static_cast<int>(s));
  }

  push(8 * 3600 + 1800, kOwnerLogin);
  // No deliveries on Sundays.
  if (wd != 0) push(10 * 3600, kDelivery);
  if (chance(0.45)) push(17 * 3600, kAdjust);
  // On the third day of January, April, July and October.
  if (dom == 3 && (mon - 1) % 3 == 0) push(6 * 3600, kCount);
  if (dom == 1) push(9 * 3600 + 1800, kAdminExpense, 0);
  if (dom == 5) push(9 * 3600 + 1800, kAdminExpense, 1);
  if (dom == 10) push(9 * 3600 + 1800, kAdminExpense, 2);
  if (dom == 12) push(9 * 3600 + 1800, kAdminExpense, 3);
  if (dom == 28) push(9 * 3600 + 1800, kAdminExpense, 4);
  // The levy falls in March, June, September and December.
  if (dom == 15 && mon % 3 == 0) push(9 * 3600 + 1800, kAdminExpense, 5);
  // Each customer who owes something at the start of the day has a 4% chance of paying, between
  // 07:30 and 20:30.
  for (size_t c = 0; c < customers_.size(); ++c)
    if (customers_[c].balance > 0 && chance(0.04))
      push(static_cast<int>(between(7 * 3600 + 1800, 20 * 3600 + 1800)), kPayment,
           static_cast<int>(c));

  while (!queue_.empty()) {
    // Copied before the pop, which would leave a reference dangling. Events in the same second
    // come out in the order they were queued.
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

}  // namespace zemora::bench
