// Every route of the real table takes a body up to its own limit and is
// refused one byte past it, before the body is read. New routes join by
// being in the table.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "app/routes.h"
#include "printing/logo_api.h"
#include "support/raw_socket.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::RawSocket;
using test::TestServer;

std::string key(const Route& r) {
  return r.method + " " + r.path;
}

TEST(BodyLimits, EachRouteTakesWhatItNeedsAndNoMore) {
  const std::map<std::string, size_t> expected = {
      {"POST /api/login", kSmallBody},
      {"POST /api/logout", kSmallBody},
      {"POST /api/setup", kJsonBodyLimit},
      {"POST /api/me/password", kSmallBody},
      {"GET /api/status", kSmallBody},
      {"POST /api/products/import", 32u << 20},
      {"POST /api/logo", kLogoFileLimit + 1},
      {"POST /api/sales", kLargeJsonBody},
      {"POST /api/held", kLargeJsonBody},
  };
  size_t found = 0;
  App app;  // what the handlers would run with; none runs here
  for (const Route& r : apiRoutes(app)) {
    auto it = expected.find(key(r));
    if (it != expected.end()) {
      EXPECT_EQ(r.maxBody, it->second) << key(r);
      ++found;
    }
    // Nobody needs to sign in to send these: they stay small.
    if (r.access == kPublic) {
      EXPECT_LE(r.maxBody, kJsonBodyLimit) << key(r);
    }
    if (r.method == "GET" || r.method == "DELETE") {
      EXPECT_EQ(r.maxBody, kSmallBody) << key(r);
    }
    EXPECT_LE(r.maxValues, kImportValues) << key(r);
  }
  EXPECT_EQ(found, expected.size());
}

TEST(BodyLimits, EveryRouteRefusesOneBytePastItsLimitBeforeReadingIt) {
  TestServer server;
  const std::regex wildcard(R"(\{[^/]+\})");
  struct Target {
    std::string method, path;
    size_t limit;
  };
  std::vector<Target> targets = {
      {"GET", "/api/ping", kSmallBody},
      {"POST", "/api/no/such/address", kSmallBody},
      {"POST", "/", kSmallBody},
  };
  for (const Route& r : apiRoutes(server.app()))
    targets.push_back({r.method, std::regex_replace(r.path, wildcard, "1"), r.maxBody});

  for (const Target& t : targets) {
    // The head alone: a body the server would take is asked for with
    // "100 Continue", one it would not is refused at once.
    for (size_t length : {t.limit, t.limit + 1}) {
      RawSocket s(server.port(), std::chrono::seconds(60));
      ASSERT_TRUE(s.send(t.method + " " + t.path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zemora: 1\r\nContent-Length: " +
                         std::to_string(length) + "\r\nExpect: 100-continue\r\n\r\n"));
      test::RawAnswer a = s.read();
      std::string what = t.method + " " + t.path + " with " + std::to_string(length) + " bytes";
      if (length == t.limit) {
        EXPECT_EQ(a.status, 100) << what;
      } else {
        EXPECT_EQ(a.status, 413) << what;
        EXPECT_EQ(a.json()["error"], "The request is too large.") << what;
      }
    }
  }
}

}  // namespace
}  // namespace zemora
