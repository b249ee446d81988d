// The feed named in the environment, used while the shop has set none.
#include "update/feed_override.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "app/app.h"
#include "feed_fixture.h"
#include "support/ports.h"
#include "support/program.h"
#include "update/update.h"

namespace zemora {
namespace {

TEST(FeedOverride, OnlyAFeedTheUpdaterMayFetchFromIsTaken) {
  struct Case {
    const char* value;  // nullptr: unset
    std::string want;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"  ", ""},
      {"https://feed.example.com/update.json", "https://feed.example.com/update.json"},
      {" http://127.0.0.1:8080/u.json\n", "http://127.0.0.1:8080/u.json"},
      {"http://localhost/u.json", "http://localhost/u.json"},
      {"http://updates.example.com/u.json", ""},
      {"ftp://127.0.0.1/u.json", ""},
      {"updates.example.com/u.json", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(feedOverride(c.value), c.want) << (c.value ? c.value : "(unset)");
}

// These tests set it for themselves: without a feed setting, an update
// check stays on this computer.
TEST(FeedOverride, TestsNeverAskTheMakersFeed) {
  EXPECT_EQ(updateSettings(nullptr).feed, std::string(test::kNobodyListens) + "/update.json");
}

// The program itself asks the feed the variable names.
TEST(FeedOverride, TheProgramAsksTheFeedFromItsEnvironment) {
  test::TempDir dir;
  test::FeedServer feed;
  feed.serveJSON("/env.json", {{"version", "1.4.0"}, {"url", "dl/zemora-pos"}, {"notes", ""}});
  std::string data = dir / "data", token;
  {
    auto app = NewApp(data, nullptr);
    User owner = test::addUser(*app->ctx.db, "owner", "admin");
    token = test::openSession(*app->ctx.db, owner.id);
    app->Close();
  }
  std::vector<std::string> env = test::plainEnv(dir.path());
  env.push_back("ZEMORA_UPDATE_FEED=" + feed.url("/env.json"));
  test::Program p;
  test::startProgram(p, ZEMORA_BIN, {"--no-window", "--port", "0", "--data", data}, env,
                     dir / "p.out", dir / "p.err");
  int port = test::listeningPort(p);
  ASSERT_GT(port, 0) << test::readText(p.err);
  test::Client admin(port);
  admin.session = token;
  test::Resp r = admin.post("/api/update/check");
  EXPECT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["update"], nullptr);
  EXPECT_EQ(feed.hits("/env.json"), 1);
  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(p.wait(), 0) << test::readText(p.err);
}

}  // namespace
}  // namespace zemora
