// Asking the feed: which answers make a version known, which are refused,
// and when the feed may move.
#include <gtest/gtest.h>

#include <filesystem>

#include "feed_fixture.h"
#include "store/settings.h"
#include "update/update.h"
#include "util/crypto.h"

namespace zemora {
namespace {

using test::Served;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// `base` with the members of `changes` put over it (null removes one).
json with(json base, const json& changes) {
  for (auto& [k, v] : changes.items()) {
    if (v.is_null())
      base.erase(k);
    else
      base[k] = v;
  }
  return base;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class UpdateCheck : public ::testing::Test, public test::UpdateFixture {
 protected:
  test::Client admin = test::signedIn(server, "ama", "admin");
  std::string feedSetting() { return setting(server.db(), "update_feed"); }
};

TEST_F(UpdateCheck, NewerEqualAndOlderVersions) {
  struct Case {
    const char* version;
    bool known;
  } cases[] = {{"1.5.0", true}, {"v1.10", true},  {"1.4.0", false},
               {"1.4", false},  {"1.3.9", false}, {"1.4.0.1", true}};
  for (const auto& c : cases) {
    offer(c.version, test::programBytes(c.version));
    auto r = admin.post("/api/update/check");
    ASSERT_EQ(r.status, 200) << c.version << " " << r.text;
    EXPECT_EQ(r.body["version"], "1.4.0");
    if (c.known) {
      EXPECT_EQ(r.body["update"]["version"], c.version);
      EXPECT_EQ(r.body["update"]["state"], "available") << r.text;
      EXPECT_EQ(r.body["update"]["notes"], std::string("What is new in ") + c.version);
      EXPECT_EQ(admin.get("/api/me").body["update"]["version"], c.version);
    } else {
      EXPECT_TRUE(r.body["update"].is_null()) << c.version;
      EXPECT_FALSE(admin.get("/api/me").body.contains("update"));
    }
  }
}

TEST_F(UpdateCheck, OnlyAdminsSeeTheStatus) {
  offer("1.5.0", test::programBytes("1.5.0"));
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  test::Client cashier = test::signedIn(server, "kofi", "sales");
  EXPECT_FALSE(cashier.get("/api/me").body.contains("update"));
  EXPECT_EQ(cashier.post("/api/update/check").status, 403);
}

TEST_F(UpdateCheck, SameVersionThrowsAwayAnOldDownload) {
  test::writeAll(exe + ".new", "left from before");
  offer("1.4.0", test::programBytes("1.4.0"));
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  EXPECT_FALSE(fs::exists(exe + ".new"));
}

TEST_F(UpdateCheck, RelativeAddressIsResolvedAgainstTheFeed) {
  json answer = offer("1.5.0", test::programBytes("1.5.0"), "/files/zemora-pos");
  answer["url"] = "files/zemora-pos";
  setFeed(answer);
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["update"]["url"], feed.url("/files/zemora-pos"));
  EXPECT_EQ(admin.post("/api/update/download").status, 200);
  EXPECT_EQ(settled()["state"], "ready");
}

TEST_F(UpdateCheck, UnusableAnswersAreRefused) {
  std::string bytes = test::programBytes("1.5.0");
  json good = offer("1.5.0", bytes);
  std::string sum = good["sha256"];
  struct Case {
    const char* name;
    Served answer;
  } cases[] = {
      {"bad version", Served{200, with(good, {{"version", "1.5-beta"}}).dump()}},
      {"63 hex digits", Served{200, with(good, {{"sha256", sum.substr(1)}}).dump()}},
      {"not hex", Served{200, with(good, {{"sha256", std::string(64, 'g')}}).dump()}},
      {"public plain http",
       Served{200, with(good, {{"url", "http://updates.example.com/z"}}).dump()}},
      {"too big", Served{200, with(good, {{"size", 314572801}}).dump()}},
      {"size not a number", Served{200, with(good, {{"size", "12"}}).dump()}},
      {"not JSON", Served{200, "<html>maintenance</html>"}},
      {"not an object", Served{200, "[1,2]"}},
      {"error status", Served{503, good.dump()}},
      // The answer is read only up to 64 KiB: a longer one is cut and does
      // not decode.
      {"over 64 KiB", Served{200, with(good, {{"notes", std::string(70000, 'n')}}).dump()}},
      {"slow feed", Served{200, good.dump(), 2s}},
  };
  app().upd.times.feedLimit = 300ms;
  for (const auto& c : cases) {
    feed.serve("/feed.json", c.answer);
    auto r = admin.post("/api/update/check");
    EXPECT_EQ(r.status, 400) << c.name << " " << r.text;
    EXPECT_EQ(r.error(),
              "Could not reach the Zemora POS website. Check the internet connection and try "
              "again.")
        << c.name;
  }
  EXPECT_TRUE(updateStatus(app()).is_null());
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);

  // Just under the limit is fine, and a checksum in capitals is lower-cased.
  json big = good;
  big["sha256"] = upper(sum);
  big["notes"] = std::string(60000, 'n');
  setFeed(big);
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["update"]["sha256"], sum);
}

TEST_F(UpdateCheck, NoFeedAtAllIsAnError) {
  UpdateSettings none;
  EXPECT_THROW(checkUpdate(app(), none), std::runtime_error);
}

TEST_F(UpdateCheck, UnsignedOrUnsummedMeansByHand) {
  json answer = offer("1.5.0", test::programBytes("1.5.0"));
  for (const char* drop : {"signature", "sha256"}) {
    json a = answer;
    a.erase(drop);
    setFeed(a);
    auto r = admin.post("/api/update/check");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["update"]["state"], "manual") << drop;
    auto d = admin.post("/api/update/download");
    EXPECT_EQ(d.body["update"]["state"], "manual") << drop;
  }
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
  EXPECT_FALSE(fs::exists(exe + ".new"));
}

TEST_F(UpdateCheck, CopyThatMayNotReplaceItselfOnlyReports) {
  app().updExePath.clear();
  setAuto(true);
  offer("1.5.0", test::programBytes("1.5.0"));
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["update"]["state"], "manual");
  EXPECT_EQ(admin.post("/api/update/download").body["update"]["state"], "manual");
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
}

TEST_F(UpdateCheck, NothingNewerToDownload) {
  offer("1.4.0", test::programBytes("1.4.0"));
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  auto r = admin.post("/api/update/download");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "There is no new version waiting.");
}

TEST_F(UpdateCheck, FeedMovesOnlyOnTheMakersSignature) {
  std::string moved = feed.url("/moved/feed.json");
  json answer = offer("1.5.0", test::programBytes("1.5.0"));
  test::Maker stranger;
  struct Case {
    const char* name;
    json answer;
    bool moves;
  } cases[] = {
      {"unsigned", with(answer, {{"feed", moved}, {"signature", nullptr}}), false},
      {"signed by another key",
       with(answer, {{"feed", moved}, {"signature", stranger.sign(answer["sha256"])}}), false},
      {"unusable address", with(answer, {{"feed", "http://feeds.example.com/feed.json"}}), false},
      {"signed", with(answer, {{"feed", moved}}), true},
  };
  std::string before = feedSetting();
  for (const auto& c : cases) {
    setFeed(c.answer);
    ASSERT_EQ(admin.post("/api/update/check").status, 200) << c.name;
    EXPECT_EQ(feedSetting(), c.moves ? moved : before) << c.name;
  }
  // The next check asks the new address.
  feed.serveJSON("/moved/feed.json", answer);
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  EXPECT_EQ(feed.hits("/moved/feed.json"), 1);
}

TEST_F(UpdateCheck, KeyAndFeedAreNotTheClientsToChange) {
  std::string key = setting(server.db(), "update_public_key");
  std::string before = feedSetting();
  test::Maker other;
  auto r = admin.put("/api/settings", {{"update_public_key", other.publicB64()},
                                       {"update_feed", "https://elsewhere.example.com/f.json"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(setting(server.db(), "update_public_key"), key);
  EXPECT_EQ(feedSetting(), before);
}

}  // namespace
}  // namespace zemora
