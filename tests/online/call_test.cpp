// The HTTP call to the service, the address it may go to, and the key file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "online/address.h"
#include "online/call.h"
#include "online/key.h"
#include "online_fixture.h"
#include "support/ports.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace zemora {
namespace {

using test::FakeService;

// The smallest request that carries the key. Tests add a body, a header or a place for the answer
// to their own copy.
OnlineRequest pairRequest() {
  OnlineRequest r;
  r.path = "/v1/online/pair";
  r.token = test::kKey;
  return r;
}

TEST(OnlineCall, SendsTheCredentialAndProgramNameAndReadsTheAnswer) {
  FakeService service;
  json answer;
  OnlineRequest r = pairRequest();
  // onlineCall() puts the parsed answer where this points, so the variable has to outlive the
  // call.
  r.answer = &answer;
  onlineCall(service.base(), r);
  EXPECT_EQ(answer["code"], "K7Q2");
  auto calls = service.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].headers["authorization"], std::string("Bearer ") + test::kKey);
  EXPECT_EQ(calls[0].headers["user-agent"], "ZemoraPOS/1.4.0");
}

TEST(OnlineCall, TheLoopbackIsNeverReachedThroughAProxy) {
  // The proxy set below leads nowhere and no_proxy names only another host, so the call can
  // succeed only if the program itself goes around the proxy for the loopback.
  FakeService service;
  ::setenv("http_proxy", test::kNobodyListens, 1);
  ::setenv("no_proxy", "example.org", 1);
  EXPECT_NO_THROW(onlineCall(service.base(), pairRequest()));
  ::unsetenv("http_proxy");
  ::unsetenv("no_proxy");
  // The assertions before this do not leave the test, so the environment is restored even when the
  // call fails.
  EXPECT_EQ(service.calls().size(), 1u);
}

TEST(OnlineCall, ABodyIsJsonUnlessTheCallerSaysOtherwise) {
  FakeService service;
  OnlineRequest r = pairRequest();
  r.body = "{}";
  // Says that there is a body to send.
  r.hasBody = true;
  onlineCall(service.base(), r);
  // The same request goes out again with just this header added, so it alone explains the
  // different type.
  r.headers["Content-Type"] = "application/gzip";
  onlineCall(service.base(), r);
  auto calls = service.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].headers["content-type"], "application/json");
  EXPECT_EQ(calls[1].headers["content-type"], "application/gzip");
}

TEST(OnlineCall, FailuresMapToWhatTheStaffRead) {
  // A 5xx becomes 502 and a 4xx keeps its status. The service's own message is used when there is
  // one, else a stock sentence with the status. The code is "online:" plus the service's code, or
  // the bare prefix when the body has none. The 409 case mixes these: an empty message brings the
  // stock sentence, yet "busy" is kept.
  struct Case {
    int status;
    std::string body;
    int wantStatus;
    std::string wantMsg;
    std::string wantCode;
  } cases[] = {
      {500, "", 502, "The Zemora POS server answered 500 Internal Server Error. Try again later.",
       "online:"},
      {503, "not json", 502,
       "The Zemora POS server answered 503 Service Unavailable. Try again later.", "online:"},
      {401, R"({"error":"Key withdrawn.","code":"revoked"})", 401, "Key withdrawn.",
       "online:revoked"},
      {409, R"({"error":"","code":"busy"})", 409,
       "The Zemora POS server answered 409 Conflict. Try again later.", "online:busy"},
      {404, R"({"error":"No such shop.","code":"moved"})", 404, "No such shop.", "online:moved"},
  };
  FakeService service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    service.failWith(c.status, c.body);
    try {
      onlineCall(service.base(), pairRequest());
      ADD_FAILURE() << "no failure";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, c.wantStatus);
      EXPECT_EQ(e.msg, c.wantMsg);
      EXPECT_EQ(e.code, c.wantCode);
    }
  }
}

TEST(OnlineCall, NoAnswerIsTheOfflineMessage) {
  std::string nobody = test::kNobodyListens;
  try {
    onlineCall(nobody, pairRequest());
    ADD_FAILURE() << "no failure";
  } catch (const ApiError&) {
    ADD_FAILURE() << "an unreachable service is a plain error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), kOnlineUnreachable);
  }
}

TEST(OnlineCall, ARedirectIsNotFollowedSoTheKeyStaysHome) {
  // The second server only waits to see whether the request, with the key in its header, is
  // carried over to it.
  FakeService service, elsewhere;
  service.redirectTo(elsewhere.base() + "/v1/online/pair");
  EXPECT_THROW(onlineCall(service.base(), pairRequest()), ApiError);
  EXPECT_EQ(service.calls().size(), 1u);
  EXPECT_TRUE(elsewhere.calls().empty());
}

TEST(OnlineCall, ADownloadStopsAtItsSizeLimit) {
  FakeService service;
  service.setDownload(std::string(5000, 'x'));
  test::TempDir dir;
  OnlineRequest r;
  r.method = "GET";
  r.path = "/v1/online/backups/1";
  r.token = test::kKey;
  r.answerFile = dir / "b.part";
  // The 5000 bytes offered pass this limit, so the download is refused with the message that
  // unpacking too large a backup also gives.
  r.answerFileLimit = 4096;
  try {
    onlineCall(service.base(), r);
    ADD_FAILURE() << "no failure";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.msg, "The online backup is too large to bring back.");
  }
  // A download of exactly the limit is accepted. The size below also shows that the second try
  // starts the file afresh instead of adding to what the first one left.
  r.answerFileLimit = 5000;
  onlineCall(service.base(), r);
  EXPECT_EQ(std::filesystem::file_size(dir / "b.part"), 5000u);
}

TEST(OnlineCall, TheKeyIsNeverSentToAnAddressWithoutTls) {
  EXPECT_THROW(onlineCall("http://example.com", pairRequest()), std::runtime_error);
}

TEST(OnlineAddress, OnlyTlsOrTheLoopback) {
  // The scheme is read without regard to case. Looking at how an address begins is not enough: in
  // one refused case the loopback number is only the start of a longer host name, and in another
  // localhost is the user name before the @. The host has to be picked out and compared whole.
  struct Case {
    const char* base;
    bool ok;
  } cases[] = {
      {"https://online.example.com", true},
      {"HTTPS://online.example.com/x", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:9", true},
      {"http://[::1]:9", true},
      {"http://online.example.com", false},
      {"http://127.0.0.1.evil.com", false},
      {"http://localhost@evil.com", false},
      {"https://", false},
      {"ftp://online.example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptableOnlineBase(c.base), c.ok) << c.base;
}

TEST(OnlineAddress, TheEnvironmentOverridesTheBuild) {
  ::setenv("ZEMORA_ONLINE_URL", "http://127.0.0.1:4567/", 1);
  // The closing slash is dropped, since request paths bring their own.
  EXPECT_EQ(onlineBaseAddress(), "http://127.0.0.1:4567");
  ::setenv("ZEMORA_ONLINE_URL", "http://online.example.com", 1);
  // A refused address gives an empty one, which the program treats as having no service; it does
  // not fall back to the address it was built with.
  EXPECT_EQ(onlineBaseAddress(), "") << "plain http elsewhere is refused";
  ::unsetenv("ZEMORA_ONLINE_URL");
}

TEST(OnlineKey, ReadsOnlyAPrivateOneLineFile) {
  const std::string none =
      "This computer has no Zemora POS Online key yet. Ask your supplier for one.";
  // Only the first line counts, without the space around it. Mode 0400 is as good as 0600, but any
  // reading by group or others refuses the file even though its text is valid.
  struct Case {
    const char* label;
    const char* text;  // nullptr: no file
    mode_t mode;
    std::string token;
    bool refusedForOthers;
  } cases[] = {
      {"missing", nullptr, 0600, "", false},
      {"empty", "", 0600, "", false},
      {"blank", "  \n", 0600, "", false},
      {"one line", "abc123\n", 0600, "abc123", false},
      {"surrounding space", "  abc123  \nsecond line\n", 0400, "abc123", false},
      {"group may read", "abc123\n", 0640, "", true},
      {"anyone may read", "abc123\n", 0644, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    if (c.text) test::writeKey(dir.path(), c.text, c.mode);
    OnlineKey k = readOnlineKey(dir.path());
    EXPECT_EQ(k.token, c.token);
    // A reason is given only when there is no token: the stock sentence for a file that is absent
    // or blank. A token that was read comes with an empty reason.
    std::string want = c.token.empty() && !c.refusedForOthers ? none : "";
    if (c.refusedForOthers) {
      // Only part of the text is compared, and the token must be empty as well, so a caller cannot
      // use the key by overlooking the reason.
      EXPECT_NE(k.reason.find("other users"), std::string::npos) << k.reason;
    } else {
      EXPECT_EQ(k.reason, want);
    }
  }
}

}  // namespace
}  // namespace zemora
