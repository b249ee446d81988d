// A sale is never lost, doubled or mis-added: several tills at once, the
// same bill sent again, and the program killed in the middle of selling.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <barrier>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "sales_fixture.h"
#include "store/open.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace zemora::test {
namespace {

using namespace std::chrono_literals;

// Every sale adds up: lines to the subtotal, the parts to the total, and
// the database's own checks pass.
void expectSoundBooks(Pool& db) {
  // Each query counts the rows that break a rule, so 0 is the good result. In the movement check,
  // two boxes of 10 must match movements adding up to -20; products that appear on two lines of
  // one sale are left out, because their movements cannot be tied to a single line.
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales s WHERE subtotal != "
                        "(SELECT COALESCE(SUM(line_total), 0) FROM sale_items i "
                        "WHERE i.sale_id = s.id)"),
            0);
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales WHERE total != subtotal - discount OR "
                        "paid_cash + paid_momo + paid_card + paid_credit != total"),
            0);
  // Needed besides the first query, where a sale without lines and with a subtotal of 0 would
  // pass.
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales s WHERE NOT EXISTS "
                        "(SELECT 1 FROM sale_items i WHERE i.sale_id = s.id)"),
            0);
  // Each product's movements add up to its stock change.
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sale_items i WHERE -i.qty * i.pack_qty != "
                        "(SELECT SUM(m.qty) FROM stock_movements m WHERE m.ref_id = i.sale_id "
                        "AND m.kind = 'sale' AND m.product_id = i.product_id) AND NOT EXISTS "
                        "(SELECT 1 FROM sale_items j WHERE j.sale_id = i.sale_id AND "
                        "j.product_id = i.product_id AND j.id != i.id)"),
            0);
  EXPECT_EQ(db.queryText("PRAGMA integrity_check").value_or(""), "ok");
  // SQLite's integrity_check does not cover foreign keys, so dangling references are looked for
  // separately.
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

// With as many distinct numbers as sales, the lowest 1 and the highest equal to the count, the
// receipts must be exactly 1 to want, with no gap or repeat.
void expectGapFreeReceipts(Pool& db, int64_t want) {
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales"), want);
  EXPECT_EQ(db.queryInt("SELECT count(DISTINCT receipt_no) FROM sales"), want);
  // On an empty table MIN and MAX are NULL, so there is nothing to compare.
  if (want > 0) {
    EXPECT_EQ(db.queryInt("SELECT MIN(receipt_no) FROM sales"), 1);
    EXPECT_EQ(db.queryInt("SELECT MAX(receipt_no) FROM sales"), want);
  }
}

using Reliability = SalesTest;

TEST_F(Reliability, SeveralTillsSellingTheSameProductsAtOnce) {
  constexpr int kTills = 4, kSalesEach = 25;
  // The opening stock cannot run out: even 100 sales of 2 boxes take just 2000 pieces. The scarce
  // product has 10 pieces, fewer than the 25 sales of a single till, so every till is bound to
  // meet a refusal.
  constexpr int64_t kOpening = 100000, kScarce = 10;
  // With this off, a bill asking for more than is left is answered with 409.
  setSetting(db(), "allow_negative_stock", "0");
  std::vector<int64_t> products = {addProduct(db(), "Bread", 1000, 700, kOpening),
                                   addProduct(db(), "Milo", 1250, 900, kOpening),
                                   addProduct(db(), "Sugar", 150, 100, kOpening)};
  int64_t box = addPack(db(), products[2], "Box", 10, 1400);
  int64_t scarce = addProduct(db(), "Last loaves", 800, 500, kScarce);
  // All clients are made before the threads start, and each thread then uses only its own.
  std::vector<Client> tills;
  for (int t = 0; t < kTills; ++t) {
    User u;
    tills.push_back(signedIn(server, "till" + std::to_string(t), "sales", &u));
    openShiftFor(db(), u.id);
  }

  std::mutex mu;
  std::map<int64_t, int64_t> sold;  // pieces per product, from the answered bills
  std::atomic<int> refused{0}, failed{0};
  // Holds the threads back until all are ready, so that their sales really overlap.
  std::barrier start(kTills);
  std::vector<std::thread> threads;
  for (int t = 0; t < kTills; ++t) {
    // The counter t is copied because the loop goes on changing it; everything else is shared by
    // reference and outlives the joined threads.
    threads.emplace_back([&, t] {
      // Seeding with the till number gives each till its own quantities, the same in every run.
      std::mt19937 rng(t);
      bool wantScarce = true;
      start.arrive_and_wait();
      for (int i = 0; i < kSalesEach; ++i) {
        int64_t a = 1 + rng() % 5, b = 1 + rng() % 3, c = 1 + rng() % 2;
        json items = {line(products[0], a), line(products[1], b), line(products[2], c, box)};
        // For example, a = 2, b = 1 and c = 1 give 2000 + 1250 + 1400 = 4650, or 5450 with the
        // scarce loaf.
        int64_t total = a * 1000 + b * 1250 + c * 1400;
        if (wantScarce) {
          items.push_back(line(scarce, 1));
          total += 800;
        }
        Resp r = tills[t].post("/api/sales", cashBill(items, total));
        // A refused bill must sell none of its lines, so nothing is added to sold. Stepping i back
        // keeps the till at 25 completed sales. After that wantScarce is false, and another 409
        // would count as a failure.
        if (r.status == 409 && wantScarce) {
          ++refused;
          wantScarce = false;  // sold out: the cashier takes it off the bill
          --i;
          continue;
        }
        if (r.status != 200) {
          ++failed;
          continue;
        }
        std::lock_guard lock(mu);
        sold[products[0]] += a;
        sold[products[1]] += b;
        // Sold by the box but stocked by the piece.
        sold[products[2]] += c * 10;
        if (wantScarce) sold[scarce] += 1;
      }
    });
  }
  for (auto& th : threads) th.join();

  EXPECT_EQ(failed, 0);
  EXPECT_EQ(refused, kTills) << "every till runs out of the scarce product once";
  // Refused bills must not use up receipt numbers: the 100 stored sales are numbered 1 to 100.
  expectGapFreeReceipts(db(), kTills * kSalesEach);
  for (int64_t p : products) EXPECT_EQ(stockOf(p), kOpening - sold[p]) << p;
  EXPECT_EQ(sold[scarce], kScarce);
  EXPECT_EQ(stockOf(scarce), 0);
  expectSoundBooks(db());
}

TEST_F(Reliability, TheSameBillFromSeveralThreadsIsStoredOnce) {
  constexpr int kThreads = 8;
  openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 100);
  json body = cashBill({line(p, 3)}, 3000);
  // Every thread sends this same reference, which marks the requests as one bill.
  body["client_ref"] = "dialog-7f3a";
  std::vector<Client> clients;
  for (int i = 0; i < kThreads; ++i) {
    clients.emplace_back(server.port());
    // All clients share the cashier's session, so the requests come from one user.
    clients.back().session = cashier.session;
  }
  // Sized beforehand so that each thread writes only its own slot and no lock is needed; the
  // answers are read after the join.
  std::vector<Resp> answers(kThreads);
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      answers[i] = clients[i].post("/api/sales", body);
    });
  for (auto& th : threads) th.join();

  ASSERT_EQ(count("sales"), 1);
  int64_t id = db().queryInt("SELECT id FROM sales");
  int firsts = 0;
  for (const Resp& r : answers) {
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["sale_id"], id);
    EXPECT_EQ(r.body["receipt"]["receipt_no"], 1);
    // Exactly one request may be told it made the sale. The others get the same sale id and
    // receipt number, marked as duplicates.
    if (r.body["duplicate"] == false) ++firsts;
  }
  EXPECT_EQ(firsts, 1);
  // One bill of 3 leaves 100 - 3 = 97; a second booking would show here and in the movements.
  EXPECT_EQ(stockOf(p), 97);
  EXPECT_EQ(count("stock_movements"), 1);
}

// --- the program as a process, killed while selling ---------------------

TEST(Durability, KilledMidStreamLosesNoAnsweredSale) {
  constexpr int kStreams = 2, kKillAfter = 40;
  TempDir dir;
  std::string data = dir / "data";
  std::filesystem::create_directories(data);
  int64_t bread = 0;
  std::string session;
  {
    // The shop as it stands before the day starts.
    auto db = openDB(data + "/zemora.db");
    ensureSettings(*db);
    User u = addUser(*db, "ama", "sales");
    session = openSession(*db, u.id);
    openShiftFor(*db, u.id);
    // Stock is large enough that the selling cannot run dry before the kill.
    bread = addProduct(*db, "Bread", 1000, 700, 1000000);
    // Closed before the program opens the same file.
    db->close();
  }
  Program program;
  // Port 0 lets the system pick a free port, which is then found out from the running program.
  startProgram(program, ZEMORA_BIN, {"--no-window", "--port", "0", "--data", data},
               plainEnv(dir.path()), dir / "program.out", dir / "program.err");
  int port = listeningPort(program);
  ASSERT_GT(port, 0) << "the program did not start\n" << readText(program.err);

  std::mutex mu;
  std::map<std::string, int64_t> answered;  // client_ref -> sale id, for every 200
  std::map<std::string, int64_t> qtyOf;
  std::atomic<int> count{0};
  std::atomic<int> streamsDone{0};
  std::atomic<bool> killing{false}, dead{false};
  std::string refused;  // the answer that stopped a till before the kill
  std::vector<std::thread> streams;
  for (int s = 0; s < kStreams; ++s)
    streams.emplace_back([&, s] {
      Client c(port);
      c.session = session;
      for (int i = 0; !dead; ++i) {
        std::string ref = "s" + std::to_string(s) + "-" + std::to_string(i);
        // Quantities run 1, 2, 3, 4 and start again, so the totals differ from one sale to the
        // next.
        int64_t qty = 1 + i % 4;
        json body = cashBill({line(bread, qty)}, qty * 1000);
        body["client_ref"] = ref;
        Resp r = c.post("/api/sales", body);
        // Taken only after the answer is in, so the streams' requests can overlap and the lock
        // covers just the notes.
        std::lock_guard lock(mu);
        if (r.status != 200) {  // the program is gone, or refused the sale
          if (!killing && refused.empty()) refused = std::to_string(r.status) + " " + r.text;
          break;
        }
        answered[ref] = r.body["sale_id"];
        qtyOf[ref] = qty;
        ++count;
      }
      // Lets the wait below end early if a stream stops before enough sales are answered.
      ++streamsDone;
    });
  // Killed in the middle of the selling, once enough sales were answered.
  bool selling = waitUntil([&] { return count >= kKillAfter || streamsDone > 0; });
  // Set before the kill so that connections broken by it are not recorded as refusals.
  killing = true;
  // SIGKILL cannot be caught, so the program gets no chance to finish or tidy up.
  kill(program.pid, SIGKILL);
  dead = true;
  int code = program.wait();
  // The threads are joined before the first ASSERT, since leaving the test with running threads
  // would end the whole test program.
  for (auto& th : streams) th.join();
  ASSERT_TRUE(selling) << "no sales within the wait";
  ASSERT_TRUE(refused.empty()) << refused;
  ASSERT_GE(count, kKillAfter);
  EXPECT_EQ(code, -1) << "not ended by the kill";

  auto db = openDB(data + "/zemora.db");  // runs quick_check on the way
  EXPECT_EQ(db->queryText("PRAGMA integrity_check").value_or(""), "ok");
  int64_t stored = db->queryInt("SELECT count(*) FROM sales");
  // There may be more stored than answered: a sale can be committed just before the kill cuts off
  // its answer.
  EXPECT_GE(stored, static_cast<int64_t>(answered.size()));
  for (const auto& [ref, id] : answered) {
    json row = db->queryMaps("SELECT id, total FROM sales WHERE client_ref = ?", {ref});
    ASSERT_EQ(row.size(), 1u) << ref << " was answered but is lost";
    EXPECT_EQ(row[0]["id"], id);
    EXPECT_EQ(row[0]["total"], qtyOf[ref] * 1000);
  }
  expectGapFreeReceipts(*db, stored);
  // Sale movements are negative, so adding their sum to the opening stock gives what should be
  // left.
  EXPECT_EQ(db->queryInt("SELECT stock FROM products WHERE id = ?", {bread}),
            1000000 + db->queryInt("SELECT SUM(qty) FROM stock_movements"));
  // Bread is sold by the piece here, so pieces moved and quantities on the lines must agree
  // exactly.
  EXPECT_EQ(db->queryInt("SELECT -SUM(qty) FROM stock_movements"),
            db->queryInt("SELECT SUM(qty) FROM sale_items"));
  expectSoundBooks(*db);
}

}  // namespace
}  // namespace zemora::test
