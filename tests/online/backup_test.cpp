// Online backups: the copy sent, and bringing one back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "backup/backups.h"
#include "online/files.h"
#include "online/online_backup.h"
#include "online/sync.h"
#include "online_fixture.h"
#include "support/temp_dir.h"
#include "update/file_check.h"
#include "util/crypto.h"
#include "util/error.h"

namespace zemora {
namespace {

namespace fs = std::filesystem;
using test::Client;
using test::OnlineTest;
using test::Resp;

// The one message for every kind of damage; staff can only try again, whatever the cause.
const char* kDamaged = "The online backup arrived damaged. Try again.";

// Reads raw bytes, so line ends and NULs survive. A file that cannot be opened gives an empty
// string, not an error.
std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces what was there. The stream closes on return, so the file is complete before the next
// step reads it.
void writeAll(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
}

// gzipFile() works on paths, so the text goes through two files in a temporary folder of its own.
std::string gzipText(const std::string& data) {
  test::TempDir dir;
  writeAll(dir / "in", data);
  gzipFile(dir / "in", dir / "out.gz");
  return readAll(dir / "out.gz");
}

std::string noise(size_t n) {
  // A fixed seed gives the same bytes in every run, so sizes and damaged positions do not change.
  // Sixteen letters carry 4 bits a byte, so the packed form is roughly half the size.
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (auto& c : s) c = char(rng() % 16 + 'a');  // compresses, but not to nothing
  return s;
}

// With the error code, a folder that does not exist gives an empty set instead of an exception. A
// set also makes comparisons independent of the order in which the folder is listed.
std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
  return out;
}

TEST(OnlineFiles, GzipRoundTripAndHash) {
  test::TempDir dir;
  std::string data = noise(300000);
  writeAll(dir / "a.db", data);
  EXPECT_EQ(fileSHA256(dir / "a.db"), sha256Hex(data));
  gzipFile(dir / "a.db", dir / "a.db.gz");
  EXPECT_LT(fs::file_size(dir / "a.db.gz"), data.size());
  // The limit of 1048576 is well above the 300000 bytes that come out.
  gunzipFile(dir / "a.db.gz", dir / "b.db", 1 << 20);
  EXPECT_EQ(readAll(dir / "b.db"), data);
  EXPECT_THROW(fileSHA256(dir / "missing"), std::runtime_error);
}

TEST(OnlineFiles, ADamagedOrOversizedDownloadIsRefusedAndLeavesNothing) {
  std::string good = gzipText(noise(100000));
  // Plain text and an empty file need their own check, since zlib's gzread passes bytes that are
  // not gzip through unchanged. Cutting the last 4 bytes leaves all packed data in place and
  // removes only the length at the end of the gzip trailer, so just the trailer can give it away.
  // The last case is intact, but its 100000 bytes pass the limit of 50000.
  struct Case {
    const char* label;
    std::string bytes;
    uint64_t limit;
    std::string want;
  } cases[] = {
      {"an HTML error page", "<html><body>Bad gateway</body></html>", 1 << 20, kDamaged},
      {"empty", "", 1 << 20, kDamaged},
      {"cut short", good.substr(0, good.size() / 2), 1 << 20, kDamaged},
      {"cut before its check sum", good.substr(0, good.size() - 4), 1 << 20, kDamaged},
      {"flipped bytes",
       [&] {
         std::string s = good;
         for (size_t i = 40; i < 60; i++) s[i] = char(~s[i]);
         return s;
       }(),
       1 << 20, kDamaged},
      {"unpacks past the limit", good, 50000, "The online backup is too large to bring back."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    writeAll(dir / "x.part", c.bytes);
    try {
      gunzipFile(dir / "x.part", dir / "out.db", c.limit);
      // Reached only if nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_EQ(e.msg, c.want);
    }
    // Some cases fail only after good data has been unpacked, so whatever was already written has
    // to be removed.
    EXPECT_FALSE(fs::exists(dir / "out.db"));
  }
}

class OnlineBackupTest : public OnlineTest {
 protected:
  std::string backups() { return server.dataDir() + "/backups"; }
  std::string copyOfLive(const std::string& name) {
    std::string path = server.dataDir() + "/" + name;
    // VACUUM INTO writes a fresh, compact database from a consistent view of the live one, which
    // is what makes two copies comparable byte for byte. It fails if the target already has
    // content, so each copy needs a new name.
    db().exec("VACUUM INTO ?", {path});
    return path;
  }
};

TEST_F(OnlineBackupTest, TheCopySentHasTheOnlineStateBlankedAndNothingElse) {
  switchOn();
  setSettings(db(), {{"online_upto", "41"},
                     {"online_last_sync", "2026-12-01 10:00:00"},
                     {"online_backup_sha", "ab"},
                     {"online_phones", "2"}});
  std::string a = copyOfLive("a.db");
  // Between the two copies only online state changes, the kind of value that moves with every
  // sync.
  setSettings(db(), {{"online_upto", "42"}, {"online_error", "offline"}});
  std::string b = copyOfLive("b.db");
  tidyBackupCopy(a);
  tidyBackupCopy(b);
  Pool copy("file:" + a, "");
  // Goes through all known settings, so an online state key added later is covered without
  // touching this test.
  for (const auto& [key, def] : settingDefaults()) {
    if (isOnlineStateKey(key)) {
      // Qualified because the fixture has a setting() of its own, which reads the live database
      // and would hide this one.
      EXPECT_EQ(zemora::setting(copy, key), "") << key;
    }
  }
  // Being switched on is the shop's choice and not progress, so it stays in the copy like the
  // shop's name.
  EXPECT_EQ(zemora::setting(copy, "online_on"), "1");
  EXPECT_EQ(zemora::setting(copy, "shop_name"), "Adwoa's Shop");
  // Closed first, so the hash below is taken of a file that this connection no longer has open.
  copy.close();
  // Equal hashes are what lets a later backup see that nothing changed. If the cursors stayed in,
  // every sync would make the shop look different.
  EXPECT_EQ(fileSHA256(a), fileSHA256(b)) << "only the cursors differed";
}

TEST_F(OnlineBackupTest, BeforeSetUpNothingIsMadeOrSent) {
  switchOn();
  setSettings(db(), {{"setup_done", "0"}});
  // Even the forced call does nothing before set-up is finished, and that is no error either.
  onlineBackup(app().ctx, app().online, app().backups, test::kKey, true);
  EXPECT_TRUE(service.calls().empty());
  EXPECT_EQ(setting("online_backup_error"), "");
  EXPECT_TRUE(filesIn(backups()).empty());
}

TEST_F(OnlineBackupTest, AnUnchangedShopUploadsOnlyWhenForced) {
  switchOn();
  addSales(2);
  // Not forced, but there is no earlier upload to compare with, so this one goes out.
  onlineBackup(app().ctx, app().online, app().backups, test::kKey, false);
  auto ups = service.calls("/v1/online/backup");
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].headers["content-type"], "application/gzip");
  // Twenty characters is the length of a UTC time such as 2026-03-05T14:07:09Z.
  EXPECT_EQ(ups[0].headers["x-backup-made"].size(), 20u);
  EXPECT_EQ(ups[0].headers["x-backup-made"].back(), 'Z');
  std::string sha = setting("online_backup_sha");
  EXPECT_EQ(ups[0].headers["x-backup-sha256"], sha);
  // The size is that of the packed upload, while the hash is that of the unpacked database, as the
  // check after unpacking shows. Mixing them up would break the comparison with the next copy.
  EXPECT_EQ(setting("online_backup_size"), std::to_string(ups[0].body.size()));
  EXPECT_NE(setting("online_last_backup"), "");
  test::TempDir dir;
  writeAll(dir / "up.gz", ups[0].body);
  gunzipFile(dir / "up.gz", dir / "up.db", 1 << 30);
  EXPECT_EQ(fileSHA256(dir / "up.db"), sha);
  // Remembered for the next day's run, which must leave the folder exactly like this.
  auto after = filesIn(backups());
  for (const auto& f : after) EXPECT_EQ(f.find(".gz"), std::string::npos) << f;

  // The next day, nothing changed: no upload, no copy left, time moved on.
  shiftClock(std::chrono::hours(25));
  // Taken on both sides of the call, so the stored time can be checked without knowing it exactly.
  // The text begins with the year, so comparing strings compares times.
  std::string before = nowStr();
  onlineBackup(app().ctx, app().online, app().backups, test::kKey, false);
  std::string done = nowStr();
  EXPECT_EQ(service.calls("/v1/online/backup").size(), 1u);
  EXPECT_EQ(filesIn(backups()), after);
  EXPECT_GE(setting("online_last_backup"), before);
  EXPECT_LE(setting("online_last_backup"), done);

  // The content is still the same; force skips the comparison.
  onlineBackup(app().ctx, app().online, app().backups, test::kKey, true);
  EXPECT_EQ(service.calls("/v1/online/backup").size(), 2u) << "forced";
  addSales(1);
  onlineBackup(app().ctx, app().online, app().backups, test::kKey, false);
  EXPECT_EQ(service.calls("/v1/online/backup").size(), 3u) << "a new sale";
}

TEST_F(OnlineBackupTest, AFailedUploadIsStoredAndLeavesNoGzip) {
  switchOn();
  service.failWith(503, "");
  // The error reaches the caller and is also stored, so the status can show it later.
  EXPECT_THROW(onlineBackup(app().ctx, app().online, app().backups, test::kKey, true), ApiError);
  EXPECT_EQ(setting("online_backup_error"),
            "The Zemora POS server answered 503 Service Unavailable. Try again later.");
  for (const auto& f : filesIn(backups())) EXPECT_EQ(f.find(".gz"), std::string::npos) << f;
}

class OnlineRestore : public OnlineBackupTest {
 protected:
  // Every restore test starts signed in as an admin and with the service on.
  OnlineRestore() : admin(test::signedIn(server, "ama", "admin")) { switchOn(); }
  Client admin;
};

TEST_F(OnlineRestore, ADamagedDownloadIsRefusedAndTheFolderStaysAsItWas) {
  fs::create_directories(backups());
  // An older backup is already there, so the comparison shows both that nothing was added and that
  // nothing was deleted.
  writeAll(backups() + "/zemora-20261201-100000-manual.db", "x");
  auto before = filesIn(backups());
  // A network's sign-in page can arrive as a successful answer, so the content has to be checked
  // and not just the status.
  service.setDownload("<html><body>Sign in to the Wi-Fi first</body></html>");
  Resp r = admin.post("/api/online/backups/5/restore");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), kDamaged);
  EXPECT_EQ(filesIn(backups()), before);
  ASSERT_EQ(service.calls().size(), 1u);
  EXPECT_EQ(service.calls()[0].path, "/v1/online/backups/5");
}

TEST_F(OnlineRestore, AnIdThatIsNoNumberAsksForBackupZero) {
  // The outcome of the restore is not looked at here, only which address was asked for.
  service.setDownload("");
  admin.post("/api/online/backups/abc/restore");
  ASSERT_EQ(service.calls().size(), 1u);
  EXPECT_EQ(service.calls()[0].path, "/v1/online/backups/0");
}

TEST_F(OnlineRestore, ServiceRefusalsKeepTheirStatus) {
  service.failWith(404, R"({"error":"No such backup.","code":"missing"})");
  Resp r = admin.post("/api/online/backups/9/restore");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.error(), "No such backup.");
  // Holds whether the folder is empty or was never made.
  EXPECT_TRUE(filesIn(backups()).empty());
}

TEST_F(OnlineRestore, OnlyAnAdminFromThisProgramMayRestore) {
  // The session is an admin's, but raw() is given no headers. The request is turned away with
  // plain text before the restore can answer with an error of its own.
  Resp bare = admin.raw("POST", "/api/online/backups/1/restore", "", {});
  EXPECT_EQ(bare.status, 403);
  EXPECT_EQ(bare.text, "forbidden");
  // A valid session is not enough when the Host header names another machine.
  Resp host =
      admin.post("/api/online/backups/1/restore", json::object(), {{"Host", "evil.example:80"}});
  EXPECT_EQ(host.status, 403);
  Client cashierClient(server.port());
  cashierClient.session = test::openSession(db(), cashier.id);
  Resp r = cashierClient.post("/api/online/backups/1/restore");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.error(), "Only an admin can restore a backup.");
  // Without a session the answer is 403 as well.
  Client nobody(server.port());
  EXPECT_EQ(nobody.post("/api/online/backups/1/restore").status, 403);
  // All four refusals come before any download is started.
  EXPECT_TRUE(service.calls().empty());
}

TEST_F(OnlineRestore, ABackupGoesUpAndComesBack) {
  addSales(2);
  // Syncing before the copy gives the shop some progress, so the zero cursor checked later is not
  // just its first value.
  onlineSync(app().ctx, app().online, test::kKey, false);
  onlineBackup(app().ctx, app().online, app().backups, test::kKey, true);
  ASSERT_FALSE(service.uploaded().empty());
  addSales(3);  // made after the copy: gone after the restore
  // After the restore new sales can get numbers that were already sent, 3 and up here, with other
  // content. A new epoch and a cursor of 0 keep those apart from the old ones.
  std::string epoch = setting("online_epoch");
  service.setDownload(service.uploaded());

  Resp r = admin.post("/api/online/backups/1/restore");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM sales"), 2);
  EXPECT_EQ(setting("online_on"), "1") << "this computer's own choice";
  EXPECT_EQ(setting("online_upto"), "0");
  EXPECT_NE(setting("online_epoch"), epoch);
  EXPECT_EQ(setting("online_epoch").size(), 16u);
  // Read from the database after the restore, so the entry must have been written once the copy
  // was in place; written earlier, it would have gone with the old data.
  json audit = db().queryMaps("SELECT details FROM audit_log WHERE action = 'online.restore'");
  ASSERT_EQ(audit.size(), 1u);
  // details holds JSON as text, so it is taken out as a string and then parsed.
  std::string name = json::parse(audit[0]["details"].get<std::string>())["name"];
  EXPECT_TRUE(name.ends_with("-from-online.db")) << name;
  EXPECT_TRUE(fs::exists(backups() + "/" + name));
  for (const auto& f : filesIn(backups())) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
}

// A copy brought back from the service is the shop's whole database: every
// file the restore makes is the owner's alone whatever the umask, and the
// copy's own update settings decide nothing here.
TEST_F(OnlineRestore, EveryFileIsPrivateAndTheUpdateSettingsStayThisCopys) {
  std::string ownFeed = setting("update_feed");
  // The opposite of what the copy will say, so the check at the end can tell which of the two won.
  setSettings(db(), {{"auto_update", "0"}});
  addSales(1);
  std::string copy = copyOfLive("elsewhere.db");
  {
    // Changes only the copy, as if it came from a computer with other update settings. It is
    // closed before the file is packed, so that the changes are in it.
    Pool other("file:" + copy, "");
    setSettings(other, {{"update_feed", "https://updates.example.com/feed.json"},
                        {"auto_update", "1"},
                        {"update_public_key", "x3urFVv80OlchKKNVfEqj8DJRUKYZfsu0CktO3wiF7E="}});
    other.close();
  }
  gzipFile(copy, copy + ".gz");
  service.setDownload(readAll(copy + ".gz"));
  // With this umask a newly created file would normally end up as 0644, so 0600 below must come
  // from the program itself. The umask belongs to the whole process and is put back before the
  // first assertion that could leave the test.
  mode_t was = ::umask(022);
  Resp r = admin.post("/api/online/backups/1/restore");
  ::umask(was);
  ASSERT_EQ(r.status, 200) << r.text;

  std::string live = server.dataDir() + "/zemora.db";
  // With write-ahead logging SQLite makes its -wal and -shm files when they are needed; a write
  // makes sure they exist before their modes are read.
  db().exec("INSERT INTO categories(name) VALUES('Drinks')");  // the journal files exist
  for (const std::string& path : {live, live + "-wal", live + "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
  for (const auto& f : filesIn(backups())) {
    struct stat st {};
    ASSERT_EQ(::stat((backups() + "/" + f).c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  EXPECT_EQ(setting("update_feed"), ownFeed);
  EXPECT_EQ(setting("auto_update"), "0");
  // The row itself must be gone, not merely blank.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM settings WHERE key = 'update_public_key'"), 0);
}

}  // namespace
}  // namespace zemora
