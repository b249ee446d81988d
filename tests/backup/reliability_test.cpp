// Backups and restores while the tills keep selling over HTTP.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "backup/backups.h"
#include "backup_fixture.h"
#include "store/open.h"
#include "support/wait.h"

namespace zemora::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The tills compare a 503's error with this whole text, so a 503 that says anything else counts as
// a failure.
const char* const kRestarting = "The database is restarting. Try again in a moment.";

// Every sale adds up and the file is sound.
void expectSoundBooks(Pool& db, const std::string& what) {
  // A missing result becomes an empty string, which fails the comparison as a damaged file does.
  EXPECT_EQ(db.queryText("PRAGMA integrity_check").value_or(""), "ok") << what;
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales s WHERE subtotal != "
                        "(SELECT COALESCE(SUM(line_total), 0) FROM sale_items i "
                        "WHERE i.sale_id = s.id)"),
            0)
      << what;
  // The sum above treats a sale without lines as 0, so one with a zero subtotal would pass there;
  // this query catches it.
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales s WHERE NOT EXISTS "
                        "(SELECT 1 FROM sale_items i WHERE i.sale_id = s.id)"),
            0)
      << what;
  EXPECT_EQ(db.queryInt("SELECT count(*) FROM sales WHERE total != subtotal - discount OR "
                        "paid_cash + paid_momo + paid_card + paid_credit != total"),
            0)
      << what;
}

std::set<std::string> clientRefs(Pool& db) {
  std::set<std::string> out;
  // Sales without a reference are left out because they cannot be matched to an answer a till
  // received.
  db.each("SELECT client_ref FROM sales WHERE client_ref IS NOT NULL", {},
          [&](const Row& r) { out.insert(r.text(0)); });
  return out;
}

// Fixture that runs one thread per till against the test server. A test calls startSelling, waits
// on the count of answered sales, and calls stopSelling before it reads the results.
class SellingWhile : public BackupTest {
 protected:
  static constexpr int kTills = 3;
  // The tills sell until the test has seen what it waits for; this only
  // ends a test that never sees it.
  static constexpr std::chrono::minutes kLongestSelling{5};

  SellingWhile() {
    setSettings(db(), {{"allow_negative_stock", "1"}});
    for (const char* p : {"Bread", "Milo", "Sugar"})
      products.push_back(db().insert(
          "INSERT INTO products(name, sell_price, cost_price, stock, created_at, updated_at) "
          "VALUES(?, 150, 100, 100000, ?, ?)",
          {p, nowStr(), nowStr()}));
    // Each till gets its own user, open shift and client, so no two selling threads share a
    // client.
    for (int t = 0; t < kTills; ++t) {
      User u;
      tills.push_back(signedIn(server, "till" + std::to_string(t), "sales", &u));
      db().exec("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?,?,0)",
                {u.id, nowStr()});
    }
  }

  // A three-line bill with a reference of its own.
  json bill(int till, int n) {
    json items = json::array();
    int64_t total = 0;
    for (size_t i = 0; i < products.size(); ++i) {
      // The quantities rotate with n: bill 0 has 1, 2 and 3, bill 1 has 2, 3 and 1. With three
      // products they always add up to 6, so the total is 900.
      int64_t qty = 1 + (n + static_cast<int>(i)) % 3;
      items.push_back({{"product_id", products[i]}, {"pack_id", 0}, {"qty", qty}});
      total += qty * 150;
    }
    return {{"items", items},
            {"cash_given", total},
            {"expected_total", total},
            {"client_ref", "till" + std::to_string(till) + "-" + std::to_string(n)}};
  }

  struct Answered {
    std::string ref;
    // Taken after the response has arrived, so it is never earlier than the answer itself.
    SteadyClock::time_point at;
  };

  // Sells on every till until `stop`, or the time bound.
  void startSelling() {
    deadline = SteadyClock::now() + kLongestSelling;
    for (int t = 0; t < kTills; ++t) {
      // The till number is captured by value because the loop changes t while the threads run.
      threads.emplace_back([this, t] {
        for (int n = 0; !stop && SteadyClock::now() < deadline; ++n) {
          json body = bill(t, n);
          Resp r = tills[t].post("/api/sales", body);
          // Locked only after the request returns, so the tills post at the same time and wait
          // only to record results.
          std::lock_guard lock(mu);
          if (r.status == 200) {
            answered.push_back({body["client_ref"], SteadyClock::now()});
          } else if (r.status == 503 && r.error() == kRestarting) {
            // A bill turned away during the restart is not sent again; the next round uses a new n
            // and so a new reference.
            ++restarting;
          } else {
            failures.push_back(std::to_string(r.status) + " " + r.text.substr(0, 200));
          }
        }
      });
    }
  }

  // Takes mu itself, so the caller must not hold it.
  size_t answeredCount() {
    std::lock_guard lock(mu);
    return answered.size();
  }

  // False when the tills did not get that far within the wait.
  bool waitForSales(size_t atLeast) {
    return waitUntil([&] { return answeredCount() >= atLeast; });
  }

  // Once the threads are joined, the results can be read without the lock. The stop flag is not
  // reset, so a test can sell only once.
  void stopSelling() {
    stop = true;
    for (auto& t : threads) t.join();
    threads.clear();
  }

  // A failed ASSERT leaves the test early with the tills still running, and destroying a joinable
  // std::thread would end the whole process.
  ~SellingWhile() override {
    if (!threads.empty()) stopSelling();
  }

  std::vector<int64_t> products;
  std::vector<Client> tills;
  std::vector<std::thread> threads;
  std::atomic<bool> stop{false};
  // Set before the first thread starts and only read afterwards, so it needs no lock.
  SteadyClock::time_point deadline;
  // Guards answered, failures and restarting while the tills sell.
  std::mutex mu;
  std::vector<Answered> answered;
  std::vector<std::string> failures;
  int restarting = 0;
};

TEST_F(SellingWhile, ARestoreLosesNoAnsweredSale) {
  // The file to go back to: taken before the day's selling.
  std::string target = makeBackup();
  startSelling();
  ASSERT_TRUE(waitForSales(30));

  SteadyClock::time_point sent = SteadyClock::now();
  Resp r =
      admin.raw("POST", "/api/backups/restore", json{{"name", target}}.dump(), {{"X-Zemora", "1"}});
  SteadyClock::time_point done = SteadyClock::now();
  size_t atRestore = answeredCount();
  // The result is kept and checked only after the tills have stopped.
  bool soldAfter = waitForSales(atRestore + 30);
  stopSelling();
  EXPECT_TRUE(soldAfter) << "the tills stopped selling after the restore";
  ASSERT_EQ(r.status, 200) << r.text;

  // The message is evaluated only when the check fails, so failures[0] is not read from an empty
  // list.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures[0];
  // Without an audit row the fallback parses to an empty object, so the name is empty and the
  // check below fails cleanly.
  std::string safety = json::parse(db().queryText("SELECT details FROM audit_log WHERE action = "
                                                  "'backup.restore'")
                                       .value_or("{}"))
                           .value("safety_copy", "");
  ASSERT_FALSE(safety.empty());
  auto copy = openDB(pathOf(safety));
  std::set<std::string> inSafety = clientRefs(*copy);
  std::set<std::string> inLive = clientRefs(db());

  // A sale answered before the restore was asked for is in the safety copy;
  // any other answered sale is in one of the two, never lost between them.
  int before = 0, after = 0;
  for (const Answered& a : answered) {
    bool safe = inSafety.count(a.ref) > 0, live = inLive.count(a.ref) > 0;
    if (a.at < sent) {
      ++before;
      EXPECT_TRUE(safe) << a.ref << " was answered before the restore";
    }
    if (a.at > done) ++after;
    // The restored file predates the selling, so earlier sales belong only in the safety copy and
    // later ones only in the live data. Being in both is as wrong as being in neither.
    EXPECT_TRUE(safe != live) << a.ref << (safe ? " is in both" : " is lost");
  }
  // The first wait saw 30 answers before the restore was sent, so a lower count means the time
  // comparison went wrong.
  EXPECT_GE(before, 30);
  EXPECT_GE(after, 1);
  expectSoundBooks(db(), "restored");
  expectSoundBooks(*copy, "safety copy");
  copy->close();
  RecordProperty("sales", static_cast<int>(answered.size()));
  RecordProperty("restarting", restarting);
  RecordProperty(
      "restore_ms",
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(done - sent).count()));
}

TEST_F(SellingWhile, ABackupTakenDuringSalesIsConsistent) {
  startSelling();
  ASSERT_TRUE(waitForSales(10));
  std::vector<std::string> names;
  for (int i = 0; i < 5; ++i) {
    names.push_back(createBackup(server.app().ctx, server.app().backups, "manual"));
    // Counting from the present number makes sure that new sales are answered after each backup.
    EXPECT_TRUE(waitForSales(answeredCount() + 5)) << "no sales after backup " << i;
  }
  stopSelling();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures[0];
  size_t lastSales = 0;
  for (const std::string& name : names) {
    auto copy = openDB(pathOf(name));
    expectSoundBooks(*copy, name);
    size_t sales = static_cast<size_t>(copy->queryInt("SELECT count(*) FROM sales"));
    // The names are in the order the backups were made, so a later copy must not hold fewer sales.
    EXPECT_GE(sales, lastSales) << name;
    lastSales = sales;
    copy->close();
  }
  // Copies that were all empty would pass every comparison in the loop.
  EXPECT_GT(lastSales, 0u);
}

}  // namespace
}  // namespace zemora::test
