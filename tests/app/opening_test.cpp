// Opening the shop's data behind the start-up page: the server answers at
// once, data routes answer 503 with what is happening until the check and
// the migrations are done, and a damaged file's message reaches the page.
#include "app/opening.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "api/web_files.h"
#include "app/routes.h"
#include "http/server.h"
#include "store/open.h"
#include "support/damaged_db.h"
#include "support/program.h"
#include "support/server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TempDir;

// The program's start as main makes it, on a temporary data folder.
struct Starting {
  TempDir dir;
  std::string hold = dir / "go";
  std::unique_ptr<App> app = makeApp(dir / "data", builtInWebFiles());
  platform::DataLock lock{platform::dataLockPath(dir / "data")};
  ShopOpening opening{*app, lock, hold};
  HttpServer server;
  std::mutex mu;
  bool ready = false;
  std::string failure;

  Starting() {
    opening.start(
        [this] {
          std::lock_guard g(mu);
          ready = true;
        },
        [this](const std::string& why) {
          std::lock_guard g(mu);
          failure = why;
        });
    if (!server.bind(0)) throw std::runtime_error("cannot bind a test port");
    server.start(makeRouter(*app, apiRoutes(*app)));
  }
  ~Starting() {
    opening.cancel();
    opening.join();
    server.stop(std::chrono::seconds(5));
    app->Close();
  }
  void release() { std::ofstream(hold) << ""; }
  bool isReady() {
    std::lock_guard g(mu);
    return ready;
  }
};

TEST(Opening, DataRoutesWaitForTheCheckWhileThePageAndPingAnswer) {
  Starting s;
  Client c(s.server.port());
  Resp status = c.get("/api/status");
  EXPECT_EQ(status.status, 503);
  EXPECT_EQ(status.error(), "Checking the shop's data…");
  EXPECT_EQ(status.body.value("code", ""), "starting");
  // Every route that reaches the data answers the same way, writes too.
  for (Resp r : {c.post("/api/login", {{"user_id", 1}, {"password", "1234"}}),
                 c.post("/api/setup", test::json::object()), c.get("/api/products"),
                 c.get("/api/backups")}) {
    EXPECT_EQ(r.status, 503) << r.text;
    EXPECT_EQ(r.body.value("code", ""), "starting") << r.text;
  }
  // A second start still finds this copy; the page itself loads.
  Resp ping = c.get("/api/ping");
  EXPECT_EQ(ping.status, 200);
  EXPECT_EQ(ping.body.value("app", ""), "ZemoraPOS");
  EXPECT_EQ(c.get("/").status, 200);
  EXPECT_FALSE(s.isReady());
  EXPECT_FALSE(s.app->ctx.db);

  s.release();
  ASSERT_TRUE(test::waitUntil([&] { return c.get("/api/status").status == 200; }));
  EXPECT_TRUE(s.isReady());
  // Migrations and default settings ran before the first answer.
  EXPECT_EQ(s.app->ctx.db->queryInt("PRAGMA user_version"), schemaVersion());
  EXPECT_EQ(c.get("/api/status").body.value("setup_done", true), false);
  EXPECT_TRUE(s.lock.held());
}

TEST(Opening, WaitsForACopyThatStillHoldsTheDataFolder) {
  TempDir dir;
  std::string data = dir / "data";
  std::filesystem::create_directories(data);
  // The copy still making its exit backup, standing in for it here.
  platform::DataLock first(platform::dataLockPath(data));
  ASSERT_TRUE(first.tryTake());
  std::unique_ptr<App> app = makeApp(data, builtInWebFiles());
  platform::DataLock second(platform::dataLockPath(data));
  ShopOpening opening(*app, second, "");
  opening.start(nullptr, nullptr);
  HttpServer server;
  ASSERT_TRUE(server.bind(0));
  server.start(makeRouter(*app, apiRoutes(*app)));
  Client c(server.port());
  Resp r = c.get("/api/status");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.error(), "Zemora POS is finishing a backup; it will open in a moment.");
  EXPECT_EQ(r.body.value("code", ""), "starting");
  EXPECT_FALSE(std::filesystem::exists(data + "/zemora.db"));

  first.release();
  EXPECT_TRUE(test::waitUntil([&] { return c.get("/api/status").status == 200; }));
  EXPECT_TRUE(second.held());
  opening.join();
  server.stop(std::chrono::seconds(5));
  app->Close();
}

TEST(Opening, ADamagedFileShowsItsMessageAndIsLeftAlone) {
  TempDir dir;
  std::string data = dir / "data";
  std::filesystem::create_directories(data);
  std::string path = data + "/zemora.db";
  test::makeDamagedDatabase(path);
  std::string before = test::readText(path);
  std::unique_ptr<App> app = makeApp(data, builtInWebFiles());
  platform::DataLock lock(platform::dataLockPath(data));
  ShopOpening opening(*app, lock, "");
  std::string told;
  opening.start(nullptr, [&](const std::string& why) { told = why; });
  HttpServer server;
  ASSERT_TRUE(server.bind(0));
  server.start(makeRouter(*app, apiRoutes(*app)));
  Client c(server.port());
  opening.join();
  std::string want =
      "The shop database could not be opened.\n\ndatabase file is damaged (NULL value in "
      "filler.x); restore a backup\n\nData folder: " +
      data;
  EXPECT_TRUE(opening.failed());
  EXPECT_EQ(told, want);
  Resp r = c.get("/api/status");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.error(), want);
  EXPECT_EQ(r.body.value("code", ""), "start_failed");
  EXPECT_EQ(c.post("/api/login", {{"user_id", 1}, {"password", "1234"}}).status, 503);
  EXPECT_FALSE(app->ctx.db);
  server.stop(std::chrono::seconds(5));
  EXPECT_EQ(test::readText(path), before);
}

}  // namespace
}  // namespace zemora
