// The whole path with the real program: a copy told to update itself asks
// a local feed, downloads a signed newer build, installs it when it is
// closed, and the next start notes the new version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "feed_fixture.h"
#include "store/open.h"
#include "store/settings.h"
#include "support/ports.h"
#include "util/crypto.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Running {
  pid_t pid = -1;
  int port = 0;
  std::string errFile;

  // Sends the termination request and waits for the exit status.
  int stop() {
    ::kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -2;
  }
};

Running startCopy(const test::TempDir& dir, const std::string& exe, const std::string& data,
                  const std::string& name, const std::string& makerKey) {
  Running r;
  r.port = test::freePort();
  r.errFile = dir / (name + ".err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, r.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv = {exe,      "--no-window", "--port", std::to_string(r.port),
                                   "--data", data};
  std::vector<std::string> env = {"HOME=" + dir.path(), "PATH=/usr/bin:/bin",
                                  "XDG_RUNTIME_DIR=" + dir.path(), "ZEMORA_UPDATE_SELF=1",
                                  "ZEMORA_UPDATE_PUBLIC_KEY=" + makerKey};
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  if (posix_spawn(&r.pid, exe.c_str(), &fa, nullptr, cargv.data(), cenv.data()) != 0)
    ADD_FAILURE() << "cannot start " << exe;
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

bool waitForLog(const std::string& log, const std::string& text) {
  for (int i = 0; i < 1500; ++i) {
    if (test::readAll(log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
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
    setSettings(*app->db, json{{"update_feed", feed.url("/feed.json")}});
    User owner = test::addUser(*app->db, "owner", "admin");
    token = test::openSession(*app->db, owner.id);
    app->Close();
  }
  std::string log = data + "/logs/zemora.log";

  Running first = startCopy(dir, exe, data, "first", maker.publicB64());
  ASSERT_TRUE(waitForLog(log, "listening on")) << test::readAll(first.errFile);
  test::Client admin(first.port);
  admin.session = token;
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200) << r.text;
  json status;
  for (int i = 0; i < 3000; ++i) {
    status = admin.get("/api/me").body["update"];
    if (status.value("state", "") != "downloading") break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(status.value("state", ""), "ready") << status.dump();
  EXPECT_EQ(test::readAll(exe), oldBytes);  // nothing changes while it runs
  EXPECT_EQ(first.stop(), 0) << test::readAll(first.errFile);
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
  Running second = startCopy(dir, exe, data, "second", maker.publicB64());
  ASSERT_TRUE(waitForLog(log, "listening on http://127.0.0.1:" + std::to_string(second.port)))
      << test::readAll(second.errFile);
  EXPECT_EQ(second.stop(), 0);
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
