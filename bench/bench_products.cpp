// GET /api/products over loopback for 20,000 products (a third with two
// packs), beside the sqlite3 command-line tool printing the same rows as
// JSON from the same file. Prints both medians and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "accounts/session.h"
#include "store/clock.h"
#include "store/db.h"
#include "support/server.h"

using namespace zemora;
using namespace zemora::test;

namespace {

// Fills a test server's database, then times the same rows fetched two ways: over a kept-alive
// HTTP connection and by running the sqlite3 tool on the database file. An untimed call of each
// comes first, and the timed runs alternate, so that a change in machine load touches both. The
// goal is only printed; missing it does not change the exit code.
constexpr int kProducts = 20000;
constexpr int kRuns = 15;

using Ms = std::chrono::duration<double, std::milli>;

void seed(Pool& db) {
  withTx(db, [&](Tx& tx) {
    std::string now = nowStr();
    for (int c = 1; c <= 20; ++c)
      tx.insert("INSERT INTO categories(name) VALUES(?)", {"Category " + std::to_string(c)});
    for (int i = 0; i < kProducts; ++i) {
      // 7919 shares no factor with 20,000, so the names use every number from 0 to 19999 once, but
      // out of order: i = 1 gives 7919 and i = 3 gives 23757 % 20000 = 3757. Sorting by name
      // therefore differs from insertion order. Every twentieth product has no category.
      int64_t id = tx.insert(
          "INSERT INTO products(name, barcode, category_id, unit, cost_price, sell_price, stock, "
          "reorder_level, active, created_at, updated_at) VALUES(?,?,?,?,?,?,?,?,1,?,?)",
          {"Product " + std::to_string(i * 7919 % kProducts) + " 500g",
           "600" + std::to_string(1000000 + i), i % 20 == 0 ? json(nullptr) : json(i % 20),
           i % 2 ? "sachet" : "pc", 100 + i % 900, 150 + i % 1000, i % 50, 5, now, now});
      // i = 0, 3, ... 19998 makes 6,667 products with packs, so 13,334 pack rows.
      if (i % 3 == 0) {
        tx.insert(
            "INSERT INTO product_packs(product_id, name, qty, sell_price, barcode, active, "
            "created_at, updated_at) VALUES(?,?,?,?,?,1,?,?)",
            {id, "Box", 24, 3000, "700" + std::to_string(1000000 + i), now, now});
        tx.insert(
            "INSERT INTO product_packs(product_id, name, qty, sell_price, barcode, active, "
            "created_at, updated_at) VALUES(?,?,?,?,NULL,1,?,?)",
            {id, "Half box", 12, 1550, now, now});
      }
    }
  });
  // Moves the seeded rows from the write-ahead log into the database file and empties the log, so
  // neither side has to read them through it.
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

double median(std::vector<double> v) {
  // Sorts its own copy, so the caller's order stays. With 15 runs index 7 is the middle; the list
  // must not be empty.
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the sqlite3 tool and reads everything it prints; returns the bytes.
size_t runSqliteCLI(const std::string& dbPath, const std::string& sql) {
  std::string cmd = "sqlite3 -json -readonly '" + dbPath + "' \"" + sql + "\"";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) throw std::runtime_error("cannot start sqlite3");
  char buf[1 << 16];
  size_t total = 0, n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) total += n;
  // popen succeeds even when the shell cannot find the tool; that shows up only here, as a
  // non-zero exit status.
  if (pclose(f) != 0) throw std::runtime_error("sqlite3 failed");
  return total;
}

}  // namespace

int main() {
  TestServer server;
  seed(server.db());
  User esi = addUser(server.db(), "esi", "sales");
  // A plain client, so that the figure is the server's answer and its
  // transfer, not the parsing of it.
  httplib::Client till("127.0.0.1", server.port());
  till.set_keep_alive(true);
  httplib::Headers cookie = {
      {"Cookie", std::string(kSessionCookie) + "=" + openSession(server.db(), esi.id)}};
  std::string dbPath = server.dataDir() + "/zemora.db";

  // The rows the till's list holds: the products with their category names,
  // and every active pack.
  std::string sql =
      "SELECT p.active, p.barcode, c.name AS category, p.category_id, p.id, p.name, "
      "p.reorder_level, p.sell_price, p.stock, p.unit, p.updated_at FROM products p "
      "LEFT JOIN categories c ON c.id = p.category_id WHERE p.active = 1 "
      "ORDER BY p.name COLLATE NOCASE, p.id; "
      "SELECT product_id, barcode, id, name, qty, sell_price FROM product_packs "
      "WHERE active = 1 ORDER BY product_id, qty DESC, id;";

  auto first = till.Get("/api/products", cookie);
  if (!first || first->status != 200 ||
      json::parse(first->body).size() != static_cast<size_t>(kProducts)) {
    std::fprintf(stderr, "unexpected answer\n");
    return 1;
  }
  size_t cliBytes = runSqliteCLI(dbPath, sql);

  std::vector<double> api, cli;
  size_t apiBytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto r = till.Get("/api/products", cookie);
    auto t1 = std::chrono::steady_clock::now();
    if (!r || r->status != 200) return 1;
    apiBytes = r->body.size();
    api.push_back(Ms(t1 - t0).count());

    t0 = std::chrono::steady_clock::now();
    // This time includes starting the shell and the tool and opening the database, not just the
    // queries.
    runSqliteCLI(dbPath, sql);
    t1 = std::chrono::steady_clock::now();
    cli.push_back(Ms(t1 - t0).count());
  }
  double a = median(api), b = median(cli);
  // Adding 2 rounds the division up, because product 0 has packs too: 20002 / 3 = 6667.
  std::printf("products: %d (%d with two packs), runs: %d\n", kProducts, (kProducts + 2) / 3,
              kRuns);
  std::printf("GET /api/products over loopback: %8.2f ms median (%zu bytes)\n", a, apiBytes);
  std::printf("sqlite3 -json, same rows:        %8.2f ms median (%zu bytes)\n", b, cliBytes);
  std::printf("ratio: %.2f (goal <= 1.50)\n", a / b);
  return 0;
}
