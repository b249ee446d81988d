// The whole path with the real program: a copy told to update itself asks
// a local feed, downloads a signed newer build, installs it when it is
// closed, and the next start notes the new version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "feed_fixture.h"
#include "store/open.h"
#include "store/settings.h"
#include "support/program.h"
#include "util/crypto.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A copy told that it may replace itself, serving on a port the system
// chooses.
void startCopy(test::Program& p, const test::TempDir& dir, const std::string& exe,
               const std::string& data, const std::string& name, const std::string& makerKey) {
  std::vector<std::string> env = test::plainEnv(dir.path());
  env.push_back("ZEMORA_UPDATE_SELF=1");
  env.push_back("ZEMORA_UPDATE_PUBLIC_KEY=" + makerKey);
  test::startProgram(p, exe, {"--no-window", "--port", "0", "--data", data}, env,
                     dir / (name + ".out"), dir / (name + ".err"));
  ASSERT_GT(p.pid, 0) << "cannot start " << exe;
}

// Sends the termination request and waits for the exit status.
int stop(test::Program& p) {
  ::kill(p.pid, SIGTERM);
  return p.wait();
}

TEST(UpdateProcess, DownloadsInstallsOnCloseAndNotesTheVersion) {
  test::TempDir dir;
  test::FeedServer feed;
  test::Maker maker;
  fs::create_directory(dir / "app");
  std::string exe = dir / "app/zemora-pos";
  std::string oldBytes = test::readAll(ZEMORA_BIN);
  test::writeAll(exe, oldBytes);
  ::chmod(exe.c_str(), 0755);
  // The newer build: the same program with bytes after its end, which the
  // loader ignores, so that it differs from the running one.
  std::string newBytes = oldBytes + "\nnewer build\n";
  std::string sum = sha256Hex(newBytes);
  feed.serve("/dl/zemora-pos-1.5.0", test::Served{200, newBytes});
  json answer = {{"version", "1.5.0"},
                 {"url", "dl/zemora-pos-1.5.0"},
                 {"notes", "Faster reports"},
                 {"sha256", sum},
                 {"size", newBytes.size()}};
  answer["signature"] = maker.sign(answer);
  feed.serveJSON("/feed.json", answer);

  std::string data = dir / "data";
  std::string token;
  {
    auto app = NewApp(data, nullptr);
    setSettings(*app->ctx.db, json{{"update_feed", feed.url("/feed.json")}});
    User owner = test::addUser(*app->ctx.db, "owner", "admin");
    token = test::openSession(*app->ctx.db, owner.id);
    app->Close();
  }
  std::string log = data + "/logs/zemora.log";

  test::Program first;
  startCopy(first, dir, exe, data, "first", maker.publicB64());
  int port = test::listeningPort(first);
  ASSERT_GT(port, 0) << test::readText(first.err);
  test::Client admin(port);
  admin.session = token;
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200) << r.text;
  // The download is the whole program (a large file in the sanitizer build).
  json status;
  test::waitUntil(
      [&] {
        status = admin.get("/api/me").body["update"];
        return status.value("state", "") != "downloading";
      },
      test::kStartBudget);
  ASSERT_EQ(status.value("state", ""), "ready") << status.dump();
  EXPECT_EQ(test::readAll(exe), oldBytes);  // nothing changes while it runs
  EXPECT_EQ(stop(first), 0) << test::readText(first.err);
  EXPECT_NE(test::readAll(log).find("updated to 1.5.0; it runs from the next start"),
            std::string::npos);

  EXPECT_TRUE(test::readAll(exe) == newBytes);
  EXPECT_TRUE(test::readAll(exe + ".old") == oldBytes);
  EXPECT_FALSE(fs::exists(exe + ".new"));
  EXPECT_EQ(::access(exe.c_str(), X_OK), 0);

  // The served build carries this build's version number, so the database
  // is set back to the version that ran before it.
  {
    auto db = openDB(data + "/zemora.db");
    setSettings(*db, json{{"app_version", "1.3.0"}});
    db->close();
  }
  test::Program second;
  startCopy(second, dir, exe, data, "second", maker.publicB64());
  ASSERT_GT(test::listeningPort(second), 0) << test::readText(second.err);
  EXPECT_EQ(stop(second), 0);
  auto db = openDB(data + "/zemora.db");
  auto rows = db->queryMaps("SELECT details FROM audit_log WHERE action = 'app.update'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(json::parse(rows[0]["details"].get<std::string>()),
            json({{"from", "1.3.0"}, {"to", "1.4.0"}}));
  EXPECT_EQ(setting(*db, "app_version"), "1.4.0");
  db->close();
}

}  // namespace
}  // namespace zemora
