// The common wrapper every API route passes, the built-in answers and the
// headers on every answer.
#include <gtest/gtest.h>

#include "api/helpers.h"
#include "store/open.h"
#include "support/server.h"
#include "util/error.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

// Runs a server with probe routes that each bring about one situation: an access level, a path
// parameter, an empty reply, a thrown error or a broken database rule. Requests pass the common
// checks on host, anti-forgery header, open database and session before a handler runs, and the
// tests stop them at each of these. What a handler returns or throws is then compared with the
// status and JSON that reach the client. The handlers catch nothing themselves, so the mapping
// from errors to answers is entirely the server's work.
std::vector<Route> probeRoutes() {
  // The user is null on a public route without a session. Both branches are wrapped in json
  // because the conditional operator needs one common type.
  auto echoUser = [](Context&, Request&, const User* u) -> Reply {
    return json{{"user", u ? json(u->username) : json(nullptr)}};
  };
  return {
      {"GET", "/api/probe/public", kPublic, echoUser},
      {"POST", "/api/probe/public", kPublic, echoUser},
      {"GET", "/api/probe/signed", kSignedIn, echoUser},
      {"GET", "/api/probe/admin", kAdmin, echoUser},
      {"GET", "/api/probe/nothing", kPublic,
       [](Context&, Request&, const User*) { return Reply{}; }},
      {"GET", "/api/probe/item/{id}", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         return json{{"id", pathID(r, "id")}};
       }},
      {"GET", "/api/probe/item/current", kPublic,
       [](Context&, Request&, const User*) -> Reply {
         // Listed after item/{id}, which matches this path as well. If the first match won,
         // "current" would go to pathID and be refused as an invalid id.
         return json{{"current", true}};
       }},
      {"POST", "/api/probe/json", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         return json{{"got", readJSON(r)}};
       }},
      {"GET", "/api/probe/fault", kPublic,
       [](Context&, Request&, const User*) -> Reply {
         // Not an ApiError, so the client must get the general message with 500 and not this text.
         throw std::logic_error("broken invariant");
       }},
      {"GET", "/api/probe/norows", kPublic,
       [](Context& app, Request&, const User*) -> Reply {
         // No row has this id, and the handler does not look at the result: the 404 has to come
         // from the failed query.
         return app.db->queryMap("SELECT * FROM users WHERE id = -1");
       }},
      {"GET", "/api/probe/conflict", kPublic,
       [](Context&, Request&, const User*) -> Reply { throw ApiError(409, "Busy here.", "busy"); }},
      {"GET", "/api/probe/unique/{what}", kPublic,
       [](Context& app, Request& r, const User*) -> Reply {
         // Each branch makes the database refuse a statement, so that the tests see how its own
         // errors are worded for the user.
         std::string what = r.param("what");
         std::string now = "2026-01-01 00:00:00";
         if (what == "barcode") {
           // The first insert succeeds and the second repeats its barcode.
           for (int i = 0; i < 2; ++i)
             app.db->exec(
                 "INSERT INTO products(name, barcode, created_at, updated_at) "
                 "VALUES('x','123',?,?)",
                 {now, now});
         } else if (what == "username") {
           // The names differ only in case, so the clash also shows that usernames are compared
           // without regard to case. The categories below do the same.
           for (const char* n : {"Ama", "ama"})
             app.db->exec(
                 "INSERT INTO users(username, full_name, role, pass_hash, created_at) "
                 "VALUES(?,'A','sales','x',?)",
                 {n, now});
         } else if (what == "category") {
           for (const char* n : {"Drinks", "DRINKS"})
             app.db->exec("INSERT INTO categories(name) VALUES(?)", {n});
         } else {
           app.db->exec("DELETE FROM audit_log");
           // Gives the last DELETE a row to remove even when the log was empty.
           app.db->exec("INSERT INTO audit_log(at, action) VALUES(?, 'x')", {now});
           app.db->exec("DELETE FROM audit_log");
         }
         // Reached only if the database refused nothing; the client then gets 200 and the test's
         // expected status does not match.
         return {};
       }},
  };
}

// A new server for each test, so one that closes the database does not disturb the next.
class Wrapper : public ::testing::Test {
 protected:
  TestServer server{probeRoutes()};
  Client client{server.port()};
};

TEST_F(Wrapper, HostHeaderMustNameTheLoopback) {
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:47820", true},
      {"localhost:47820", true},
      {"[::1]:47820", true},
      {"localhost", true},
      {"::1", true},
      {"192.168.1.5:47820", false},
      {"example.com", false},
      {"localhost.evil.com", false},
      {"127.0.0.1.evil:80", false},
  };
  for (const auto& c : cases) {
    // Tests the function alone and then over HTTP, on an API route and on the page. The name must
    // match as a whole: "localhost.evil.com" begins like an allowed host and is refused. In a bare
    // "::1" the last colon does not start a port.
    EXPECT_EQ(allowedHost(c.host), c.allowed) << c.host;
    Resp api = client.get("/api/probe/public", {{"Host", c.host}});
    Resp page = client.get("/", {{"Host", c.host}});
    if (c.allowed) {
      EXPECT_EQ(api.status, 200) << c.host;
      EXPECT_EQ(page.status, 200) << c.host;
    } else {
      EXPECT_EQ(api.status, 403) << c.host;
      EXPECT_EQ(api.text, "forbidden host");
      EXPECT_EQ(page.status, 403) << c.host;
      EXPECT_EQ(page.text, "forbidden host");
    }
  }
}

TEST_F(Wrapper, WritesNeedTheAntiForgeryHeader) {
  Resp missing = client.raw("POST", "/api/probe/public", "{}", {});
  EXPECT_EQ(missing.status, 403);
  EXPECT_EQ(missing.error(), "missing request header");
  // The header's presence is not enough; its value counts too.
  Resp wrong = client.raw("POST", "/api/probe/public", "{}", {{"X-Zemora", "yes"}});
  EXPECT_EQ(wrong.status, 403);
  // Before any database work: even with the database closed the answer is 403.
  server.app().Close();
  EXPECT_EQ(client.raw("POST", "/api/probe/public", "{}", {}).status, 403);
  // With the right header the request gets past that check and meets the closed database, hence
  // 503. The 403 just above, in the same state, shows which check comes first.
  EXPECT_EQ(client.post("/api/probe/public").status, 503);
}

TEST_F(Wrapper, GetNeedsNoHeader) {
  EXPECT_EQ(client.get("/api/probe/public").status, 200);
}

TEST_F(Wrapper, AccessLevels) {
  User admin, cashier;
  Client asAdmin = test::signedIn(server, "ama", "admin", &admin);
  Client asCashier = test::signedIn(server, "kofi", "sales", &cashier);
  struct Case {
    // A pointer, so that several rows share one signed-in client.
    Client* c;
    const char* path;
    int status;
    const char* error;
  } cases[] = {
      {&client, "/api/probe/public", 200, ""},
      {&client, "/api/probe/signed", 401, "Please log in again."},
      {&client, "/api/probe/admin", 401, "Please log in again."},
      {&asCashier, "/api/probe/signed", 200, ""},
      {&asCashier, "/api/probe/admin", 403, "Only an admin can do this."},
      {&asAdmin, "/api/probe/admin", 200, ""},
  };
  for (const auto& c : cases) {
    Resp r = c.c->get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.error(), c.error) << c.path;
    // 401 means that there is no session and carries a code; a cashier on an admin route has one
    // and gets 403 instead.
    if (c.status == 401) EXPECT_EQ(r.body["code"], "auth");
  }
  // A public route receives the user when there is a session, none without.
  EXPECT_EQ(asCashier.get("/api/probe/public").body["user"], "kofi");
  EXPECT_TRUE(client.get("/api/probe/public").body["user"].is_null());
}

TEST_F(Wrapper, UnknownAddressesAndMethods) {
  // No one is signed in, yet the answer is 404 and not 401: the catch-all asks for no session.
  Resp r = client.del("/api/users/5");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.error(), "unknown address /api/users/5");
  // A known path asked with another method falls to the catch-all.
  EXPECT_EQ(client.put("/api/probe/signed").error(), "unknown address /api/probe/signed");
  EXPECT_EQ(client.get("/api/nope").error(), "unknown address /api/nope");
}

TEST_F(Wrapper, MostSpecificPatternWins) {
  EXPECT_EQ(client.get("/api/probe/item/current").body, json({{"current", true}}));
  EXPECT_EQ(client.get("/api/probe/item/7").body, json({{"id", 7}}));
}

TEST_F(Wrapper, PathIdsMustBePositiveWholeNumbers) {
  // "0" and "-3" are numbers but not positive, and the 20 digits do not fit in 64 bits. "1.5" and
  // "+4" fail because the text must be digits throughout, where a lenient parser would stop at the
  // dot or accept the sign.
  for (const char* bad : {"abc", "0", "-3", "1.5", "99999999999999999999", "+4"}) {
    Resp r = client.get(std::string("/api/probe/item/") + bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(r.error(), "invalid id") << bad;
  }
}

TEST_F(Wrapper, AnswersAndErrorMapping) {
  // A reply left empty is sent as {"ok": true}.
  EXPECT_EQ(client.get("/api/probe/nothing").body, json({{"ok", true}}));
  Resp none = client.get("/api/probe/norows");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.error(), "Not found");
  Resp conflict = client.get("/api/probe/conflict");
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.body, json({{"error", "Busy here."}, {"code", "busy"}}));

  // The first three rows break uniqueness and get a sentence of their own with 409. The last
  // passes on the database's message behind a fixed opening, with 500.
  struct Case {
    const char* what;
    int status;
    const char* error;
  } cases[] = {
      {"barcode", 409, "Another product already uses this barcode."},
      {"username", 409, "That username is already taken."},
      {"category", 409, "That category already exists."},
      {"trigger", 500, "Could not complete that: audit log is append-only"},
  };
  for (const auto& c : cases) {
    Resp r = client.get(std::string("/api/probe/unique/") + c.what);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST_F(Wrapper, FaultsAnswer500AndTheServerGoesOn) {
  Resp r = client.get("/api/probe/fault");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), "Something went wrong inside the app. Please try again.");
  EXPECT_EQ(client.get("/api/probe/public").status, 200);
}

TEST_F(Wrapper, BadBodies) {
  // An empty body is an error like the others, not an empty object.
  for (const char* body : {"", "not json", "{\"a\":"}) {
    Resp r = client.raw("POST", "/api/probe/json", body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.error().rfind("Invalid request: ", 0), 0u) << r.error();
  }
  EXPECT_EQ(client.post("/api/probe/json", {{"a", 1}}).body["got"]["a"], 1);
}

TEST_F(Wrapper, BodiesOverTheLimitAreRefused) {
  // One byte more than 32 MiB. Any error status will do here.
  std::string big(33554432 + 1, ' ');
  Resp r = client.raw("POST", "/api/probe/json", big, {{"X-Zemora", "1"}});
  EXPECT_NE(r.status, 200);
  EXPECT_GE(r.status, 400);
  EXPECT_EQ(client.get("/api/probe/public").status, 200);
}

TEST_F(Wrapper, ClosedDatabaseAnswers503) {
  server.app().Close();
  Resp r = client.get("/api/probe/public");
  // The probe does not touch the database, so the 503 comes from the wrapper and not from a failed
  // query.
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.error(), "The database is restarting. Try again in a moment.");
}

TEST_F(Wrapper, PingNeedsNoChecks) {
  // This host gets 403 on other paths.
  Resp r = client.get("/api/ping", {{"Host", "evil.example"}});
  EXPECT_EQ(r.status, 200);
  // Compared in full, so a new version number or field has to be entered here too.
  EXPECT_EQ(r.body, json({{"app", "ZemoraPOS"}, {"version", "1.4.0"}}));
}

TEST_F(Wrapper, EveryAnswerCarriesTheSecurityHeaders) {
  // Chosen to leave the server by different ways: the ping, a refusal for lack of a session, the
  // page, a file, an unknown address and a forbidden host.
  std::vector<Resp> answers = {
      client.get("/api/ping"), client.get("/api/probe/admin"),
      client.get("/"),         client.get("/styles.css"),
      client.get("/api/nope"), client.get("/", {{"Host", "evil.example"}})};
  for (const Resp& r : answers) {
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(r.header("X-Frame-Options"), "SAMEORIGIN");
    EXPECT_EQ(r.header("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(r.header("Content-Security-Policy"),
              "default-src 'self'; img-src 'self' data: blob:; object-src 'none'; "
              "frame-ancestors 'self'");
  }
  Resp api = client.get("/api/probe/public");
  EXPECT_EQ(api.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(api.header("Cache-Control"), "no-store");
  EXPECT_EQ(api.text.back(), '\n');
}

}  // namespace
}  // namespace zemora
