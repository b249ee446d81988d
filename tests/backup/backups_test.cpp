// Making, listing, downloading, deleting, keeping and pruning backups.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "app/app.h"
#include "backup/backup_files.h"
#include "backup/backup_loop.h"
#include "backup/backups.h"
#include "backup_fixture.h"
#include "store/open.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "util/text.h"

namespace zemora::test {
namespace {

using namespace std::chrono_literals;

// Tests backups through the admin's HTTP routes and by calling the placing, pruning, copying and
// scheduling functions directly. Most checks compare folder listings, because a backup's name
// carries what pruning goes by: its date and time, a number for siblings of one second, and the
// reason it was made. Small files with such names therefore stand in for real backups wherever the
// content does not matter. The loop test runs on its own thread and is ended through a stop
// signal.
TEST_F(BackupTest, MakeListDownloadAndDelete) {
  db().exec("INSERT INTO categories(name) VALUES('Drinks')");
  std::string name = makeBackup();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(zemora-[0-9]{8}-[0-9]{6}-manual\.db)"))) << name;
  std::string file = pathOf(name);
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(auditCount("backup.create"), 1);
  // A whole database on its own: the header, the shop's rows, no companions.
  std::string bytes = readFile(file);
  ASSERT_GE(bytes.size(), 512u);
  // The length is passed because the header's sixteenth byte is a zero, at which a plain C string
  // would stop one short.
  EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(filesIn(folder()), std::vector<std::string>{name});
  {
    auto copy = openDB(file);
    EXPECT_EQ(copy->queryInt("SELECT count(*) FROM categories WHERE name = 'Drinks'"), 1);
    copy->close();
  }
  // Read again because opening the copy as a database may have changed the file, and the size and
  // download checks below need its present bytes.
  bytes = readFile(file);

  Resp list = admin.get("/api/backups");
  ASSERT_EQ(list.status, 200) << list.text;
  ASSERT_EQ(list.body["backups"].size(), 1u);
  EXPECT_EQ(list.body["backups"][0]["name"], name);
  EXPECT_EQ(list.body["backups"][0]["size"], static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(std::regex_match(list.body["backups"][0]["at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  EXPECT_EQ(list.body["folder"], folder());
  EXPECT_EQ(list.body["extra_folder"], "");
  EXPECT_EQ(list.body["data_folder"], server.dataDir());

  Resp down = admin.get("/api/backups/" + name + "/download");
  ASSERT_EQ(down.status, 200);
  EXPECT_EQ(down.text, bytes);
  EXPECT_EQ(down.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(down.header("Content-Disposition"), "attachment; filename=\"" + name + "\"");

  Resp del = admin.del("/api/backups/" + name);
  EXPECT_EQ(del.status, 200) << del.text;
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(auditCount("backup.delete"), 1);
  EXPECT_EQ(admin.del("/api/backups/" + name).error(), "Backup not found");
  EXPECT_EQ(admin.get("/api/backups/" + name + "/download").status, 404);
  EXPECT_EQ(admin.get("/api/backups").body["backups"].size(), 0u);
}

TEST_F(BackupTest, AnEmptyOrMissingFolderListsNothing) {
  Resp r = admin.get("/api/backups");
  EXPECT_EQ(r.status, 200);
  // An empty array differs from null here, so a reply without the list would fail.
  EXPECT_EQ(r.body["backups"], json::array());
}

TEST_F(BackupTest, OnlyBackupNamesAreListedServedOrDeleted) {
  std::string name = makeBackup();
  std::filesystem::create_directories(folder());
  // Near misses: one lacks the full date and time, one spells the reason with a capital, and the
  // last has the form of a backup still being written.
  for (const char* other : {"zemora.db", "zemora-2024-manual.db", "notes.txt",
                            "zemora-20240101-000000-Manual.db", ".writing-1-0.tmp"})
    writeFile(pathOf(other), "not a backup");
  writeFile(server.dataDir() + "/outside.db", "not served");
  Resp list = admin.get("/api/backups");
  ASSERT_EQ(list.body["backups"].size(), 1u);
  EXPECT_EQ(list.body["backups"][0]["name"], name);

  // "%5C" is a backslash, which does not split the path, so "..%5Czemora.db" reaches the name
  // check and gets 400, while the "%2F" names get 404.
  const char* refused[] = {"zemora.db",
                           "zemora-2024-manual.db",
                           "notes.txt",
                           "..%2Fzemora.db",
                           "..%5Czemora.db",
                           "..%2Foutside.db",
                           "zemora-20240101-000000-Manual.db",
                           ".writing-1-0.tmp"};
  for (const char* bad : refused) {
    // A "/" splits the path: no route then matches at all.
    bool slash = std::string(bad).find("%2F") != std::string::npos;
    Resp down = admin.get(std::string("/api/backups/") + bad + "/download");
    EXPECT_EQ(down.status, slash ? 404 : 400) << bad;
    if (!slash) {
      EXPECT_EQ(down.error(), "invalid backup name") << bad;
    }
    // The status alone would not show a file's content being sent along with the refusal.
    EXPECT_NE(down.text, "not a backup") << bad;
    EXPECT_NE(down.text, "not served") << bad;
    Resp del = admin.del(std::string("/api/backups/") + bad);
    EXPECT_EQ(del.status, slash ? 404 : 400) << bad;
  }
  // The real backup and the five other files are all still there.
  EXPECT_EQ(filesIn(folder()).size(), 6u);
  EXPECT_TRUE(std::filesystem::exists(server.dataDir() + "/outside.db"));
}

TEST_F(BackupTest, NamesTakenInTheSameSecondAreNumbered) {
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    // The file is first written under a temporary name in the same folder. placeBackup then gives
    // it the wanted name, or the next free number when that is taken, so no earlier backup is
    // overwritten.
    std::string tmp = tempBackupPath(dir.path());
    writeFile(tmp, "x");
    names.push_back(placeBackup(tmp, dir.path(), "zemora-20240305-140709-manual"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"zemora-20240305-140709-manual.db",
                                             "zemora-20240305-140709-manual-2.db",
                                             "zemora-20240305-140709-manual-3.db"}));
}

// Files named like old backups (on 1 January 2020, one a minute), oldest first.
std::vector<std::string> fillFolder(const std::string& folder, int count, const std::string& reason,
                                    int firstMinute = 0) {
  std::filesystem::create_directories(folder);
  std::vector<std::string> names;
  for (int i = firstMinute; i < firstMinute + count; ++i) {
    // Minute 105 becomes "014500", so names sort in the order of i. The minutes must stay below
    // 1440 for the hour to remain within one day.
    names.push_back(strf("zemora-20200101-%02d%02d00-%s.db", i / 60, i % 60, reason.c_str()));
    writeFile(folder + "/" + names.back(), "old");
  }
  return names;
}

TEST(Pruning, KeepsTheNewestAndEverySafetyCopy) {
  TempDir dir;
  std::vector<std::string> autos = fillFolder(dir.path(), 40, "auto");
  // These are minutes 100 to 109, newer than every auto backup. If they counted towards the 30
  // kept, only 20 auto backups would survive.
  std::vector<std::string> safety = fillFolder(dir.path(), 10, "before-restore", 100);
  for (const char* other : {"notes.txt", "zemora.db", "zemora-2024-manual.db"})
    writeFile(dir / other, "other");
  pruneBackups(dir.path(), 30);
  // Forty auto backups with 30 kept means the first ten go.
  std::vector<std::string> want(autos.begin() + 10, autos.end());
  want.insert(want.end(), safety.begin(), safety.end());
  for (const char* other : {"notes.txt", "zemora.db", "zemora-2024-manual.db"})
    want.push_back(other);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(filesIn(dir.path()), want);
}

TEST(Pruning, NeverKeepsFewerThanFive) {
  struct Case {
    int keep;
    // A keep below five counts as five, and a keep of 30 leaves all twelve files because there is
    // nothing beyond it to remove.
    size_t left;
  } cases[] = {{3, 5}, {0, 5}, {-7, 5}, {5, 5}, {8, 8}, {30, 12}};
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> names = fillFolder(dir.path(), 12, "auto");
    pruneBackups(dir.path(), c.keep);
    std::vector<std::string> left = filesIn(dir.path());
    ASSERT_EQ(left.size(), c.left) << c.keep;
    EXPECT_EQ(left.back(), names.back()) << c.keep;
  }
  pruneBackups("/nonexistent/folder", 5);  // nothing to read: nothing happens
}

// Siblings numbered in the same second were made after the unnumbered
// one, in their order ("-2.db" sorts before ".db" as text).
TEST(Pruning, SiblingsOfOneSecondGoInTheOrderTheyWereMade) {
  TempDir dir;
  const std::string second = "zemora-20240305-140709-manual";
  std::vector<std::string> made = {second + ".db",
                                   second + "-2.db",
                                   second + "-3.db",
                                   second + "-10.db",
                                   second + "-11.db",
                                   "zemora-20240306-000000-auto.db",
                                   "zemora-20240306-000001-auto.db",
                                   "zemora-20240306-000002-auto.db"};
  for (const std::string& n : made) writeFile(dir / n, "x");
  pruneBackups(dir.path(), 5);
  // Eight files with five kept means the plain name, "-2" and "-3" go. Sorting the names as text
  // would instead remove "-10", "-11" and "-2", which are not the oldest.
  std::vector<std::string> want(made.begin() + 3, made.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(filesIn(dir.path()), want);
}

TEST(Pruning, TheBackupBeingRestoredIsSpared) {
  TempDir dir;
  std::vector<std::string> names = fillFolder(dir.path(), 7, "auto");
  pruneBackups(dir.path(), 5, names[0]);
  // Of seven files the two oldest would go. Sparing names[0] removes no other in its place, so
  // only names[1] goes and six remain, one more than the limit.
  std::vector<std::string> want = {names[0]};
  want.insert(want.end(), names.begin() + 2, names.end());
  EXPECT_EQ(filesIn(dir.path()), want);
}

// What a kill during a backup, an upload or a restore leaves behind goes at
// the next start, by the exact names the program gives such files; nothing
// else is touched, nor the files of a process that still runs.
TEST(Leftovers, GoAtStartByTheirNamesOnly) {
  TempDir dir, extra;
  std::string data = dir / "data";
  {
    // This first start creates the database and stores the extra folder's path, which the start
    // under test needs in order to find that folder.
    auto app = NewApp(data, nullptr);
    setSettings(*app->ctx.db, {{"backup_dir", extra.path()}});
    app->Close();
  }
  // The child ends at once and is reaped below, which leaves an id that belonged to a real process
  // but no longer names a running one. _exit keeps the child from running the test program's exit
  // handlers.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  std::string dead = ".writing-" + std::to_string(gone) + "-3.tmp";
  // Expected to go although this process is running: process ids are reused, so at start a file
  // with the program's own id counts as left by an earlier process.
  std::string mine = ".writing-" + std::to_string(::getpid()) + "-0.tmp";
  std::string running = ".writing-1-0.tmp";  // init: still running
  std::string backup = "zemora-20240305-140709-manual.db";
  std::string backups = data + "/backups";
  std::filesystem::create_directories(backups);
  struct Case {
    std::string path;
    // The folder matters as well as the name: a backup's ".gz" goes from the backups folder but
    // stays in the extra one, and "zemora.db.tmp" goes only from the data folder.
    bool goes;
  } cases[] = {
      {data + "/zemora.db.tmp", true},
      {backups + "/" + dead, true},
      {backups + "/" + dead + "-journal", true},
      {backups + "/" + dead + "-wal", true},
      {backups + "/" + dead + "-shm", true},
      {backups + "/" + mine, true},
      {backups + "/online-download-17.part", true},
      {backups + "/" + backup + ".gz", true},
      {backups + "/" + backup + ".tmp", true},
      {extra / (backup + ".tmp"), true},
      {backups + "/" + running, false},
      {backups + "/" + backup, false},
      {backups + "/notes.tmp", false},
      {backups + "/.writing-x-1.tmp", false},
      {backups + "/online-download-x.part", false},
      {extra / (backup + ".gz"), false},
      {extra / "zemora.db.tmp", false},
      {data + "/zemora.db.tmp.keep", false},
      {data + "/other.tmp", false},
  };
  // Written between the two starts, so it is the second one that has to remove them.
  for (const Case& c : cases) writeFile(c.path, "left");
  auto app = NewApp(data, nullptr);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(c.path), !c.goes) << c.path;
  app->Close();
}

TEST_F(BackupTest, BackupKeepIsReadWithAFloorOfFive) {
  struct Case {
    const char* keep;
    // Text that is not a number and an empty value end at five, just like a number below the
    // floor.
    size_t left;
  } cases[] = {{"3", 5}, {"abc", 5}, {"", 5}, {"7", 7}, {"30", 30}};
  for (const Case& c : cases) {
    // Without this, files from the previous round would add to the count.
    std::filesystem::remove_all(folder());
    // Thirty old files and the new backup make 31, so with a keep of 30 only old[0] goes and
    // old[1] comes first. The 2020 dates also make the new backup sort last.
    std::vector<std::string> old = fillFolder(folder(), 30, "auto");
    setSettings(db(), {{"backup_keep", c.keep}});
    std::string name = makeBackup();
    std::vector<std::string> left = filesIn(folder());
    EXPECT_EQ(left.size(), c.left) << c.keep;
    EXPECT_EQ(left.back(), name) << c.keep;
    // The oldest went first.
    if (c.left == 30) EXPECT_EQ(left.front(), old[1]);
  }
}

TEST_F(BackupTest, TheExtraFolderGetsACopyAndItsOwnPruning) {
  TempDir extra;
  fillFolder(extra.path(), 10, "auto");
  // The spaces around the path have to be trimmed, and "usb" does not exist yet.
  setSettings(db(), {{"backup_dir", "  " + extra.path() + "/usb  "}, {"backup_keep", "5"}});
  std::string name = makeBackup();
  std::string copy = extra.path() + "/usb/" + name;
  EXPECT_EQ(readFile(copy), readFile(pathOf(name)));
  EXPECT_EQ(modeOf(copy), 0600u);
  EXPECT_EQ(filesIn(extra.path() + "/usb").size(), 1u);

  // A new folder is made with its parents; the old one is pruned too.
  setSettings(db(), {{"backup_dir", extra.path()}});
  // The ten old files and this copy make eleven, of which pruning leaves five. The "usb" folder is
  // not a backup name and does not count.
  std::string second = makeBackup();
  std::vector<std::string> left = filesIn(extra.path());
  EXPECT_EQ(left.size(), 6u);  // five backups and the "usb" folder
  EXPECT_TRUE(std::count(left.begin(), left.end(), second));

  // An extra folder that cannot be made never fails the backup.
  writeFile(extra / "a-file", "x");
  setSettings(db(), {{"backup_dir", extra / "a-file"}});
  std::string third = makeBackup();
  EXPECT_FALSE(third.empty());
  EXPECT_TRUE(std::filesystem::exists(pathOf(third)));
}

TEST_F(BackupTest, AFolderThatCannotBeMadeFailsTheBackup) {
  // A regular file on the folder's path makes creating the folder fail.
  writeFile(folder(), "a file where the folder should be");
  Resp r = admin.post("/api/backups");
  EXPECT_EQ(r.status, 500);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(r.error().rfind("Could not complete that: ", 0), 0u) << r.error();
  // A backup that failed must leave no entry saying it was made.
  EXPECT_EQ(auditCount("backup.create"), 0);
}

TEST(CopyFile, ReplacesTheTargetWholeAndKeepsTheMode) {
  TempDir dir;
  // The odd 17 bytes mean that a copy made in blocks has to handle a short last one.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, which does not line up with power-of-two blocks, so a
  // lost or swapped block would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  writeFile(dir / "program", big);
  ::chmod((dir / "program").c_str(), 0755);
  writeFile(dir / "old", "an older copy");
  copyFile(dir / "program", dir / "old");
  EXPECT_EQ(readFile(dir / "old"), big);
  // The mode comes from the source: "old" was created without execute bits and ends with them.
  EXPECT_EQ(modeOf(dir / "old"), 0755u);
  EXPECT_THROW(copyFile(dir / "missing", dir / "new"), std::runtime_error);
  EXPECT_THROW(copyFile(dir / "program", dir / "no-folder/new"), std::runtime_error);
  // Neither failed copy leaves a partial or temporary file behind.
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"old", "program"}));
}

TEST_F(BackupTest, ScheduledBackupsRunOnlyForASetUpShop) {
  setSettings(db(), {{"setup_done", "0"}});
  scheduledBackup(server.app().ctx, server.app().backups, "auto");
  EXPECT_TRUE(filesIn(folder()).empty());
  // The exit backup does not ask.
  exitBackup(server.app().ctx, server.app().backups);
  ASSERT_EQ(filesIn(folder()).size(), 1u);
  EXPECT_NE(filesIn(folder())[0].find("-exit.db"), std::string::npos);

  setSettings(db(), {{"setup_done", "1"}});
  StopSignal stop;
  // Waits this short let the start backup and an auto one happen within the test.
  std::thread task([&] { backupLoop(server.app().ctx, server.app().backups, stop, {20ms, 30ms}); });
  // A start backup and at least one auto one.
  auto count = [&](const char* reason) {
    int n = 0;
    for (const std::string& f : filesIn(folder())) n += f.find(reason) != std::string::npos;
    return n;
  };
  // The result is not checked here: if the wait runs out, the counts below fail instead.
  waitUntil([&] { return count("-start") >= 1 && count("-auto") >= 1; });
  // The loop has to be told to stop before the join, which would otherwise wait on a loop still
  // running. Counting comes after both, when no new backup can appear.
  stop.close();
  task.join();
  EXPECT_EQ(count("-start"), 1);
  EXPECT_GE(count("-auto"), 1);

  // Closed in the first wait: the task ends without a backup.
  StopSignal early;
  early.close();
  size_t before = filesIn(folder()).size();
  // Called on this thread, so a loop that missed a signal closed beforehand would hang the test
  // instead of returning.
  backupLoop(server.app().ctx, server.app().backups, early, {20ms, 30ms});
  EXPECT_EQ(filesIn(folder()).size(), before);
}

}  // namespace
}  // namespace zemora::test
