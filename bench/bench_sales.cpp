// Sales completed over loopback, one till and four tills at once, each bill
// three lines, beside the physical limit measured in the same run: a bare
// loop of single-row write transactions on a database with the same
// connection settings (WAL, synchronous=FULL).
//
//   cmake -S . -B build -G Ninja -DZEMORA_BENCH=ON && cmake --build build --target bench_sales
//   ./build/bench/bench_sales            (or: make bench)
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "store/clock.h"
#include "store/open.h"
#include "support/server.h"
#include "support/temp_dir.h"

using namespace zemora;
using namespace zemora::test;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kSales = 400;  // per scenario, spread over the tills
constexpr int kWarmUp = 20;

struct Figures {
  double perSecond = 0;
  double p50ms = 0, p99ms = 0;
};

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

Figures summarise(std::vector<double> lat, Steady::duration wall) {
  std::sort(lat.begin(), lat.end());
  Figures f;
  f.perSecond = lat.size() / std::chrono::duration<double>(wall).count();
  f.p50ms = lat[lat.size() / 2];
  f.p99ms = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];
  return f;
}

struct Shop {
  TestServer server;
  std::vector<Client> tills;
  int64_t products[3] = {};
  int64_t pack = 0;

  explicit Shop(int tillCount) {
    Pool& db = server.db();
    const char* names[3] = {"Bread", "Milo", "Sugar"};
    int64_t prices[3] = {1000, 1250, 150};
    for (int i = 0; i < 3; ++i)
      products[i] = db.insert(
          "INSERT INTO products(name, sell_price, cost_price, stock, created_at, updated_at) "
          "VALUES(?,?,?,?,?,?)",
          {names[i], prices[i], prices[i] / 2, 100000000, nowStr(), nowStr()});
    pack = db.insert(
        "INSERT INTO product_packs(product_id, name, qty, sell_price, created_at, updated_at) "
        "VALUES(?, 'Box', 10, 1400, ?, ?)",
        {products[2], nowStr(), nowStr()});
    for (int t = 0; t < tillCount; ++t) {
      User u;
      tills.push_back(signedIn(server, "till" + std::to_string(t), "sales", &u));
      db.insert("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?,?,0)",
                {u.id, nowStr()});
    }
  }

  nlohmann::json bill(int i) const {
    int64_t a = 1 + i % 3, b = 1 + i % 2;
    return {{"items",
             {{{"product_id", products[0]}, {"qty", a}},
              {{"product_id", products[1]}, {"qty", b}},
              {{"product_id", products[2]}, {"pack_id", pack}, {"qty", 1}}}},
            {"cash_given", a * 1000 + b * 1250 + 1400},
            {"expected_total", a * 1000 + b * 1250 + 1400}};
  }
};

Figures runTills(int tillCount) {
  Shop shop(tillCount);
  for (int i = 0; i < kWarmUp; ++i) shop.tills[0].post("/api/sales", shop.bill(i));
  int each = kSales / tillCount;
  std::vector<std::vector<double>> lat(tillCount);
  std::barrier start(tillCount + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < tillCount; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < each; ++i) {
        auto t0 = Steady::now();
        Resp r = shop.tills[t].post("/api/sales", shop.bill(i));
        lat[t].push_back(ms(Steady::now() - t0));
        if (r.status != 200) std::fprintf(stderr, "sale failed: %s\n", r.text.c_str());
      }
    });
  start.arrive_and_wait();
  auto t0 = Steady::now();
  for (auto& th : threads) th.join();
  auto wall = Steady::now() - t0;
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  return summarise(all, wall);
}

// The same number of single-row write transactions, one after the other.
Figures bareCommits() {
  TempDir dir;
  Pool db(sqliteURI(dir / "bare.db", "_txlock=immediate"),
          "PRAGMA busy_timeout=15000; PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;");
  db.queryText("PRAGMA journal_mode=WAL");
  db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER NOT NULL)");
  for (int i = 0; i < kWarmUp; ++i)
    withTx(db, [&](Tx& tx) { tx.insert("INSERT INTO t(v) VALUES(?)", {i}); });
  std::vector<double> lat;
  auto t0 = Steady::now();
  for (int i = 0; i < kSales; ++i) {
    auto s = Steady::now();
    withTx(db, [&](Tx& tx) { tx.insert("INSERT INTO t(v) VALUES(?)", {i}); });
    lat.push_back(ms(Steady::now() - s));
  }
  return summarise(lat, Steady::now() - t0);
}

void print(const char* what, const Figures& f, const Figures& bare) {
  std::printf("%-34s %9.1f /s   p50 %7.2f ms   p99 %7.2f ms   ratio to bare %.2f\n", what,
              f.perSecond, f.p50ms, f.p99ms, f.perSecond / bare.perSecond);
}

}  // namespace

int main() {
  Figures bare = bareCommits();
  Figures one = runTills(1);
  Figures four = runTills(4);
  std::printf("%d sales per scenario, three-line bills, loopback HTTP\n", kSales);
  std::printf("%-34s %9.1f /s   p50 %7.2f ms   p99 %7.2f ms\n",
              "bare commits (WAL, synchronous=FULL)", bare.perSecond, bare.p50ms, bare.p99ms);
  print("sales, one till", one, bare);
  print("sales, four tills at once", four, bare);
  bool ok = one.perSecond >= bare.perSecond / 2 && four.perSecond >= bare.perSecond / 2;
  std::printf("goal (at least half the bare commit rate): %s\n", ok ? "met" : "NOT met");
  return 0;
}
