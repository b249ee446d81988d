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
  // `base` is a copy, so the caller's answer stays as it was. An old "signature" is carried along
  // unless `changes` names it, so a changed signed field no longer fits it.
  for (auto& [k, v] : changes.items()) {
    if (v.is_null())
      base.erase(k);
    else
      base[k] = v;
  }
  return base;
}

// The cast to unsigned char comes first because toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Base classes are built before members, so the server of UpdateFixture already runs when `admin`
// signs in to it.
class UpdateCheck : public ::testing::Test, public test::UpdateFixture {
 protected:
  test::Client admin = test::signedIn(server, "ama", "admin");
  // Read from the database at each call, so a feed moved by a check shows up at once.
  std::string feedSetting() { return setting(server.db(), "update_feed"); }
};

TEST_F(UpdateCheck, NewerEqualAndOlderVersions) {
  struct Case {
    const char* version;
    bool known;
  } cases[] = {{"1.5.0", true}, {"v1.10", true},  {"1.4.0", false},
               {"1.4", false},  {"1.3.9", false}, {"1.4.0.1", true}};
  // The cases share one server, and their order matters: "1.4.0" comes after two newer versions,
  // so it also shows that an answer with nothing newer clears the version known before.
  for (const auto& c : cases) {
    offer(c.version, test::programBytes(c.version));
    auto r = admin.post("/api/update/check");
    ASSERT_EQ(r.status, 200) << c.version << " " << r.text;
    EXPECT_EQ(r.body["version"], "1.4.0");
    if (c.known) {
      // The version is reported as the feed wrote it, with the leading "v" kept.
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
  // The check has to succeed first. Without a known version the cashier's answer would lack
  // "update" for lack of anything to tell, and the test would prove nothing.
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  test::Client cashier = test::signedIn(server, "kofi", "sales");
  EXPECT_FALSE(cashier.get("/api/me").body.contains("update"));
  EXPECT_EQ(cashier.post("/api/update/check").status, 403);
}

TEST_F(UpdateCheck, SameVersionThrowsAwayAnOldDownload) {
  // The file has to be there before the check, since it is the answer "nothing newer" that removes
  // it.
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
  // The changed answers keep the signature of `good`, but that is not why they get a 400: a
  // signature that does not fit still gets a 200 and shows up later as the state "failed". Here
  // the answer itself is unusable. The size 314572801 is one byte more than 300 MiB (300 * 1024 *
  // 1024), and substr(1) leaves 63 of the 64 digits.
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
  // The slow feed waits 2 s and so misses this limit, while the others answer without delay. The
  // limit stays in force for the accepted answer at the end of the test too.
  app().updater.times.feedLimit = 300ms;
  for (const auto& c : cases) {
    feed.serve("/feed.json", c.answer);
    auto r = admin.post("/api/update/check");
    EXPECT_EQ(r.status, 400) << c.name << " " << r.text;
    // The admin reads the same sentence whatever went wrong, so only the case's name tells the
    // failures apart.
    EXPECT_EQ(r.error(),
              "Could not reach the Zemora POS website. Check the internet connection and try "
              "again.")
        << c.name;
  }
  // Asked of the updater directly, after all the cases: no refused answer may leave a version
  // behind, not even a half-read one.
  EXPECT_TRUE(updateStatus(app().updater).is_null());
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);

  // Just under the limit is fine, and a checksum in capitals is lower-cased.
  json big = good;
  // The signature of `good` needs no renewal: Maker::sign lower-cases the checksum before signing,
  // and the notes are not signed at all.
  big["sha256"] = upper(sum);
  // 60000 characters and the few hundred of the other fields stay below 65536 bytes, while the
  // 70000 of the refused case do not.
  big["notes"] = std::string(60000, 'n');
  setFeed(big);
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["update"]["sha256"], sum);
}

TEST_F(UpdateCheck, NoFeedAtAllIsAnError) {
  // The settings are passed in by hand because the fixture's constructor stores a feed address, so
  // a request through the server would find one. The failure reaches the caller as an exception,
  // not as a status.
  UpdateSettings none;
  EXPECT_THROW(checkUpdate(app().ctx, app().updater, none), std::runtime_error);
}

TEST_F(UpdateCheck, UnsignedOrUnsummedMeansByHand) {
  json answer = offer("1.5.0", test::programBytes("1.5.0"));
  for (const char* drop : {"signature", "sha256"}) {
    // Each pass starts from the complete answer, so exactly one of the two fields is missing.
    json a = answer;
    a.erase(drop);
    setFeed(a);
    auto r = admin.post("/api/update/check");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["update"]["state"], "manual") << drop;
    // The download request is answered with the unchanged state "manual". As nothing starts, there
    // is no need to wait with settled() before counting the hits.
    auto d = admin.post("/api/update/download");
    EXPECT_EQ(d.body["update"]["state"], "manual") << drop;
  }
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
  EXPECT_FALSE(fs::exists(exe + ".new"));
}

TEST_F(UpdateCheck, CopyThatMayNotReplaceItselfOnlyReports) {
  // Without a path of its own executable the updater has nothing it could replace, so a complete
  // and signed answer still ends in "manual".
  app().updater.exePath.clear();
  // Automatic updates are on so that the check would start a download by itself if this copy were
  // allowed one.
  setAuto(true);
  offer("1.5.0", test::programBytes("1.5.0"));
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["update"]["state"], "manual");
  EXPECT_EQ(admin.post("/api/update/download").body["update"]["state"], "manual");
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
}

TEST_F(UpdateCheck, PackagedCopyTellsOfTheNewVersionAndLeavesItToThePackageManager) {
  EXPECT_EQ(admin.get("/api/me").body["packaged"], false);
  app().updater.exePath.clear();
  // A packaged copy has both: no path to replace and this flag. The path alone already leads to
  // "manual"; the flag is what the answers report as "packaged", in /api/me even before the first
  // check.
  app().updater.packaged = true;
  setAuto(true);
  EXPECT_EQ(admin.get("/api/me").body["packaged"], true);
  offer("1.5.0", test::programBytes("1.5.0"));
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["update"]["version"], "1.5.0");
  EXPECT_EQ(r.body["update"]["state"], "manual");
  EXPECT_EQ(r.body["update"]["packaged"], true);
  EXPECT_EQ(admin.post("/api/update/download").body["update"]["state"], "manual");
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
}

TEST_F(UpdateCheck, NothingNewerToDownload) {
  offer("1.4.0", test::programBytes("1.4.0"));
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  // A check that found nothing newer leaves no version to fetch, so the request is refused with a
  // 400 and a message of its own.
  auto r = admin.post("/api/update/download");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "There is no new version waiting.");
}

// `answer` with `changes`, signed by `by` after the change.
json signedWith(const test::Maker& by, const json& answer, const json& changes) {
  // The order matters: the change goes in first so that the signature covers the new "feed". The
  // old signature still in `out` does no harm, since sign() reads only version, size, sha256 and
  // feed.
  json out = with(answer, changes);
  out["signature"] = by.sign(out);
  return out;
}

TEST_F(UpdateCheck, FeedMovesOnlyOnTheMakersSignature) {
  std::string moved = feed.url("/moved/feed.json");
  json answer = offer("1.5.0", test::programBytes("1.5.0"));
  test::Maker stranger;
  std::string far = "http://feeds.example.com/feed.json";
  // Two things are needed to move the feed: a signature by the maker's key that covers the new
  // address, and an address the rule accepts. `far` has the first but is plain http to a public
  // host, so it stays out. Only the last case has both.
  struct Case {
    const char* name;
    json answer;
    bool moves;
  } cases[] = {
      {"unsigned", with(answer, {{"feed", moved}, {"signature", nullptr}}), false},
      {"signed by another key", signedWith(stranger, answer, {{"feed", moved}}), false},
      // A genuine signature over the answer without a feed, replayed with one.
      {"feed added to a signed answer", with(answer, {{"feed", moved}}), false},
      {"unusable address", signedWith(maker, answer, {{"feed", far}}), false},
      {"signed", signedWith(maker, answer, {{"feed", moved}}), true},
  };
  // The moving case has to be the last. After it the setting names /moved/feed.json, and setFeed()
  // serves only /feed.json, so a later case would never be asked for.
  std::string before = feedSetting();
  for (const auto& c : cases) {
    setFeed(c.answer);
    // A refused move does not fail the check: the answer is still a 200, and only the setting
    // shows whether the feed moved.
    ASSERT_EQ(admin.post("/api/update/check").status, 200) << c.name;
    EXPECT_EQ(feedSetting(), c.moves ? moved : before) << c.name;
  }
  // The next check asks the new address.
  feed.serveJSON("/moved/feed.json", answer);
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  // Exactly one hit: the check that moved the feed did not ask the new address itself, only this
  // one did.
  EXPECT_EQ(feed.hits("/moved/feed.json"), 1);
}

TEST_F(UpdateCheck, FeedIsNotTheClientsToChange) {
  std::string before = feedSetting();
  // The request as a whole succeeds, the key is just not taken over. The setting therefore has to
  // be read back, as the status alone says nothing.
  auto r = admin.put("/api/settings", {{"update_feed", "https://elsewhere.example.com/f.json"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(feedSetting(), before);
}

// A backup with the feed and key of someone else's, uploaded and restored
// (or restored from the folder), chooses nothing: the next check asks this
// copy's own feed and trusts only the key of the build.
TEST_F(UpdateCheck, ARestoredBackupDoesNotChooseWhatIsInstalled) {
  // A server of its own keeps its own counts, so any request that reaches the other feed can be
  // told from requests to ours.
  test::FeedServer theirs;
  test::Maker stranger;
  std::string bytes = test::programBytes("their build");
  theirs.serve("/files/x", Served{200, bytes});
  // This answer is complete, newer and properly signed by the stranger's key. If both the feed and
  // the key of the backup were taken over, nothing else would stop it.
  json answer = {{"version", "9.9.9"},
                 {"url", theirs.url("/files/x")},
                 {"sha256", sha256Hex(bytes)},
                 {"size", bytes.size()}};
  answer["signature"] = stranger.sign(answer);
  theirs.serveJSON("/feed.json", answer);
  offer("1.4.0", test::programBytes("1.4.0"));  // ours: nothing newer
  std::string ownFeed = feedSetting();

  auto restore = [&](const std::string& name) {
    return admin.raw("POST", "/api/backups/restore", json{{"name", name}}.dump(),
                     {{"X-Zemora", "1"}});
  };
  // Makes a real backup through the server, then opens that file as a database of its own and
  // writes the other feed, the other key and automatic updates into it. Gives the backup's name.
  auto doctored = [&] {
    auto r = admin.post("/api/backups");
    EXPECT_EQ(r.status, 200) << r.text;
    std::string name = r.body.value("name", "");
    std::string path = server.dataDir() + "/backups/" + name;
    Pool file("file:" + path, "");
    setSettings(file, json{{"update_feed", theirs.url("/feed.json")},
                           {"update_public_key", stranger.publicB64()},
                           {"auto_update", "1"}});
    // Closed before the name is given back, so that a restore or readAll() finds the finished file
    // and no connection still holds it.
    file.close();
    return name;
  };
  std::string local = doctored();
  std::string uploaded;
  {
    std::string name = doctored();
    std::string path = server.dataDir() + "/backups/" + name;
    auto up = admin.raw("POST", "/api/backups/upload", test::readAll(path),
                        {{"X-Zemora", "1"}, {"Content-Type", "application/octet-stream"}});
    ASSERT_EQ(up.status, 200) << up.text;
    // The restore needs the name the server gave the upload, which need not be the name of the
    // file it came from.
    uploaded = up.body.value("name", "");
  }
  for (const std::string& name : {local, uploaded}) {
    auto r = restore(name);
    ASSERT_EQ(r.status, 200) << name << " " << r.text;
    EXPECT_EQ(feedSetting(), ownFeed) << name;
    // The backup says "1" and the fixture set "0", so a "0" here means the restore kept this
    // copy's choice.
    EXPECT_EQ(setting(server.db(), "auto_update"), "0") << name;
    auto check = admin.post("/api/update/check");
    ASSERT_EQ(check.status, 200) << check.text;
    // Our own feed offers only 1.4.0, so any version here could only have come from the other
    // feed.
    EXPECT_TRUE(check.body["update"].is_null()) << check.text;
  }
  EXPECT_EQ(theirs.hits("/feed.json"), 0);
  EXPECT_EQ(theirs.hits("/files/x"), 0);
  EXPECT_FALSE(fs::exists(exe + ".new"));
}

// A genuinely signed answer replayed with any signed field changed: nothing
// is fetched, the feed stays, and the version is not taken as the new one.
TEST_F(UpdateCheck, ReplayedSignatureWithAChangedFieldIsRefused) {
  std::string bytes = test::programBytes("1.5.0");
  json genuine = offer("1.5.0", bytes);
  std::string before = feedSetting();
  // Each change alters the text that was signed. A missing size is signed as 0, so leaving it out
  // differs from the real number, and the line break in "1.5.0\n" adds an empty line to the text.
  struct Case {
    const char* name;
    json changes;
  } cases[] = {
      {"a higher version", {{"version", "9.9.9"}}},
      {"another size", {{"size", bytes.size() + 1}}},
      {"no size", {{"size", nullptr}}},
      {"a feed elsewhere", {{"feed", "https://elsewhere.example.com/feed.json"}}},
      {"a version with a line of its own", {{"version", "1.5.0\n"}}},
  };
  // With automatic updates on, the check itself goes on to the download, so no separate request is
  // needed to see the refusal.
  setAuto(true);
  for (const auto& c : cases) {
    setFeed(with(genuine, c.changes));
    auto r = admin.post("/api/update/check");
    ASSERT_EQ(r.status, 200) << c.name << " " << r.text;
    // The check still answers 200, as the fields are well formed. The refusal appears in the
    // status, and with no hit on the file's address below it must come before anything is fetched.
    json s = settled();
    EXPECT_EQ(s.value("state", ""), "failed") << c.name << " " << s.dump();
    EXPECT_EQ(s.value("error", ""),
              "the download is not from the maker (its signature does not match)")
        << c.name;
    EXPECT_EQ(feedSetting(), before) << c.name;
    EXPECT_EQ(feed.hits("/files/zemora-pos"), 0) << c.name;
    EXPECT_FALSE(fs::exists(exe + ".new")) << c.name;
  }
}

}  // namespace
}  // namespace zemora
