// Sales completed over loopback, one till and four tills at once, each bill
// three lines, beside two physical limits measured in the same run on the
// program's own connection settings (WAL, synchronous=FULL, foreign keys,
// the schema's triggers), with no HTTP and no JSON:
//  - the same rows: everything one sale writes (the sale, three lines, three
//    stock updates, three stock movements), copied from a real sale and
//    committed in one write transaction each;
//  - single rows: one small INSERT per write transaction.
//
//   cmake -S . -B build -G Ninja -DZEMORA_BENCH=ON && cmake --build build --target bench_sales
//   ./build/bench/bench_sales            (or: make bench)
#include <sqlite3.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accounts/session.h"
#include "platform/allocator.h"
#include "store/clock.h"
#include "store/open.h"
#include "support/server.h"
#include "support/temp_dir.h"

using namespace zemora;
using namespace zemora::test;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kSales = 400;  // per scenario, spread over the tills
// Enough sales to fill the write-ahead log once, so that every scenario is
// measured with the log at its working size (growing it costs a metadata sync
// on every commit, which a shop's database pays only once).
constexpr int kWarmUp = 100;
constexpr double kFourTillsP99GoalMs = 20;
// One till against the same rows committed directly: what HTTP, JSON, the
// session, the checks and the receipt may cost on top of the writes.
constexpr double kOneTillShareGoal = 0.5;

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
      // The sales go out through a client of this file's own, built with the
      // benchmark's optimisation (the tests' client is built without any), and
      // each bill is written before its clock starts: only the program's part
      // of a sale is timed.
      httplib::Client cli("127.0.0.1", shop.server.port());
      cli.set_keep_alive(true);
      cli.set_tcp_nodelay(true);  // as a browser does
      httplib::Headers headers{
          {"X-Zemora", "1"}, {"Cookie", std::string(kSessionCookie) + "=" + shop.tills[t].session}};
      start.arrive_and_wait();
      for (int i = 0; i < each; ++i) {
        std::string body = shop.bill(i).dump();
        auto t0 = Steady::now();
        auto r = cli.Post("/api/sales", headers, body, "application/json");
        lat[t].push_back(ms(Steady::now() - t0));
        if (!r || r->status != 200)
          std::fprintf(stderr, "sale failed: %s\n", r ? r->body.c_str() : "no answer");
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

// --- the physical limits, straight on SQLite --------------------------------

void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3* openRaw(const std::string& path) {
  sqlite3* db = nullptr;
  check(db,
        sqlite3_open_v2(sqliteURI(path).c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr));
  check(db, sqlite3_exec(db, kConnectionSettings, nullptr, nullptr, nullptr));
  return db;
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  check(db, sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr));
  return st;
}

// One stored row: its column names and values, the id left out.
struct StoredRow {
  std::vector<std::string> names;
  std::vector<sqlite3_value*> values;
  int at(const std::string& name) const {
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) throw std::runtime_error("no column " + name);
    return static_cast<int>(it - names.begin());
  }
};

std::vector<StoredRow> storedRows(sqlite3* db, const std::string& sql, int64_t saleId) {
  sqlite3_stmt* st = prepare(db, sql);
  sqlite3_bind_int64(st, 1, saleId);
  std::vector<StoredRow> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    StoredRow row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      if (std::string(sqlite3_column_name(st, i)) == "id") continue;
      row.names.push_back(sqlite3_column_name(st, i));
      row.values.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows;
}

std::string insertSQL(const std::string& table, const StoredRow& row) {
  std::string cols, marks;
  for (const auto& n : row.names) {
    cols += (cols.empty() ? "" : ", ") + n;
    marks += marks.empty() ? "?" : ", ?";
  }
  return "INSERT INTO " + table + "(" + cols + ") VALUES(" + marks + ")";
}

void bindRow(sqlite3_stmt* st, const StoredRow& row) {
  for (size_t i = 0; i < row.values.size(); ++i)
    sqlite3_bind_value(st, static_cast<int>(i + 1), row.values[i]);
}

void run(sqlite3* db, sqlite3_stmt* st) {
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  sqlite3_reset(st);
  check(db, rc);
}

// The rows a real sale wrote, written again and again, one transaction each,
// with the statements the program uses for them.
Figures sameRowCommits() {
  Shop shop(1);
  Resp r = shop.tills[0].post("/api/sales", shop.bill(0));
  if (r.status != 200) throw std::runtime_error("the model sale failed: " + r.text);
  int64_t saleId = r.body["sale_id"].get<int64_t>();

  sqlite3* db = openRaw(shop.server.app().ctx.dbPath);
  StoredRow sale = storedRows(db, "SELECT * FROM sales WHERE id = ?", saleId).at(0);
  auto lines = storedRows(db, "SELECT * FROM sale_items WHERE sale_id = ? ORDER BY id", saleId);
  auto moves = storedRows(
      db, "SELECT * FROM stock_movements WHERE ref_type = 'sale' AND ref_id = ? ORDER BY id",
      saleId);
  if (lines.size() != 3 || moves.size() != 3) throw std::runtime_error("the model sale is odd");

  sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* commit = prepare(db, "COMMIT");
  sqlite3_stmt* maxNo = prepare(db, "SELECT COALESCE(MAX(receipt_no), 0) FROM sales");
  sqlite3_stmt* insSale = prepare(db, insertSQL("sales", sale));
  sqlite3_stmt* insLine = prepare(db, insertSQL("sale_items", lines[0]));
  sqlite3_stmt* insMove = prepare(db, insertSQL("stock_movements", moves[0]));
  sqlite3_stmt* upStock = prepare(
      db, "UPDATE products SET stock = stock + ?, updated_at = ? WHERE id = ? RETURNING stock");
  int saleNo = sale.at("receipt_no"), saleRef = sale.at("client_ref");
  int lineSale = lines[0].at("sale_id");
  int moveRef = moves[0].at("ref_id"), moveQty = moves[0].at("qty");
  int moveProduct = moves[0].at("product_id"), moveAt = moves[0].at("at");
  int moveBalance = moves[0].at("balance_after");

  auto one = [&] {
    run(db, begin);
    sqlite3_step(maxNo);
    int64_t no = sqlite3_column_int64(maxNo, 0) + 1;
    sqlite3_reset(maxNo);
    bindRow(insSale, sale);
    sqlite3_bind_int64(insSale, saleNo + 1, no);
    sqlite3_bind_null(insSale, saleRef + 1);
    run(db, insSale);
    int64_t id = sqlite3_last_insert_rowid(db);
    for (int i = 0; i < 3; ++i) {
      bindRow(insLine, lines[i]);
      sqlite3_bind_int64(insLine, lineSale + 1, id);
      run(db, insLine);
      const StoredRow& m = moves[i];
      sqlite3_bind_value(upStock, 1, m.values[moveQty]);
      sqlite3_bind_value(upStock, 2, m.values[moveAt]);
      sqlite3_bind_value(upStock, 3, m.values[moveProduct]);
      check(db, sqlite3_step(upStock));
      int64_t balance = sqlite3_column_int64(upStock, 0);
      run(db, upStock);
      bindRow(insMove, m);
      sqlite3_bind_int64(insMove, moveRef + 1, id);
      sqlite3_bind_int64(insMove, moveBalance + 1, balance);
      run(db, insMove);
    }
    run(db, commit);
  };

  for (int i = 0; i < kWarmUp; ++i) one();
  std::vector<double> lat;
  auto t0 = Steady::now();
  for (int i = 0; i < kSales; ++i) {
    auto s = Steady::now();
    one();
    lat.push_back(ms(Steady::now() - s));
  }
  Figures f = summarise(lat, Steady::now() - t0);

  for (sqlite3_stmt* st : {begin, commit, maxNo, insSale, insLine, insMove, upStock})
    sqlite3_finalize(st);
  for (auto* rows : {&lines, &moves})
    for (auto& row : *rows)
      for (auto* v : row.values) sqlite3_value_free(v);
  for (auto* v : sale.values) sqlite3_value_free(v);
  sqlite3_close_v2(db);
  return f;
}

// The same number of single-row write transactions, one after the other.
Figures singleRowCommits() {
  TempDir dir;
  openDB(dir / "bare.db").reset();  // the program's file format and journal mode
  sqlite3* db = openRaw(dir / "bare.db");
  check(db, sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER NOT NULL)", nullptr,
                         nullptr, nullptr));
  sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* commit = prepare(db, "COMMIT");
  sqlite3_stmt* ins = prepare(db, "INSERT INTO t(v) VALUES(?)");
  auto one = [&](int i) {
    run(db, begin);
    sqlite3_bind_int(ins, 1, i);
    run(db, ins);
    run(db, commit);
  };
  // One page each: it takes about a thousand commits to fill the log.
  for (int i = 0; i < 1100; ++i) one(i);
  std::vector<double> lat;
  auto t0 = Steady::now();
  for (int i = 0; i < kSales; ++i) {
    auto s = Steady::now();
    one(i);
    lat.push_back(ms(Steady::now() - s));
  }
  Figures f = summarise(lat, Steady::now() - t0);
  for (sqlite3_stmt* st : {begin, commit, ins}) sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return f;
}

void print(const char* what, const Figures& f, const std::string& goal, bool met) {
  std::printf("%-38s %8.1f /s   p50 %6.2f ms   p99 %6.2f ms   %s%s\n", what, f.perSecond, f.p50ms,
              f.p99ms, goal.c_str(), goal.empty() ? "" : (met ? "   met" : "   GOAL MISSED"));
}

}  // namespace

// With names (same, single, one, four) only those scenarios run, for a
// profiler; their goals are judged only when everything ran.
int main(int argc, char** argv) {
  platform::tuneAllocator();  // as the program does at start-up
  std::vector<std::string> only(argv + 1, argv + argc);
  auto wanted = [&](const char* name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  Figures none;
  Figures sameRows = wanted("same") ? sameRowCommits() : none;
  Figures single = wanted("single") ? singleRowCommits() : none;
  Figures one = wanted("one") ? runTills(1) : none;
  Figures four = wanted("four") ? runTills(4) : none;
  if (!only.empty()) {
    for (auto [what, f] : {std::pair{"a sale's rows, one tx each", sameRows},
                           {"one row, one tx each", single},
                           {"sales, one till", one},
                           {"sales, four tills at once", four}})
      if (f.perSecond > 0) print(what, f, "", true);
    return 0;
  }
  double share = one.perSecond / sameRows.perSecond;
  std::printf("%d sales per scenario, three-line bills, loopback HTTP; WAL, synchronous=FULL\n",
              kSales);
  print("limit: a sale's rows, one tx each", sameRows, "", true);
  print("limit: one row, one tx each", single, "", true);
  char goal[120];
  std::snprintf(goal, sizeof goal, "%.2f of the same-rows rate, goal >= %.2f", share,
                kOneTillShareGoal);
  bool oneMet = share >= kOneTillShareGoal;
  print("sales, one till", one, goal, oneMet);
  std::snprintf(goal, sizeof goal, "goal p99 < %.0f ms", kFourTillsP99GoalMs);
  bool fourMet = four.p99ms < kFourTillsP99GoalMs;
  print("sales, four tills at once", four, goal, fourMet);
  // A till queued behind the other three waits for their commits and its own.
  double floorMs = 4 * sameRows.p50ms;
  std::printf("four sales' rows back to back take %.2f ms here%s\n", floorMs,
              floorMs >= kFourTillsP99GoalMs ? ": this disk cannot meet the four-till goal" : "");
  std::printf("goals: %s\n", oneMet && fourMet ? "met" : "GOAL MISSED");
  return 0;
}
