// The updater's small pure parts: version texts, addresses, error texts,
// the file-type check and signatures.
#include <gtest/gtest.h>

#include "feed_fixture.h"
#include "store/settings.h"
#include "update/file_check.h"
#include "update/net.h"
#include "update/update.h"
#include "update/version_text.h"
#include "util/crypto.h"
#include "util/ed25519.h"

namespace zemora {
namespace {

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

TEST(Addresses, RelativeReferences) {
  std::string feed = "https://up.example.com/stable/feed.json";
  EXPECT_EQ(resolveURL(feed, "zemora-1.5"), "https://up.example.com/stable/zemora-1.5");
  EXPECT_EQ(resolveURL(feed, "/files/z"), "https://up.example.com/files/z");
  EXPECT_EQ(resolveURL(feed, "../z?v=2"), "https://up.example.com/z?v=2");
  EXPECT_EQ(resolveURL(feed, "https://cdn.example.com/z"), "https://cdn.example.com/z");
  EXPECT_FALSE(resolveURL("no scheme", "z"));
}

TEST(NetErrors, ShortTexts) {
  EXPECT_EQ(shortNetErr({true, "get x: Operation timed out after 15000 milliseconds"}),
            "the internet is too slow or off");
  EXPECT_EQ(shortNetErr({false, "get http://a/b: Failed to connect: Connection refused"}),
            "Connection refused");
  EXPECT_EQ(shortNetErr({false, "no colon here"}), "no colon here");
}

TEST(FileType, OnlyAProgramForThisMachine) {
  std::string self = test::programBytes("").substr(0, 64);
  EXPECT_TRUE(isNativeProgram(self));
  std::string otherMachine = self;
  otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7F);  // e_machine
  std::string otherClass = self;
  otherClass[4] = otherClass[4] == 2 ? 1 : 2;
  std::string relocatable = self;
  relocatable[16] = 1;  // ET_REL: an object file, not a program
  relocatable[17] = 0;
  for (const std::string& bad :
       {std::string("MZ\x90\x00\x03", 5), std::string("#!/bin/sh\n"), self.substr(0, 10),
        otherMachine, otherClass, relocatable, std::string()})
    EXPECT_FALSE(isNativeProgram(bad));
}

TEST(FileType, ChecksumOfAFile) {
  test::TempDir dir;
  std::string big(200000, 'z');
  test::writeAll(dir / "f", big);
  EXPECT_EQ(fileSHA256(dir / "f"), sha256Hex(big));
  EXPECT_THROW(fileSHA256(dir / "missing"), std::runtime_error);
}

TEST(Signatures, OnlyTheMakersKeyOverTheSameChecksum) {
  test::Maker maker, stranger;
  std::string sum = sha256Hex("build");
  UpdateInfo info;
  info.version = "1.5.0";
  info.sha256 = sum;
  info.signature = maker.sign(sum);
  EXPECT_TRUE(signedByMaker(info, maker.keys.publicKey));
  EXPECT_FALSE(signedByMaker(info, stranger.keys.publicKey));
  EXPECT_FALSE(signedByMaker(info, ""));

  UpdateInfo other = info;
  other.sha256 = sha256Hex("another build");  // a signature for a different file
  EXPECT_FALSE(signedByMaker(other, maker.keys.publicKey));
  other = info;
  other.signature = "";
  EXPECT_FALSE(signedByMaker(other, maker.keys.publicKey));
  other.signature = "not base64!";
  EXPECT_FALSE(signedByMaker(other, maker.keys.publicKey));
  // Base64 without its padding is the same signature.
  other.signature = info.signature.substr(0, info.signature.find('='));
  EXPECT_TRUE(signedByMaker(other, maker.keys.publicKey));
}

TEST(Signatures, BuiltInKeyIsUsableAndSettingWins) {
  EXPECT_EQ(updateSettings(nullptr).publicKey.size(), 32u);
  EXPECT_FALSE(updateSettings(nullptr).feed.empty());
  EXPECT_TRUE(updateSettings(nullptr).autoOn);
  test::TestServer server;
  test::Maker maker;
  setSettings(server.db(), json{{"update_public_key", maker.publicB64()}});
  EXPECT_EQ(updateSettings(&server.db()).publicKey, maker.keys.publicKey);
  setSettings(server.db(), json{{"update_public_key", "garbage"}});
  EXPECT_EQ(updateSettings(&server.db()).publicKey, "");
}

}  // namespace
}  // namespace zemora
