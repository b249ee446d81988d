// Uploading a backup from elsewhere, and putting a backup in place of the
// live database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "backup/restore.h"
#include "backup_fixture.h"
#include "printing/logo.h"
#include "printing/logo_api.h"
#include "printing/picture_fixture.h"
#include "store/open.h"
#include "store/schema.h"
#include "support/temp_dir.h"

namespace zemora::test {
namespace {

// Runs script against the file at path on a connection of its own; sqlite3_open creates a missing
// file. The ASSERT leaves only this helper, so a calling test goes on after a failed open. SQLite
// allocates err, so sqlite3_free must release it; a null err is harmless there.
void sql(const std::string& path, const std::string& script) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// Gives the answer back unjudged, so that the same call serves both uploads that must pass and
// uploads that must be refused.
Resp upload(Client& c, const std::string& bytes) {
  return c.raw("POST", "/api/backups/upload", bytes,
               {{"X-Zemora", "1"}, {"Content-Type", "application/octet-stream"}});
}

// Fills head up to size with 'x'. resize would also cut a head longer than size, so size has to be
// the larger of the two.
std::string padded(std::string head, size_t size) {
  head.resize(size, 'x');
  return head;
}

// Supplies the bytes of real backups to the upload tests while keeping the backup folder empty, so
// that a file found there afterwards came from an upload.
class Upload : public BackupTest {
 protected:
  // A real backup of this shop, changed by `script` in a scratch folder.
  std::string shopFile(const std::string& script = "") {
    // The backup is moved out of the backup folder, not copied, because the tests compare that
    // folder's whole contents. A rename needs both folders on the same file system.
    std::string name = makeBackup();
    // The counter gives every copy its own name, since one test calls shopFile several times and
    // the copies share one folder.
    std::string path = scratch / ("copy-" + std::to_string(++made) + ".db");
    std::filesystem::rename(pathOf(name), path);
    if (!script.empty()) sql(path, script);
    return readFile(path);
  }
  TempDir scratch;
  int made = 0;
};

TEST_F(Upload, FilesThatAreNotShopBackupsAreRefusedAndLeaveNothing) {
  // Enough rows that half the file misses real pages.
  for (int i = 0; i < 400; ++i)
    db().exec("INSERT INTO categories(name) VALUES(?)", {"Category number " + std::to_string(i)});
  // Taken after the 400 inserts, so the file has grown by their pages before it is cut in half
  // below.
  std::string shop = shopFile();
  std::string otherProgram = scratch / "other.db";
  sql(otherProgram,
      "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
      "INSERT INTO notes(text) VALUES('hello');");
  // Takes the name of a trigger the schema really has. The case that drops it and makes another
  // under the same name then shows that the trigger's body is compared and not just its name.
  std::string ourTrigger = db().queryText(
                                   "SELECT name FROM sqlite_schema WHERE type = 'trigger' "
                                   "AND tbl_name = 'sales' LIMIT 1")
                               .value_or("");
  // With no name the script below would read "DROP TRIGGER ;" and fail as SQL before the upload
  // was tested.
  ASSERT_FALSE(ourTrigger.empty());

  const std::string notBackup = "That file is not a Zemora POS backup.";
  const std::string cannotOpen = "That file could not be opened as a backup: ";
  // The first case has the correct 16-byte SQLite header but is 511 bytes long, one short of
  // SQLite's smallest page of 512. Its header string is built with an explicit length because the
  // last of the 16 bytes is a NUL.
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // the whole message, or its start when it ends in ": "
  } cases[] = {
      {"511 bytes", padded(std::string("SQLite format 3\0", 16), 511), notBackup},
      {"a ZIP file", padded("PK\x03\x04", 4096), notBackup},
      {"a PNG", padded("\x89PNG\r\n\x1a\n", 4096), notBackup},
      {"cut in half", shop.substr(0, shop.size() / 2), cannotOpen},
      {"another program's database", readFile(otherProgram),
       cannotOpen + "it is missing shop data"},
      {"an extra trigger",
       shopFile("CREATE TRIGGER steal AFTER INSERT ON sales BEGIN "
                "UPDATE users SET pass_hash = ''; END;"),
       cannotOpen + "it holds a trigger \"steal\" that this program does not make"},
      {"one of ours with another body",
       shopFile("DROP TRIGGER " + ourTrigger + "; CREATE TRIGGER " + ourTrigger +
                " BEFORE INSERT ON sales BEGIN SELECT 1; END;"),
       cannotOpen + "it holds a trigger \"" + ourTrigger + "\" that this program does not make"},
      {"an extra view", shopFile("CREATE VIEW peek AS SELECT * FROM users;"),
       cannotOpen + "it holds a view \"peek\" that this program does not make"},
      {"an extra table", shopFile("CREATE TABLE extra(x);"),
       cannotOpen + "it holds a table \"extra\" that this program does not make"},
      {"an extra index", shopFile("CREATE INDEX extra_idx ON users(full_name);"),
       cannotOpen + "it holds an index \"extra_idx\" that this program does not make"},
  };
  for (const Case& c : cases) {
    // Sent as the admin, so the refusal is about the file and not about who sends it.
    Resp r = upload(admin, c.bytes);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.text;
    // A message ending in ": " is compared as a prefix, because SQLite's own words follow it; only
    // "cut in half" uses this. The size test comes first because size() - 2 would wrap round for a
    // shorter string.
    if (c.error.size() >= 2 && c.error.substr(c.error.size() - 2) == ": ")
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.what << ": " << r.error();
    else
      EXPECT_EQ(r.error(), c.error) << c.what;
    // Checked inside the loop, so that a leftover file is reported with the case that left it.
    EXPECT_EQ(filesIn(folder()), std::vector<std::string>{}) << c.what;
  }
  EXPECT_EQ(auditCount("backup.upload"), 0);
}

TEST_F(Upload, AShopBackupIsStoredAsImported) {
  db().exec("INSERT INTO categories(name) VALUES('Drinks')");
  std::string bytes = shopFile();
  Resp r = upload(admin, bytes);
  ASSERT_EQ(r.status, 200) << r.text;
  std::string name = r.body.value("name", "");
  EXPECT_NE(name.find("-imported"), std::string::npos) << name;
  EXPECT_EQ(filesIn(folder()), std::vector<std::string>{name});
  // Mode 0600 lets only the owner read and write the file, which holds the shop's users and their
  // password hashes.
  EXPECT_EQ(modeOf(pathOf(name)), 0600u);
  // The details are compared as text, so the keys, their order and the byte count must all match
  // what dump() gives here.
  EXPECT_EQ(
      db().queryText("SELECT details FROM audit_log WHERE action = 'backup.upload'").value_or(""),
      json({{"name", name}, {"size", bytes.size()}}).dump());
  // A second one in the same second does not replace the first.
  Resp again = upload(admin, bytes);
  ASSERT_EQ(again.status, 200);
  EXPECT_NE(again.body["name"], name);
  // The same bytes were just accepted from the admin, so the 403 comes from the cashier's role.
  EXPECT_EQ(upload(cashier, bytes).status, 403);

  // It restores like any backup, and the checks leave no companions behind.
  Resp r2 =
      admin.raw("POST", "/api/backups/restore", json{{"name", name}}.dump(), {{"X-Zemora", "1"}});
  EXPECT_EQ(r2.status, 200) << r2.text;
  // The live data already had this category, so a count of 1 also shows that restored rows are not
  // added to the old ones.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM categories WHERE name = 'Drinks'"), 1);
  // SQLite keeps companions such as "-wal" and "-shm" beside a database; a name with such an
  // ending fails here. The size test keeps size() - 3 from wrapping round.
  for (const std::string& f : filesIn(folder()))
    EXPECT_TRUE(f.size() > 3 && f.substr(f.size() - 3) == ".db") << f;
}

TEST_F(Upload, AnOlderBackupIsBroughtUpToDate) {
  const auto& steps = migrations();
  ASSERT_GE(steps.size(), 1u);
  // A database as a build with one migration fewer left it.
  std::string path = scratch / "older.db";
  std::string script;
  // Runs every migration but the last. With three steps, steps 0 and 1 run and user_version
  // becomes 2, the number of steps applied.
  for (size_t i = 0; i + 1 < steps.size(); ++i) script += steps[i] + ";\n";
  script += "PRAGMA user_version = " + std::to_string(steps.size() - 1) + ";";
  sql(path, script);
  std::string bytes = readFile(path);
  // An upload under 512 bytes would be refused for its size alone, which says nothing about
  // migrations.
  if (bytes.size() < 512) GTEST_SKIP() << "the first migration makes no shop tables";
  Resp r = upload(admin, bytes);
  // With a single migration the loop above ran nothing, so the file has no shop tables and must be
  // refused, not upgraded.
  if (steps.size() == 1) {
    EXPECT_EQ(r.status, 400);
    return;
  }
  ASSERT_EQ(r.status, 200) << r.text;
  auto stored = openDB(pathOf(r.body["name"]));
  EXPECT_EQ(stored->queryInt("PRAGMA user_version"), schemaVersion());
  stored->close();
}

class Restore : public BackupTest {
 protected:
  // The default headers are those of an ordinary request. A test passes {} to leave out X-Zemora,
  // or adds a Host to pose as another address.
  Resp restore(Client& c, const std::string& name, httplib::Headers headers = {{"X-Zemora", "1"}}) {
    return c.raw("POST", "/api/backups/restore", json{{"name", name}}.dump(), headers);
  }
};

TEST_F(Restore, RefusalsChangeNothing) {
  std::string name = makeBackup();
  // The name has the form of a real backup, so the request gets past the name check and the lookup
  // and is refused for the file's contents.
  writeFile(pathOf("zemora-20200101-000000-manual.db"), padded("junk", 4096));
  Client anonymous(server.port());
  // Each case spoils one thing about a request that would otherwise restore the backup. The
  // clients are held as pointers so that one table can mix admin, cashier and a client without a
  // session.
  struct Case {
    const char* what;
    Client* who;
    std::string name;
    httplib::Headers headers;
    int status;
    std::string text;  // the "error", or the plain body for 403 "forbidden"
  } cases[] = {
      {"no header", &admin, name, {}, 403, "forbidden"},
      {"a LAN host", &admin, name, {{"X-Zemora", "1"}, {"Host", "192.168.1.5"}}, 403, "forbidden"},
      {"a cashier",
       &cashier,
       name,
       {{"X-Zemora", "1"}},
       403,
       "Only an admin can restore a backup."},
      {"no session",
       &anonymous,
       name,
       {{"X-Zemora", "1"}},
       403,
       "Only an admin can restore a backup."},
      {"a bad name", &admin, "../zemora.db", {{"X-Zemora", "1"}}, 400, "invalid backup name"},
      {"no such file",
       &admin,
       "zemora-20200101-000000-auto.db",
       {{"X-Zemora", "1"}},
       404,
       "Backup not found"},
      {"a broken file",
       &admin,
       "zemora-20200101-000000-manual.db",
       {{"X-Zemora", "1"}},
       400,
       "That backup cannot be used: "},
  };
  for (const Case& c : cases) {
    Resp r = restore(*c.who, c.name, c.headers);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    // The header and host refusals answer in plain text, the others with a JSON "error". Those are
    // compared by their start, since the broken file's message goes on with the reason.
    if (c.text == "forbidden")
      EXPECT_EQ(r.text, "forbidden") << c.what;
    else
      EXPECT_EQ(r.error().rfind(c.text, 0), 0u) << c.what << ": " << r.error();
    // No refusal may carry a "code"; a body that is not an object passes.
    EXPECT_FALSE(r.body.is_object() && r.body.contains("code")) << c.what;
  }
  // Sent with raw because "{" is not valid JSON and so cannot go through the restore helper.
  Resp bad = admin.raw("POST", "/api/backups/restore", "{", {{"X-Zemora", "1"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error().rfind("Invalid request: ", 0), 0u);
  // The real backup and the junk file: a refused restore must not have made a safety copy either.
  EXPECT_EQ(filesIn(folder()).size(), 2u);
  EXPECT_EQ(auditCount("backup.restore"), 0);
}

// Every row of every table, for comparing two states of the shop.
json everything(Pool& db) {
  // The table names are gathered first and the rows filled in afterwards. SQLite's own tables and
  // sessions are left out, so two states that differ only there compare equal.
  json out = json::object();
  db.each(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "AND name != 'sessions' ORDER BY name",
      {}, [&](const Row& row) { out[row.text(0)] = nullptr; });
  // rows refers to the value inside out, so assigning to it replaces the null put there above.
  // Ordering by rowid makes two snapshots comparable and puts the newest row last.
  for (auto& [table, rows] : out.items())
    rows = db.queryMaps("SELECT * FROM \"" + table + "\" ORDER BY rowid");
  out["user_version"] = db.queryInt("PRAGMA user_version");
  return out;
}

TEST_F(Restore, BringsTheShopBackExactly) {
  db().exec("INSERT INTO categories(name) VALUES('Drinks')");
  db().exec(
      "INSERT INTO products(name, sell_price, cost_price, stock, created_at, updated_at) "
      "VALUES('Milo', 150, 100, 40, ?, ?)",
      {nowStr(), nowStr()});
  json before = everything(db());
  std::string name = makeBackup();

  // Later work that the restore takes away.
  db().exec("UPDATE products SET sell_price = 999, stock = 1");
  db().exec("INSERT INTO categories(name) VALUES('Soap')");
  addUser(db(), "later", "sales");
  // Without a real difference here, finding the old state again after the restore would prove
  // nothing.
  ASSERT_NE(everything(db()), before);

  Resp r = restore(admin, name);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body, json({{"ok", true}}));
  json after = everything(db());
  // The restore's own audit record is the one difference.
  json entry = db().queryMap("SELECT * FROM audit_log WHERE action = 'backup.restore'");
  json details = json::parse(entry["details"].get<std::string>());
  EXPECT_EQ(details["name"], name);
  EXPECT_EQ(entry["username"], "kofi");
  // Removes the restore's own entry, which is the last row because it is written after the data
  // has been put back.
  after["audit_log"].erase(after["audit_log"].size() - 1);
  // The online client gives restored data a new epoch, so that everything
  // is sent again; every other setting comes back as it was.
  auto epochOf = [](json& state) {
    // Takes the epoch row out of the snapshot and returns its value, so the caller's state is
    // changed. The value is copied before erase because erase destroys it, and the loop ends there
    // since the indexes have shifted.
    json& rows = state["settings"];
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]["key"] == "online_epoch") {
        json v = rows[i]["value"];
        rows.erase(i);
        return v;
      }
    return json();
  };
  // Has to run before the comparison below, as it also strips the epoch from both snapshots. Were
  // the setting missing from both, two nulls would compare equal and this would fail.
  EXPECT_NE(epochOf(after), epochOf(before));
  EXPECT_EQ(after, before);

  // The safety copy holds the later work, and is never pruned.
  std::string safety = details["safety_copy"];
  EXPECT_NE(safety.find("-before-restore"), std::string::npos);
  {
    // The copy is opened directly from the backup folder and closed again before it is itself
    // restored below.
    auto copy = openDB(pathOf(safety));
    EXPECT_EQ(copy->queryInt("SELECT count(*) FROM categories WHERE name = 'Soap'"), 1);
    copy->close();
  }
  EXPECT_EQ(modeOf(server.dataDir() + "/zemora.db"), 0600u);
  // The admin's session is in the restored data: the same client goes on.
  EXPECT_EQ(admin.get("/api/me").status, 200);

  // A safety copy restores like any backup, and makes a new one of its own.
  Resp back = restore(admin, safety);
  ASSERT_EQ(back.status, 200) << back.text;
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM categories WHERE name = 'Soap'"), 1);
  std::string second = json::parse(db().queryText("SELECT details FROM audit_log WHERE action = "
                                                  "'backup.restore' ORDER BY id DESC LIMIT 1")
                                       .value_or("{}"))
                           .value("safety_copy", "");
  EXPECT_NE(second, safety);
  EXPECT_TRUE(std::filesystem::exists(pathOf(second)));
}

// The safety copy's pruning once took the very file being restored.
TEST_F(Restore, TheOldestBackupRestoresAndStays) {
  // Five is exactly the number of backups made below, so the safety copy puts the oldest one at
  // risk.
  setSettings(db(), {{"backup_keep", "5"}});
  db().exec("INSERT INTO categories(name) VALUES('First')");
  std::vector<std::string> names = {makeBackup()};
  db().exec("INSERT INTO categories(name) VALUES('Later')");
  // The others a second later, numbered among themselves.
  struct ClockBack {
    ~ClockBack() { resetClock(); }
  } clockBack;
  // clockBack is declared first, so the clock is reset even when an ASSERT leaves the test early.
  shiftClock(std::chrono::seconds(2));
  for (int i = 0; i < 4; ++i) names.push_back(makeBackup());
  // A sixth, uploaded: uploads prune nothing.
  Resp up = admin.raw("POST", "/api/backups/upload", readFile(pathOf(names.back())),
                      {{"X-Zemora", "1"}, {"Content-Type", "application/octet-stream"}});
  ASSERT_EQ(up.status, 200) << up.text;
  // Made in the same second, newest first: the numbered ones are newer.
  Resp list = admin.get("/api/backups");
  ASSERT_EQ(list.status, 200);
  std::vector<std::string> listed;
  for (const json& b : list.body["backups"])
    if (b["name"].get<std::string>().find("-manual") != std::string::npos)
      listed.push_back(b["name"]);
  // names was filled oldest first, so it is read backwards. The uploaded file is not in listed, as
  // only "-manual" names are kept.
  EXPECT_EQ(listed, std::vector<std::string>(names.rbegin(), names.rend()));

  Resp r = restore(admin, names.front());
  ASSERT_EQ(r.status, 200) << r.text;
  // The category was added after the first backup, so its absence shows that the oldest file was
  // the one restored.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM categories WHERE name = 'Later'"), 0);
  EXPECT_TRUE(std::filesystem::exists(pathOf(names.front())));
}

// Logo versions come from the data: after a restore the same version may
// carry another picture, which the next receipt must print.
TEST_F(Restore, CachedLogoRastersOfTheOldDataAreForgotten) {
  // Makes a 64 by 32 picture in one shade of grey: 0 gives black and 255 white.
  auto paint = [](uint8_t level) {
    return makePng(64, 32, [level](int, int) { return solid(level, level, level); });
  };
  Resp up = admin.raw("POST", "/api/logo", paint(0),
                      {{"X-Zemora", "1"}, {"Content-Type", "image/png"}});
  ASSERT_EQ(up.status, 200) << up.text;
  std::string name = makeBackup();
  std::string white = paint(255);
  {
    // Only the picture inside the backup changes, so its logo version stays the one the live data
    // has. A raster kept under that version would then be the wrong picture.
    Pool file(sqliteURI(pathOf(name)), "");
    file.exec("UPDATE shop_logo SET png = ?",
              {json::binary(std::vector<uint8_t>(white.begin(), white.end()))});
    file.close();
  }
  // Asked for before the restore, so that the black raster is already in the server's logo store
  // when the data changes.
  std::string black = receiptLogo(server.app().ctx, server.app().logos, settings(db()), 48);
  ASSERT_FALSE(black.empty());
  ASSERT_EQ(restore(admin, name).status, 200);
  std::string after = receiptLogo(server.app().ctx, server.app().logos, settings(db()), 48);
  // Compared with a raster made straight from the white picture, which shows that it came from the
  // restored data.
  EXPECT_EQ(after, logoRaster(white, 576));
  EXPECT_NE(after, black);
}

TEST_F(Restore, SessionsRememberedBeforeARestoreAreForgotten) {
  std::string name = makeBackup();
  // Signed in after the backup was made: the restored data never knew it.
  Client later = signedIn(server, "later", "sales");
  // These requests come before the restore, so the server has already accepted both sessions when
  // the data changes under them.
  ASSERT_EQ(later.get("/api/me").status, 200);
  ASSERT_EQ(later.get("/api/me").status, 200);
  ASSERT_EQ(cashier.get("/api/me").status, 200);
  ASSERT_EQ(restore(admin, name).status, 200);
  EXPECT_EQ(later.get("/api/me").status, 401);
  EXPECT_EQ(cashier.get("/api/me").status, 200);  // in the backup too
}

TEST_F(Restore, MissingSettingsComeBackWithTheirDefaults) {
  std::string name = makeBackup();
  // The row is deleted from the backup file, not from the live database, so the restore itself has
  // to supply the default.
  sql(pathOf(name), "DELETE FROM settings WHERE key = 'backup_keep';");
  ASSERT_EQ(restore(admin, name).status, 200);
  EXPECT_EQ(db().queryText("SELECT value FROM settings WHERE key = 'backup_keep'").value_or(""),
            "30");
}

TEST(ReadCheck, RefusesWhatIsNotAShopDatabase) {
  TempDir dir;
  // The read check must throw on a missing file, where an ordinary SQLite open would create one.
  EXPECT_THROW(openDBReadCheck(dir / "missing.db"), std::runtime_error);
  writeFile(dir / "junk.db", padded("junk", 4096));
  EXPECT_THROW(openDBReadCheck(dir / "junk.db"), std::runtime_error);
  // A sound SQLite file with a single unrelated table, so the refusal is about its contents and
  // not its format.
  sql(dir / "empty.db", "CREATE TABLE t(x);");
  try {
    openDBReadCheck(dir / "empty.db");
    // Reached only when nothing was thrown; otherwise the test would pass without having checked
    // the message.
    ADD_FAILURE() << "an empty database passed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "it is missing shop data");
  }
  // openDB makes a complete shop database at a new path, which gives the check one file it must
  // accept.
  auto fresh = openDB(dir / "shop.db");
  fresh->close();
  EXPECT_NO_THROW(openDBReadCheck(dir / "shop.db"));
}

}  // namespace
}  // namespace zemora::test
