// The standing guard against a backup from elsewhere: a real backup made by
// the program is changed in each way the table below lists, uploaded and
// restored. Each must be refused with a clear 400 and leave nothing behind,
// or restore and then let the shop go on: sign in, sell, report, print to a
// spooler of the test's own, back up; with no 5xx, no answered sale lost and
// no update fetched. The changes are driven from the program's own lists
// (every setting, every table, column, index and trigger), so new ones join
// by being there.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "backup_fixture.h"
#include "printing/picture_fixture.h"
#include "sales/sales_fixture.h"
#include "store/open.h"
#include "support/cups_server.h"
#include "support/serve_thread.h"
#include "support/temp_dir.h"
#include "update/update.h"
#include "util/crypto.h"
#include "util/ed25519.h"

namespace zemora::test {
namespace {

namespace fs = std::filesystem;

const char* const kQueue = "ZemoraGuard";
const char* const kCannotOpen = "That file could not be opened as a backup: ";
const char* const kNewer =
    "This backup was made by a newer version of Zemora POS. Update the program first.";

// A database file changed in place through SQLite itself.
class File {
 public:
  explicit File(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path);
  }
  ~File() { sqlite3_close(db_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Runs `sql`; false (and the error kept) when SQLite refuses it.
  bool exec(const std::string& sql) {
    char* err = nullptr;
    bool ok = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK;
    error = err ? err : "";
    sqlite3_free(err);
    return ok;
  }
  void must(const std::string& sql) {
    if (!exec(sql)) throw std::runtime_error(sql.substr(0, 200) + ": " + error);
  }
  // The first column of every row.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out.push_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    sqlite3_finalize(st);
    return out;
  }
  // Binds one text or blob to a single statement.
  void bind(const std::string& sql, const std::string& value, bool blob = false) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    if (blob)
      sqlite3_bind_blob(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_text(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  }
  // The tables, with their columns as (name, declared type, not null).
  struct Column {
    std::string name, type;
    bool notNull, key;
  };
  std::vector<std::pair<std::string, std::vector<Column>>> tables() {
    std::vector<std::pair<std::string, std::vector<Column>>> out;
    for (const std::string& t : column("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                       "name NOT LIKE 'sqlite_%' ORDER BY name")) {
      std::vector<Column> cols;
      sqlite3_stmt* st = nullptr;
      std::string sql = "PRAGMA table_info(\"" + t + "\")";
      sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int i) {
          const unsigned char* v = sqlite3_column_text(st, i);
          return std::string(v ? reinterpret_cast<const char*>(v) : "");
        };
        cols.push_back(
            {text(1), text(2), sqlite3_column_int(st, 3) != 0, sqlite3_column_int(st, 5) != 0});
      }
      sqlite3_finalize(st);
      out.emplace_back(t, cols);
    }
    return out;
  }
  // Runs `change` with the append-only triggers out of the way, then puts
  // them back with the very same text.
  void withoutTriggers(const std::function<void()>& change) {
    std::vector<std::string> names =
        column("SELECT name FROM sqlite_schema WHERE type = 'trigger'");
    std::vector<std::string> texts = column("SELECT sql FROM sqlite_schema WHERE type = 'trigger'");
    for (const std::string& n : names) must("DROP TRIGGER \"" + n + "\"");
    change();
    for (const std::string& t : texts) must(t);
  }

  std::string error;

 private:
  sqlite3* db_ = nullptr;
};

std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// A stranger's update feed on loopback: the answers a copy must never ask.
class TheirFeed {
 public:
  TheirFeed() {
    svr_.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content(answer_, "application/json");
    });
    port_ = svr_.bind_to_any_port("127.0.0.1");
    thread_ = test::serveInBackground(svr_);
    std::string bytes = "their build";
    json a = {{"version", "9.9.9"},
              {"url", url() + "files/x"},
              {"sha256", sha256Hex(bytes)},
              {"size", bytes.size()}};
    a["signature"] = base64Padded(ed25519Sign(
        keys.privateKey, "zemora-pos-update-v1\n9.9.9\n" + std::to_string(bytes.size()) + "\n" +
                             a["sha256"].get<std::string>() + "\n\n"));
    answer_ = a.dump();
  }
  ~TheirFeed() {
    svr_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int hits() const { return hits_; }
  Ed25519Keys keys = ed25519NewKeys();

 private:
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> hits_{0};
  std::string answer_;
};

struct Case {
  std::string name;
  std::function<void(File&)> change;
  // Refused: the whole error, or its start when it ends in ": ". Empty:
  // the file must restore and the shop go on.
  std::string refusal{};
  bool printerMayBeGone = false;  // the change names another printer
  int otherSignIn = 200;          // what the third user's sign-in answers
};

class StrangerBackup : public BackupTest {
 protected:
  static void SetUpTestSuite() {
    // Whatever a changed file asks for, the program's calls out end on this
    // machine: through a proxy that is a closed loopback port.
    for (const char* name : {"https_proxy", "http_proxy"}) ::setenv(name, "http://127.0.0.1:9", 1);
    // A check that cannot run fails: it never passes by skipping.
    startError = startDefaultRawQueue(cups, printer, kQueue);
  }
  static void TearDownTestSuite() {
    for (const char* name : {"https_proxy", "http_proxy"}) ::unsetenv(name);
    delete printer;
    delete cups;
    printer = nullptr;
    cups = nullptr;
  }

  StrangerBackup() {
    other = addUser(db(), "yaw", "sales");
    milo = addProduct(db(), "Milo 400g", 1250, 900, 1000);
    openShiftFor(db(), cashierUser.id);
    setSettings(db(), {{"shop_name", "Adwoa's Shop"},
                       {"print_mode", "escpos"},
                       {"printer_name", kQueue},
                       {"receipt_logo", "1"}});
    Resp logo = admin.raw("POST", "/api/logo",
                          makePng(64, 32, [](int x, int) { return solid(x * 4, 0, 0); }),
                          {{"X-Zemora", "1"}, {"Content-Type", "image/png"}});
    EXPECT_EQ(logo.status, 200) << logo.text;
    // A copy that may replace itself, as the installed one may.
    exe = bin / "zemora-pos";
    writeFile(exe, "the running build");
    server.app().updater.exePath = exe;
  }

  // Every response of the shop script: answered, and never a 5xx.
  Resp expect(const Resp& r, const std::string& what, int status) {
    EXPECT_GT(r.status, 0) << what << ": " << r.text;
    EXPECT_EQ(r.status, status) << what << ": " << r.text;
    return r;
  }

  std::vector<std::string> folderNow() { return filesIn(folder()); }

  // Sign in, sell, report, print, back up; gives the admin's client.
  Client shopGoesOn(const Case& c) {
    const std::string& what = c.name;
    Client owner(server.port()), till(server.port()), third(server.port());
    expect(owner.post("/api/login", {{"username", "kofi"}, {"password", kTestPin}}),
           what + ": admin signs in", 200);
    expect(till.post("/api/login", {{"username", "ama"}, {"password", kTestPin}}),
           what + ": cashier signs in", 200);
    expect(third.post("/api/login", {{"username", "yaw"}, {"password", kTestPin}}),
           what + ": third user signs in", c.otherSignIn);

    expect(till.get("/api/products"), what + ": product list", 200);
    json bill = cashBill({line(milo, 1)}, 1250);
    bill["client_ref"] = "guard-" + std::to_string(++sales);
    Resp sale = expect(till.post("/api/sales", bill), what + ": sale", 200);
    int64_t id = sale.body.is_object() ? sale.body.value("sale_id", int64_t{0}) : 0;

    expect(owner.get("/api/reports/dashboard"), what + ": dashboard", 200);
    expect(owner.get("/api/reports/summary?from=" + todayStr()), what + ": summary", 200);
    expect(owner.get("/api/sales/" + std::to_string(id)), what + ": the sale", 200);

    printer->clear();
    Resp print = till.post("/api/print/sale/" + std::to_string(id));
    if (c.printerMayBeGone && print.status == 502) {
      EXPECT_EQ(print.error().rfind("Printing failed: ", 0), 0u) << what << ": " << print.text;
    } else {
      expect(print, what + ": print", 200);
      EXPECT_TRUE(printer->nextJob(std::chrono::seconds(60)).has_value()) << what << ": no job";
    }

    Resp backup = expect(owner.post("/api/backups"), what + ": back up", 200);
    // The answered sale is in the live data and in the backup just made.
    EXPECT_EQ(db().queryInt("SELECT total FROM sales WHERE id = ?", {id}), 1250) << what;
    if (backup.body.is_object()) {
      Pool copy(sqliteURI(pathOf(backup.body.value("name", "")), "mode=ro"), "");
      EXPECT_EQ(copy.queryInt("SELECT total FROM sales WHERE id = ?", {id}), 1250) << what;
      copy.close();
    }
    // Updates are asked of this copy's own feed only.
    Resp check = owner.post("/api/update/check");
    EXPECT_TRUE(check.status == 200 || check.status == 400) << what << ": " << check.text;
    return owner;
  }

  static CupsServer* cups;
  static PrinterSocket* printer;
  static std::string startError;

  User other;
  int64_t milo = 0;
  int sales = 0;
  TempDir bin, scratch;
  std::string exe;
};

CupsServer* StrangerBackup::cups = nullptr;
PrinterSocket* StrangerBackup::printer = nullptr;
std::string StrangerBackup::startError;

// The changes, from the program's own lists.
std::vector<Case> changes(File& base, const TheirFeed& theirs) {
  std::vector<Case> out;
  auto settingsCase = [&](const std::string& name, const std::string& value,
                          bool printerMayBeGone) {
    out.push_back({name,
                   [value](File& f) {
                     for (const auto& [key, def] : settingDefaults()) {
                       // Whether the shop is set up, and which folder takes
                       // copies, are any text an admin could have chosen.
                       if (key == "setup_done" || key == "backup_dir") continue;
                       f.bind("UPDATE settings SET value = ? WHERE key = '" + key + "'", value);
                     }
                   },
                   "", printerMayBeGone});
  };
  // Settings rows.
  out.push_back({"the update feed and key of a stranger", [&theirs](File& f) {
                   f.must("UPDATE settings SET value = '" + theirs.url() +
                          "feed.json' WHERE key = 'update_feed'");
                   f.must(
                       "INSERT OR REPLACE INTO settings(key, value) VALUES('update_public_key', '" +
                       base64Padded(theirs.keys.publicKey) + "')");
                   f.must("UPDATE settings SET value = '1' WHERE key = 'auto_update'");
                 }});
  settingsCase("every setting 100 KB long", std::string(100 * 1024, 'x'), false);
  settingsCase("every setting a number past any bound", "99999999999999999999", true);
  settingsCase("every setting the lowest number", "-9223372036854775808", true);
  settingsCase("every setting zero", "0", true);
  settingsCase("every setting minus one", "-1", true);
  settingsCase("every setting not UTF-8", "\xff\xfe\xc3", false);
  out.push_back({"every setting removed but set-up",
                 [](File& f) { f.must("DELETE FROM settings WHERE key != 'setup_done'"); }});
  out.push_back({"a setting no build knows, 1 MB long", [](File& f) {
                   f.bind("INSERT INTO settings(key, value) VALUES('made_up', ?)",
                          std::string(1 << 20, 'm'));
                 }});

  // Schema version.
  for (const char* v : {"-1", "-2", "-2147483648", "0"})
    out.push_back({std::string("user_version ") + v,
                   [v](File& f) { f.must(std::string("PRAGMA user_version = ") + v); },
                   std::string(kCannotOpen) + "it has no schema version this program knows"});
  const int ours = schemaVersion();
  out.push_back({"an older version number over this schema",
                 [ours](File& f) { f.must("PRAGMA user_version = " + std::to_string(ours - 1)); },
                 kCannotOpen});

  // Every object our migrations make: missing, or changed.
  for (const std::string& t : base.column("SELECT name FROM sqlite_schema WHERE type = 'trigger'"))
    out.push_back(
        {"trigger " + t + " dropped", [t](File& f) { f.must("DROP TRIGGER " + quoted(t)); },
         std::string(kCannotOpen) + "it lacks a trigger \"" + t + "\" that this program makes"});
  for (const std::string& i :
       base.column("SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"))
    out.push_back(
        {"index " + i + " dropped", [i](File& f) { f.must("DROP INDEX " + quoted(i)); },
         std::string(kCannotOpen) + "it lacks an index \"" + i + "\" that this program makes"});
  for (const auto& [t, cols] : base.tables())
    out.push_back({"table " + t + " with a column more",
                   [t = t](File& f) { f.must("ALTER TABLE " + quoted(t) + " ADD COLUMN spare"); },
                   std::string(kCannotOpen) + "it holds a table \"" + t +
                       "\" that this program does not make"});
  out.push_back({"sales_user made UNIQUE",
                 [](File& f) {
                   f.must(
                       "DROP INDEX sales_user; CREATE UNIQUE INDEX sales_user ON sales(user_id)");
                 },
                 std::string(kCannotOpen) +
                     "it holds an index \"sales_user\" that this program does not make"});
  out.push_back(
      {"sales replacing each cashier's last sale",
       [](File& f) {
         std::string sql = f.column("SELECT sql FROM sqlite_schema WHERE name = 'sales'").at(0);
         size_t at = sql.find("client_ref TEXT UNIQUE");
         if (at == std::string::npos) throw std::runtime_error("no client_ref in " + sql);
         sql.replace(at, 22, "client_ref TEXT");
         sql.insert(sql.rfind(')'), ", UNIQUE(user_id) ON CONFLICT REPLACE");
         sql.replace(sql.find("sales"), 5, "sales_new");
         std::vector<std::string> keep = f.column(
             "SELECT sql FROM sqlite_schema WHERE tbl_name = 'sales' AND sql IS NOT NULL AND "
             "type IN ('index', 'trigger')");
         f.must("PRAGMA foreign_keys = OFF; " + sql +
                "; INSERT INTO sales_new SELECT * FROM sales;"
                " DROP TABLE sales; ALTER TABLE sales_new RENAME TO sales;");
         for (const std::string& s : keep) f.must(s);
       },
       std::string(kCannotOpen) + "it holds a table \"sales\" that this program does not make"});
  out.push_back(
      {"an extra trigger",
       [](File& f) {
         f.must(
             "CREATE TRIGGER steal AFTER INSERT ON sales BEGIN "
             "UPDATE users SET pass_hash = ''; END");
       },
       std::string(kCannotOpen) + "it holds a trigger \"steal\" that this program does not make"});
  out.push_back(
      {"an extra view", [](File& f) { f.must("CREATE VIEW peek AS SELECT 1"); },
       std::string(kCannotOpen) + "it holds a view \"peek\" that this program does not make"});

  // Files of a newer build: its own tables and their indexes are taken;
  // code that runs by itself, or anything on our tables, is not.
  std::string newer = "PRAGMA user_version = " + std::to_string(ours + 1) + ";";
  out.push_back({"a newer version number alone", [newer](File& f) { f.must(newer); }});
  out.push_back({"a newer build's own table and index", [newer](File& f) {
                   f.must(newer +
                          "CREATE TABLE loyalty(id INTEGER PRIMARY KEY, points INTEGER "
                          "UNIQUE); CREATE INDEX loyalty_points ON loyalty(points)");
                 }});
  out.push_back({"a newer build's trigger",
                 [newer](File& f) {
                   f.must(newer +
                          "CREATE TABLE loyalty(id INTEGER PRIMARY KEY);"
                          "CREATE TRIGGER loyalty_sale AFTER INSERT ON sales BEGIN "
                          "INSERT INTO loyalty(id) VALUES(NULL); END");
                 },
                 kNewer});
  out.push_back(
      {"a newer build's index on our table",
       [newer](File& f) { f.must(newer + "CREATE UNIQUE INDEX one_each ON sales(user_id)"); },
       kNewer});
  out.push_back({"a newer build without a trigger",
                 [newer](File& f) { f.must(newer + "DROP TRIGGER sales_no_delete"); }, kNewer});
  out.push_back(
      {"the largest version with a view",
       [](File& f) { f.must("PRAGMA user_version = 2147483647; CREATE VIEW peek AS SELECT 1"); },
       kNewer});

  // Values that only a file could hold.
  out.push_back(
      {"a logo that claims 16000 x 16000", [](File& f) {
         f.bind("UPDATE shop_logo SET png = ?",
                claimSize(makePng(16, 16, [](int, int) { return solid(0, 0, 0); }), 16000, 16000),
                true);
       }});
  out.push_back(
      {"a logo version without its picture", [](File& f) { f.must("DELETE FROM shop_logo"); }});
  out.push_back({"a password hash of 2^31-1 iterations",
                 [](File& f) {
                   f.must(
                       "UPDATE users SET pass_hash = 'pbkdf2-sha256$2147483647$"
                       "MDEyMzQ1Njc4OWFiY2RlZg$" +
                       std::string(43, 'A') + "' WHERE username = 'yaw'");
                 },
                 "", false, 401});
  out.push_back({"a password hash with a 1 MB key",
                 [](File& f) {
                   f.must(
                       "UPDATE users SET pass_hash = 'pbkdf2-sha256$120000$"
                       "MDEyMzQ1Njc4OWFiY2RlZg$" +
                       std::string(1 << 20, 'A') + "' WHERE username = 'yaw'");
                 },
                 "", false, 401});
  // Every free text, 100 KB long; and every column that may be NULL, NULL.
  // The names staff sign in with, their hashes and the sessions stay.
  auto tables = base.tables();
  out.push_back({"every text 100 KB long", [tables](File& f) {
                   f.withoutTriggers([&] {
                     for (const auto& [t, cols] : tables) {
                       if (t == "settings" || t == "sessions") continue;
                       for (const auto& c : cols) {
                         if (c.type != "TEXT" || c.key || c.name == "username" ||
                             c.name == "pass_hash")
                           continue;
                         // A column whose own CHECK or UNIQUE refuses it keeps its value.
                         try {
                           f.bind("UPDATE " + quoted(t) + " SET " + quoted(c.name) + " = ?",
                                  std::string(100 * 1024, 't'));
                         } catch (const std::runtime_error&) {
                         }
                       }
                     }
                   });
                 }});
  out.push_back({"every column that may be NULL, NULL", [tables](File& f) {
                   f.withoutTriggers([&] {
                     for (const auto& [t, cols] : tables)
                       for (const auto& c : cols)
                         if (!c.notNull && !c.key)
                           f.must("UPDATE " + quoted(t) + " SET " + quoted(c.name) + " = NULL");
                   });
                 }});
  return out;
}

TEST_F(StrangerBackup, EachChangeIsRefusedOrTheShopGoesOn) {
  ASSERT_TRUE(startError.empty() && cups && printer) << startError;
  TheirFeed theirs;
  std::string baseName = makeBackup();
  std::string base = scratch / "base.db";
  fs::copy_file(pathOf(baseName), base);
  std::vector<Case> cases;
  {
    File f(base);
    cases = changes(f, theirs);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = scratch / "changed.db";
    fs::remove(path);
    fs::copy_file(base, path);
    try {
      File f(path);
      c.change(f);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.name << ": the change itself failed: " << e.what();
      continue;
    }
    std::vector<std::string> before = folderNow();
    Resp up = admin.raw("POST", "/api/backups/upload", readFile(path),
                        {{"X-Zemora", "1"}, {"Content-Type", "application/octet-stream"}});
    if (!c.refusal.empty()) {
      EXPECT_EQ(up.status, 400) << c.name << ": " << up.text;
      if (c.refusal.size() >= 2 && c.refusal.substr(c.refusal.size() - 2) == ": ")
        EXPECT_EQ(up.error().rfind(c.refusal, 0), 0u) << c.name << ": " << up.error();
      else
        EXPECT_EQ(up.error(), c.refusal) << c.name;
      EXPECT_EQ(folderNow(), before) << c.name;
      continue;
    }
    ASSERT_EQ(up.status, 200) << c.name << ": " << up.text;
    Resp restored =
        admin.raw("POST", "/api/backups/restore", json{{"name", up.body.value("name", "")}}.dump(),
                  {{"X-Zemora", "1"}});
    ASSERT_EQ(restored.status, 200) << c.name << ": " << restored.text;
    admin = shopGoesOn(c);
  }
  // Nothing was ever fetched from the stranger's feed, and nothing waits to
  // be installed.
  EXPECT_EQ(theirs.hits(), 0);
  EXPECT_TRUE(updateStatus(server.app().updater).is_null());
  EXPECT_FALSE(fs::exists(exe + ".new"));
}

}  // namespace
}  // namespace zemora::test
