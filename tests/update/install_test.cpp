// Installing on close, the background task, the restart request and the
// version note at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "feed_fixture.h"
#include "store/settings.h"
#include "support/wait.h"
#include "update/update.h"
#include "util/stop_signal.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Holds what the tests share: an admin client and the bytes of a newer build, on top of the
// server, feed and program file from UpdateFixture. Base classes are constructed before members,
// so the server exists by the time admin signs in to it.
class UpdateInstall : public ::testing::Test, public test::UpdateFixture {
 protected:
  test::Client admin = test::signedIn(server, "ama", "admin");
  std::string newBytes = test::programBytes("1.5.0");

  // Takes the updater through check and download until 1.5.0 is ready to install. The offer must
  // come first, since the check reads it. The ASSERT macros return from the enclosing function, so
  // this one has to return void.
  void makeReady() {
    offer("1.5.0", newBytes);
    ASSERT_EQ(admin.post("/api/update/check").status, 200);
    ASSERT_EQ(admin.post("/api/update/download").status, 200);
    ASSERT_EQ(settled()["state"], "ready");
  }
  int auditCount(const std::string& action) {
    return static_cast<int>(
        server.db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = ?", {action}));
  }
};

TEST_F(UpdateInstall, ReadyUpdateInstallsOnClose) {
  ::chmod(exe.c_str(), 0750);
  makeReady();
  // Runs the closing step directly, so the test can look at the files without ending a process.
  finishUpdate(app().updater, {});
  EXPECT_EQ(test::readAll(exe), newBytes);
  EXPECT_EQ(test::readAll(exe + ".old"), oldBytes);
  EXPECT_FALSE(fs::exists(exe + ".new"));
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  // The mask drops the file-type bits. The mode was set to 0750 on the old program, so finding it
  // here shows that the new file took over the old one's permissions.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST_F(UpdateInstall, ChangedDownloadIsNotInstalled) {
  makeReady();
  // The file is swapped after the state became ready, so only a check at install time can notice
  // it.
  test::writeAll(exe + ".new", test::programBytes("tampered with"));
  finishUpdate(app().updater, {});
  EXPECT_EQ(test::readAll(exe), oldBytes);
  // No ".old" file means the running program was not even moved aside.
  EXPECT_FALSE(fs::exists(exe + ".old"));
}

TEST_F(UpdateInstall, NothingReadyLeavesEverythingAlone) {
  offer("1.5.0", newBytes);
  ASSERT_EQ(admin.post("/api/update/check").status, 200);  // available, not downloaded
  // The right bytes lie under the right name, but no download put them there. The updater's state
  // decides, not the presence of the file.
  test::writeAll(exe + ".new", newBytes);
  finishUpdate(app().updater, {});
  EXPECT_EQ(test::readAll(exe), oldBytes);
  EXPECT_TRUE(fs::exists(exe + ".new"));
}

TEST_F(UpdateInstall, FailedInstallKeepsTheOldProgram) {
  makeReady();
  // A folder in the way of the ".old" name blocks the first step.
  fs::create_directory(exe + ".old");
  // A plain remove can delete an empty folder. The file inside keeps this one in the way.
  test::writeAll(exe + ".old/keep", "x");
  EXPECT_THROW(installUpdate(exe), std::runtime_error);
  EXPECT_EQ(test::readAll(exe), oldBytes);
  // The download survives the failure.
  EXPECT_EQ(test::readAll(exe + ".new"), newBytes);
}

TEST_F(UpdateInstall, LoopClearsLeftoversChecksAndStops) {
  test::writeAll(exe + ".old", "from the last install");
  test::writeAll(exe + ".new.part", "half a download");
  offer("1.5.0", newBytes);
  // With automatic updates on, the loop must check and download by itself; the test sends no
  // request.
  setAuto(true);
  StopSignal stop;
  std::thread loop([&] { updateLoop(app().ctx, app().updater, stop); });
  // Starts as null and is refilled on each poll, so the last status seen can still be examined
  // after the wait.
  json s = nullptr;
  test::waitUntil([&] {
    s = updateStatus(app().updater);
    return s.is_object() && s["state"] == "ready";
  });
  auto before = std::chrono::steady_clock::now();
  // The loop is now in its long wait between checks, and closing the signal has to wake it.
  stop.close();
  loop.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, test::kEventBudget);  // not six hours
  // Checked only after the join. Leaving the test earlier would destroy a joinable thread, which
  // ends the whole process.
  EXPECT_EQ(s["state"], "ready") << s.dump();
  EXPECT_FALSE(fs::exists(exe + ".old"));
  EXPECT_EQ(test::readAll(exe + ".new"), newBytes);
}

TEST_F(UpdateInstall, LoopEndsDuringTheFirstWait) {
  // With an hour before the first check, the join returns promptly only if the signal interrupts
  // that wait. Zero feed hits then show that the loop left without checking.
  app().updater.times.firstWait = 1h;
  StopSignal stop;
  std::thread loop([&] { updateLoop(app().ctx, app().updater, stop); });
  stop.close();
  loop.join();
  EXPECT_EQ(feed.hits("/feed.json"), 0);
}

TEST_F(UpdateInstall, RestartRequest) {
  std::atomic<int> quits{0};
  std::atomic<std::chrono::steady_clock::time_point> quitAt{};
  // Stores the time before raising the count, so a test that sees the count above zero also sees a
  // valid time. Both are atomic because the test polls while this may run.
  app().updater.quit = [&] {
    quitAt = std::chrono::steady_clock::now();
    ++quits;
  };
  auto r = admin.post("/api/update/restart");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "The new version is not ready yet.");

  makeReady();
  // An update is ready, but this copy cannot start itself again, so the request is refused with
  // advice to close the program.
  app().updater.canRestart = [] { return false; };
  r = admin.post("/api/update/restart");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "Close Zemora POS to finish the update. It installs by itself.");
  EXPECT_EQ(admin.get("/api/me").body["update"]["can_restart"], false);

  app().updater.canRestart = [] { return true; };
  EXPECT_EQ(admin.get("/api/me").body["update"]["can_restart"], true);
  // Taken before the request is sent, so the measured gap covers the request as well as the delay
  // before quitting.
  auto asked = std::chrono::steady_clock::now();
  r = admin.post("/api/update/restart");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(auditCount("app.restart_update"), 1);
  auto details = json::parse(
      server.db()
          .queryText("SELECT details FROM audit_log WHERE action = ?", {"app.restart_update"})
          .value_or("{}"));
  EXPECT_EQ(details, json({{"from", "1.4.0"}, {"to", "1.5.0"}}));
  // The quit follows the answer, a moment later so that the answer reaches
  // the client first.
  EXPECT_TRUE(test::waitUntil([&] { return quits.load() > 0; }));
  EXPECT_EQ(quits.load(), 1);
  EXPECT_GE(quitAt.load() - asked, 700ms);
  EXPECT_TRUE(app().updater.restart);
}

TEST_F(UpdateInstall, VersionNoteAtStart) {
  // A fresh database has noted this version already, with no audit entry.
  EXPECT_EQ(setting(server.db(), "app_version"), "1.4.0");
  EXPECT_EQ(auditCount("app.update"), 0);
  setSettings(server.db(), json{{"app_version", "1.3.2"}});
  // The first call finds 1.3.2, records the change and stores 1.4.0. The second finds equal
  // versions and adds nothing, so the count stays at 1.
  noteVersion(server.db());
  noteVersion(server.db());
  EXPECT_EQ(setting(server.db(), "app_version"), "1.4.0");
  EXPECT_EQ(auditCount("app.update"), 1);
  auto row = server.db().queryMap(
      "SELECT user_id, entity, entity_id, details FROM audit_log WHERE action = 'app.update'");
  // The program notes this by itself at start, so the entry names no user.
  EXPECT_TRUE(row["user_id"].is_null());
  EXPECT_TRUE(row["entity"].is_null());
  EXPECT_EQ(json::parse(row["details"].get<std::string>()),
            json({{"from", "1.3.2"}, {"to", "1.4.0"}}));
}

}  // namespace
}  // namespace zemora
