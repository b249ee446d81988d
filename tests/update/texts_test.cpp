// The updater's small pure parts: version texts, addresses, error texts,
// the file-type check and signatures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "app/app.h"
#include "feed_fixture.h"
#include "store/settings.h"
#include "update/file_check.h"
#include "update/maker_key.h"
#include "update/net.h"
#include "update/update.h"
#include "update/version_text.h"
#include "util/crypto.h"
#include "util/ed25519.h"

namespace zemora {
namespace {

// Outer spaces and a single leading "v" are dropped, and one to four numbers joined by dots must
// remain. An empty part, a sign, a suffix or an inner space makes the whole text fail.
TEST(Versions, Parse) {
  struct Case {
    const char* text;
    std::vector<uint64_t> want;  // empty: does not parse
  } cases[] = {
      {"1.4.0", {1, 4, 0}}, {" v1.10 ", {1, 10}}, {"7", {7}},  {"1.2.3.4", {1, 2, 3, 4}},
      {"1.2.3.4.5", {}},    {"1.5-beta", {}},     {"", {}},    {"v", {}},
      {"1..2", {}},         {"1.", {}},           {"vv1", {}}, {"-1.0", {}},
      {"1.0 .1", {}},       {"0.0", {0, 0}},
  };
  for (const auto& c : cases) {
    auto got = parseVersion(c.text);
    // A parsed version has at least one part, so an empty list can stand for failure. "0.0" gives
    // two zeros and still counts as parsed.
    if (c.want.empty())
      EXPECT_FALSE(got) << c.text;
    else
      EXPECT_EQ(got.value_or(std::vector<uint64_t>{}), c.want) << c.text;
  }
}

TEST(Versions, Newer) {
  struct Case {
    const char *a, *b;
    bool newer;
  } cases[] = {
      {"1.4.1", "1.4.0", true},     {"1.4.0", "1.4", false},   {"1.4", "1.4.0", false},
      {"1.10", "1.9.9", true},      {"v1.10", "1.9.9", true},  {"1.9.9", "1.10", false},
      {"1.5-beta", "1.4.0", false}, {"2", "1.99.99.99", true}, {"1.4.0.1", "1.4", true},
      {"1.3.9", "1.4.0", false},    {"1.5.0", "junk", false},
  };
  for (const auto& c : cases) EXPECT_EQ(newerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(Addresses, WhichMayBeFetched) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://updates.example.com/zemora", true},
      {"https://10.0.0.5:8443/x", true},
      {"http://localhost/x", true},
      {"http://LOCALHOST:9999/x", true},
      {"http://127.0.0.1:47000/x", true},
      {"http://127.9.8.7/x", true},
      {"http://[::1]:8080/x", true},
      {"http://updates.example.com/x", false},
      {"http://10.0.0.5/x", false},
      {"http://localhost.example.com/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///usr/bin/zemora", false},
      {"https://:443/nohost", false},
      {"not an address", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(okDownloadURL(c.url), c.ok) << c.url;
}

// A reference replaces the last part of the feed's path, so "zemora-1.5" lands beside feed.json in
// /stable/. A leading slash starts from the host, ".." climbs one folder and keeps the query, and
// a full address stands as it is. A base without a scheme gives no result.
TEST(Addresses, RelativeReferences) {
  std::string feed = "https://up.example.com/stable/feed.json";
  EXPECT_EQ(resolveURL(feed, "zemora-1.5"), "https://up.example.com/stable/zemora-1.5");
  EXPECT_EQ(resolveURL(feed, "/files/z"), "https://up.example.com/files/z");
  EXPECT_EQ(resolveURL(feed, "../z?v=2"), "https://up.example.com/z?v=2");
  EXPECT_EQ(resolveURL(feed, "https://cdn.example.com/z"), "https://cdn.example.com/z");
  EXPECT_FALSE(resolveURL("no scheme", "z"));
}

// The error flagged true becomes a fixed sentence for the user. The others keep only what follows
// the last colon, or the whole text when there is none.
TEST(NetErrors, ShortTexts) {
  EXPECT_EQ(shortNetErr({true, "get x: Operation timed out after 15000 milliseconds"}),
            "the internet is too slow or off");
  EXPECT_EQ(shortNetErr({false, "get http://a/b: Failed to connect: Connection refused"}),
            "Connection refused");
  EXPECT_EQ(shortNetErr({false, "no colon here"}), "no colon here");
}

TEST(FileType, OnlyAProgramForThisMachine) {
  // The first 64 bytes are a full 64-bit ELF header, enough for the check. The bad samples below
  // are copies of it with one field changed.
  std::string self = test::programBytes("").substr(0, 64);
  EXPECT_TRUE(isNativeProgram(self));
  std::string otherMachine = self;
  // XOR with a nonzero value always changes the byte, so this names another machine whatever the
  // tests were built for.
  otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7F);  // e_machine
  std::string otherClass = self;
  // Byte 4 holds the ELF class, 1 for 32-bit and 2 for 64-bit, and is switched to the other one.
  otherClass[4] = otherClass[4] == 2 ? 1 : 2;
  std::string relocatable = self;
  relocatable[16] = 1;  // ET_REL: an object file, not a program
  relocatable[17] = 0;
  // The first sample needs its explicit length of 5, because a string built from the bare literal
  // would stop at the zero byte. The 10-byte piece ends before the type and machine fields at
  // offsets 16 and 18.
  for (const std::string& bad :
       {std::string("MZ\x90\x00\x03", 5), std::string("#!/bin/sh\n"), self.substr(0, 10),
        otherMachine, otherClass, relocatable, std::string()})
    EXPECT_FALSE(isNativeProgram(bad));
}

// The checksum read from disk must equal the one computed in memory. A missing file throws, so it
// cannot pass as a file with some checksum.
TEST(FileType, ChecksumOfAFile) {
  test::TempDir dir;
  std::string big(200000, 'z');
  test::writeAll(dir / "f", big);
  EXPECT_EQ(fileSHA256(dir / "f"), sha256Hex(big));
  EXPECT_THROW(fileSHA256(dir / "missing"), std::runtime_error);
}

// The signed text is fixed: the README tells the maker how to build it.
TEST(Signatures, CoverVersionSizeChecksumAndFeed) {
  test::Maker maker, stranger;
  std::string sum = sha256Hex("build");
  UpdateInfo info;
  info.version = "1.5.0";
  info.size = 1234;
  info.sha256 = sum;
  info.feed = "https://feeds.example.com/next.json";
  // The signed text is a fixed first line, then version, size, checksum and feed, each closed by a
  // line break. Any change in order or line ends breaks existing signatures.
  info.signature = maker.signText("zemora-pos-update-v1\n1.5.0\n1234\n" + sum +
                                  "\nhttps://feeds.example.com/next.json\n");
  EXPECT_TRUE(signedByMaker(info, maker.keys.publicKey));
  EXPECT_FALSE(signedByMaker(info, stranger.keys.publicKey));
  EXPECT_FALSE(signedByMaker(info, ""));
  // Base64 without its padding is the same signature.
  UpdateInfo unpadded = info;
  // An Ed25519 signature is 64 bytes, which is 88 characters in Base64 with "==" at the end;
  // cutting there leaves 86.
  unpadded.signature = info.signature.substr(0, info.signature.find('='));
  EXPECT_TRUE(signedByMaker(unpadded, maker.keys.publicKey));
  // No feed and no size: empty and 0 in their lines.
  UpdateInfo plain;
  plain.version = "1.5.0";
  plain.sha256 = sum;
  // Size 0 is written as a digit, and the empty feed still has its own line, hence the two line
  // breaks at the end.
  plain.signature = maker.signText("zemora-pos-update-v1\n1.5.0\n0\n" + sum + "\n\n");
  EXPECT_TRUE(signedByMaker(plain, maker.keys.publicKey));

  struct Case {
    const char* name;
    std::function<void(UpdateInfo&)> change;
  } cases[] = {
      {"version", [](UpdateInfo& i) { i.version = "9.9.9"; }},
      {"size", [](UpdateInfo& i) { i.size = 1235; }},
      {"checksum", [](UpdateInfo& i) { i.sha256 = sha256Hex("another build"); }},
      {"feed", [](UpdateInfo& i) { i.feed = "https://elsewhere.example.com/feed.json"; }},
      {"feed dropped", [](UpdateInfo& i) { i.feed.clear(); }},
      {"no signature", [](UpdateInfo& i) { i.signature.clear(); }},
      {"no checksum", [](UpdateInfo& i) { i.sha256.clear(); }},
      {"signature not base64", [](UpdateInfo& i) { i.signature = "not base64!"; }},
      {"signature over the checksum alone",
       [&](UpdateInfo& i) { i.signature = maker.signText(sum); }},
  };
  for (const auto& c : cases) {
    // Every case starts from a fresh copy of the valid info, so a refusal comes from that one
    // change alone.
    UpdateInfo changed = info;
    c.change(changed);
    EXPECT_FALSE(signedByMaker(changed, maker.keys.publicKey)) << c.name;
  }
  // Fields shifted between lines do not make the same text.
  UpdateInfo shifted = plain;
  // Joined line by line, version "1.5.0\n0" and size 0 give exactly the text signed below, so the
  // signature itself matches. The refusal has to come from the line break inside the version.
  shifted.version = "1.5.0\n0";
  shifted.size = 0;
  shifted.signature = maker.signText("zemora-pos-update-v1\n1.5.0\n0\n0\n" + sum + "\n\n");
  EXPECT_FALSE(signedByMaker(shifted, maker.keys.publicKey));
}

// The key that decides what may be installed comes from the build, or from
// the environment for tests; never from the database.
TEST(Signatures, KeyComesFromTheBuildNotTheDatabase) {
  // Without a database the settings fall back to defaults: a feed is set and automatic updates are
  // on.
  EXPECT_FALSE(updateSettings(nullptr).feed.empty());
  EXPECT_TRUE(updateSettings(nullptr).autoOn);
  ::unsetenv("ZEMORA_UPDATE_PUBLIC_KEY");
  std::string built = makerPublicKey();
  // The raw length of an Ed25519 public key, so the built-in key is already decoded.
  EXPECT_EQ(built.size(), 32u);

  test::Maker maker;
  ::setenv("ZEMORA_UPDATE_PUBLIC_KEY", maker.publicB64().c_str(), 1);
  EXPECT_EQ(makerPublicKey(), maker.keys.publicKey);
  ::setenv("ZEMORA_UPDATE_PUBLIC_KEY", "garbage", 1);
  // A malformed variable gives an empty key and no return to the built-in one. An empty key
  // verifies nothing, so updates are refused.
  EXPECT_EQ(makerPublicKey(), "");
  ::unsetenv("ZEMORA_UPDATE_PUBLIC_KEY");

  // A database row of that name, as earlier builds read, changes nothing
  // and is gone after the next start.
  test::TempDir dir;
  {
    // The first start creates the database. It is closed before the second start opens the same
    // folder.
    auto app = NewApp(dir.path(), nullptr);
    setSettings(*app->ctx.db, json{{"update_public_key", maker.publicB64()}});
    app->Close();
  }
  auto app = NewApp(dir.path(), nullptr);
  // The variable was unset above, so the built-in key is the expected one although the row held
  // another.
  EXPECT_EQ(app->updater.makerKey, built);
  EXPECT_EQ(app->ctx.db->queryInt("SELECT COUNT(*) FROM settings WHERE key = 'update_public_key'"),
            0);
  app->Close();
}

}  // namespace
}  // namespace zemora
