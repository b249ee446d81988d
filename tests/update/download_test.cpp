// Downloading the new executable: what is accepted, and that every refused
// download leaves the running program alone and no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "feed_fixture.h"
#include "store/settings.h"
#include "support/wait.h"
#include "update/update.h"
#include "util/crypto.h"

namespace zemora {
namespace {

using test::Served;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// `admin` is built after the UpdateFixture base, so the server it signs in to is already running.
class UpdateDownload : public ::testing::Test, public test::UpdateFixture {
 protected:
  test::Client admin = test::signedIn(server, "ama", "admin");

  // Compares the whole program with the bytes the fixture wrote and looks for both names a
  // download can leave behind. Call it only after settled(), because a download still running may
  // own the ".part" file.
  void expectRunningCopyUntouched(const std::string& why) {
    EXPECT_EQ(test::readAll(exe), oldBytes) << why;
    EXPECT_FALSE(fs::exists(exe + ".new")) << why;
    EXPECT_FALSE(fs::exists(exe + ".new.part")) << why;
  }
};

TEST_F(UpdateDownload, SignedNewerBuildBecomesReady) {
  // Has to be set before the check: the check then starts the download by itself, and this test
  // makes no download request until the state is "ready".
  setAuto(true);
  std::string bytes = test::programBytes("1.5.0");
  offer("1.5.0", bytes);
  auto r = admin.post("/api/update/check");
  ASSERT_EQ(r.status, 200);
  json s = settled();
  EXPECT_EQ(s["state"], "ready") << s.dump();
  EXPECT_FALSE(s.contains("error"));
  EXPECT_EQ(test::readAll(exe + ".new"), bytes);
  EXPECT_FALSE(fs::exists(exe + ".new.part"));
  EXPECT_EQ(test::readAll(exe), oldBytes);
  // The version and its notes are also kept in the settings, so they are in the database and not
  // only in the updater's status.
  EXPECT_EQ(setting(server.db(), "update_notes_version"), "1.5.0");
  EXPECT_EQ(setting(server.db(), "update_notes"), "What is new in 1.5.0");

  // Ready stays ready: a second check or download request fetches nothing.
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  EXPECT_EQ(admin.post("/api/update/download").body["update"]["state"], "ready");
  // One hit in all, counted after the second check and the extra request, so neither of them
  // fetched the file again.
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 1);
}

TEST_F(UpdateDownload, AutoOffWaitsForTheAdmin) {
  offer("1.5.0", test::programBytes("1.5.0"));
  // The fixture stores auto_update as "0", so the check stops at "available" and the file is
  // fetched only on the request below.
  ASSERT_EQ(admin.post("/api/update/check").body["update"]["state"], "available");
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  EXPECT_EQ(settled()["state"], "ready");
}

TEST_F(UpdateDownload, FileAlreadyThereIsNotFetchedAgain) {
  std::string bytes = test::programBytes("1.5.0");
  offer("1.5.0", bytes);
  // The same bytes whose checksum and size the feed gives. The request finds them in place and
  // reaches "ready" without a single GET for the file.
  test::writeAll(exe + ".new", bytes);
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  EXPECT_EQ(settled()["state"], "ready");
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 0);
}

TEST_F(UpdateDownload, RefusedDownloads) {
  std::string bytes = test::programBytes("1.5.0");
  test::Maker stranger;
  // A script has no ELF header. Its case below puts the script's own size and checksum into the
  // answer, so those checks pass and only the file type is left to refuse it.
  std::string notProgram = "#!/bin/sh\necho hello\n";
  json good = offer("1.5.0", bytes);
  // Differs from `good` only in the checksum. A signature over it comes from the right key but
  // covers another build, unlike the stranger's, which covers the right fields with the wrong key.
  json other = good;
  other["sha256"] = sha256Hex("another build");
  // Each case breaks one thing, so that its own check has to catch it. "Body breaks off" announces
  // all 69 bytes (64 of the header and 5 of "1.5.0") and sends 40. Errors that end in "(" are
  // given only up to there, since the rest depends on how the connection failed.
  struct Case {
    const char* name;
    json changes;       // over the good feed answer, signed by the maker after
    Served file;        // what the download address answers
    std::string error;  // the status's "error"
  } cases[] = {
      {"wrong size",
       {{"size", bytes.size() + 1}},
       {200, bytes},
       "the download has the wrong size (" + std::to_string(bytes.size()) + " bytes)"},
      {"wrong checksum",
       {{"sha256", sha256Hex("x")}},
       {200, bytes},
       "the download is damaged (its checksum does not match)"},
      {"bad signature",
       {{"signature", stranger.sign(good)}},
       {200, bytes},
       "the download is not from the maker (its signature does not match)"},
      {"signature over something else",
       {{"signature", maker.sign(other)}},
       {200, bytes},
       "the download is not from the maker (its signature does not match)"},
      {"body breaks off", json::object(), {200, bytes, 0ms, 40}, "the download did not finish ("},
      {"not a program",
       {{"sha256", sha256Hex(notProgram)}, {"size", notProgram.size()}},
       {200, notProgram},
       "the download is not a program for this computer"},
      {"missing file", json::object(), {404, "gone"}, "the website answered 404"},
      {"slow server",
       json::object(),
       {200, bytes, 3s},
       "the download did not finish (the internet is too slow or off)"},
  };
  // The cases share one updater and the same version. Each sets both the feed answer and the file
  // anew, so a failed case has to give way to the next one's answer.
  for (const auto& c : cases) {
    // Only the slow server meets a limit it cannot make; the others have
    // all the time a busy machine needs.
    app().updater.times.downloadLimit = c.file.delay > 0ms ? 500ms : test::kEventBudget;
    json answer = good;
    for (auto& [k, v] : c.changes.items()) answer[k] = v;
    // Signed after the changes, or the wrong size and the wrong checksum would already fail at the
    // signature and never reach the check they are meant for. A case that brings its own signature
    // keeps it.
    if (!c.changes.contains("signature")) answer["signature"] = maker.sign(answer);
    setFeed(answer);
    feed.serve("/files/zemora-pos", c.file);
    ASSERT_EQ(admin.post("/api/update/check").status, 200) << c.name;
    auto r = admin.post("/api/update/download");
    ASSERT_EQ(r.status, 200) << c.name;
    json s = settled();
    EXPECT_EQ(s["state"], "failed") << c.name << " " << s.dump();
    // rfind with position 0 looks only at the start: it gives 0 if the error begins with c.error
    // and npos otherwise.
    EXPECT_EQ(s.value("error", "").rfind(c.error, 0), 0u) << c.name << ": " << s.dump();
    expectRunningCopyUntouched(c.name);
  }
}

// Every hop of a redirect passes the rule the first address passes. The
// refused target is this machine under an address the rule does not take
// (an IPv4-mapped IPv6 address), so nothing leaves the loopback even when a
// redirect is wrongly followed.
TEST_F(UpdateDownload, RedirectsOnlyToAddressesTheRuleAllows) {
  std::string bytes = test::programBytes("1.5.0");
  std::string port = feed.url("").substr(std::string("http://127.0.0.1:").size());
  struct Case {
    const char* name;
    std::string location;
    std::string state, error;
  } cases[] = {
      {"to this machine under a refused address",
       "http://[::ffff:127.0.0.1]:" + port + "/files/real", "failed",
       "the download did not finish (redirected to an address not allowed)"},
      {"to a scheme other than http", "ftp://127.0.0.1:" + port + "/files/real", "failed",
       "the download did not finish ("},
      {"to another loopback address", feed.url("/files/real"), "ready", ""},
  };
  for (const auto& c : cases) {
    // A matching file already in place is accepted without a fetch, so each case has to begin
    // without one or its redirect would never be followed.
    std::remove((exe + ".new").c_str());
    offer("1.5.0", bytes, "/files/start");
    feed.serve("/files/start", Served{302, "", 0ms, -1, c.location});
    feed.serve("/files/real", Served{200, bytes});
    // The counts add up over the cases, so each one is compared with the count at its own start.
    int before = feed.hits("/files/real");
    ASSERT_EQ(admin.post("/api/update/check").status, 200) << c.name;
    ASSERT_EQ(admin.post("/api/update/download").status, 200) << c.name;
    json s = settled();
    EXPECT_EQ(s.value("state", ""), c.state) << c.name << " " << s.dump();
    EXPECT_EQ(s.value("error", "").rfind(c.error, 0), 0u) << c.name << " " << s.dump();
    if (c.state == "failed") {
      // It is not enough that the download fails: the target must not even have been asked.
      EXPECT_EQ(feed.hits("/files/real"), before) << c.name;
      EXPECT_FALSE(fs::exists(exe + ".new")) << c.name;
    }
  }
}

TEST_F(UpdateDownload, FailedDownloadIsTriedAgainOnRequest) {
  std::string bytes = test::programBytes("1.5.0");
  offer("1.5.0", bytes);
  // Only the file's answer is replaced, the feed goes on offering a correct and signed 1.5.0.
  feed.serve("/files/zemora-pos", Served{500, "oops"});
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  EXPECT_EQ(settled()["error"], "the website answered 500");
  feed.serve("/files/zemora-pos", Served{200, bytes});
  // No new check comes before this: the version stays known after a failure, and a request is
  // enough to start over. Success also has to clear the old error, as checked below.
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  json s = settled();
  EXPECT_EQ(s["state"], "ready");
  EXPECT_FALSE(s.contains("error"));
}

TEST_F(UpdateDownload, CorrectedSignatureReplacesTheRefusedAnswer) {
  std::string bytes = test::programBytes("1.5.0");
  json answer = offer("1.5.0", bytes);
  json forged = answer;
  // The key pair of a Maker made just for this line, so the signature is well formed but by the
  // wrong key.
  forged["signature"] = test::Maker().sign(answer);
  setFeed(forged);
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  ASSERT_EQ(settled()["state"], "failed");
  setFeed(answer);
  // The version is 1.5.0 both times and only the signature differs. If the check kept the known
  // answer because its version is the same, the download would fail again.
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  EXPECT_EQ(settled()["state"], "ready");
  EXPECT_EQ(test::readAll(exe + ".new"), bytes);
}

TEST_F(UpdateDownload, SecondRequestWhileDownloadingStartsNothing) {
  std::string bytes = test::programBytes("1.5.0");
  offer("1.5.0", bytes);
  // The delay keeps the first download open long enough for the second request and the direct call
  // to arrive while it runs.
  feed.serve("/files/zemora-pos", Served{200, bytes, 600ms});
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  EXPECT_EQ(admin.post("/api/update/download").body["update"]["state"], "downloading");
  EXPECT_EQ(admin.post("/api/update/download").body["update"]["state"], "downloading");
  // The same question without the server in between: false means that no download was started.
  EXPECT_FALSE(startDownload(app().ctx, app().updater));
  EXPECT_EQ(settled()["state"], "ready");
  EXPECT_EQ(feed.hits("/files/zemora-pos"), 1);
}

TEST_F(UpdateDownload, VerifiedFileIsExecutable) {
  offer("1.5.0", test::programBytes("1.5.0"));
  ASSERT_EQ(admin.post("/api/update/check").status, 200);
  ASSERT_EQ(admin.post("/api/update/download").status, 200);
  ASSERT_EQ(settled()["state"], "ready");
  struct stat st {};
  // The new file has to be startable in place of the old one, so its owner needs the execute bit,
  // which a newly written file does not normally have.
  ASSERT_EQ(::stat((exe + ".new").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

}  // namespace
}  // namespace zemora
