/*
 * Hands back a finished benchmark database when one made by the same plan is already in the
 * folder, and otherwise builds it. A line of text holding the plan, kept beside the database,
 * decides which. A build first makes the schema and settings through the program's own pool and
 * closes it, then fills the tables over a bare SQLite connection in one transaction. Only then is
 * the file renamed to its final name and the plan text written, so the order of these steps must
 * be kept.
 */
#include "five_year_shop.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bare_sqlite.h"
#include "shop_gen.h"
#include "store/clock.h"
#include "store/open.h"
#include "store/settings.h"

namespace zemora::bench {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string planText(const ShopPlan& plan) {
  return "products=" + std::to_string(plan.products) + " sales=" + std::to_string(plan.sales) +
         " years=" + std::to_string(plan.years) + " seed=" + std::to_string(plan.seed);
}

}  // namespace

ShopFile fiveYearShop(const std::string& dataDir, const ShopPlan& plan, bool fresh) {
  ShopFile out;
  out.dataDir = dataDir;
  out.dbPath = (fs::path(dataDir) / "zemora.db").string();
  fs::path marker = fs::path(dataDir) / "plan.txt";
  std::string want = planText(plan);
  if (!fresh && fs::exists(out.dbPath) && fs::exists(marker)) {
    std::string had = readText(marker);
    // The newline belongs to the match: without it seed=4 would also match a marker that says
    // seed=42. The 19 characters after it are the time the data ends.
    if (had.rfind(want + "\n", 0) == 0) {
      out.reused = true;
      out.madeAt = had.substr(want.size() + 1, 19);
      return out;
    }
  }

  auto t0 = std::chrono::steady_clock::now();
  fs::create_directories(dataDir);
  for (const char* name : {"zemora.db", "zemora.db-wal", "zemora.db-shm", "plan.txt"})
    fs::remove(fs::path(dataDir) / name);
  std::string part = (fs::path(dataDir) / "zemora.db.part").string();
  fs::remove(part);
  fs::remove(part + "-wal");
  fs::remove(part + "-shm");

  // The schema exactly as the program makes it, with its default settings.
  {
    auto pool = openDB(part);
    ensureSettings(*pool);
    setSettings(*pool, {{"setup_done", "1"},
                        {"shop_name", "Adom Provisions"},
                        {"shop_address", "Adum, Kumasi"},
                        {"sales_can_discount", "1"}});
    // Moves the schema out of the write-ahead log into the main file before the bare connection
    // turns journalling off.
    pool->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    pool->close();
  }

  out.madeAt = nowStr();
  sqlite3* db = nullptr;
  check(db, sqlite3_open(part.c_str(), &db), "open " + part);
  try {
    // One writer, no journal, a big cache: the file is renamed into place
    // only when complete, so a crash leaves nothing half made.
    execSQL(db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
            "PRAGMA cache_size=-400000; PRAGMA temp_store=MEMORY;");
    execSQL(db, "BEGIN");
    Gen gen(db, plan, out.madeAt);
    gen.run();
    execSQL(db, "COMMIT");
    // The journal mode can't change to WAL inside a transaction, so this follows COMMIT. The file
    // remembers it for later connections.
    execSQL(db, "PRAGMA journal_mode=WAL");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  fs::rename(part, out.dbPath);
  // Written last, since a marker beside a database means a finished file.
  std::ofstream(marker) << want << "\n" << out.madeAt << "\n";
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

}  // namespace zemora::bench
