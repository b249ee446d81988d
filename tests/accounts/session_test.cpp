// Sessions: the token, the cookie, and the sliding idle limit, on the clock
// that tests move.
#include <gtest/gtest.h>

#include <functional>

#include "accounts/session.h"
#include "store/clock.h"
#include "support/server.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
using test::Client;
using test::Resp;
using test::TestServer;

// Member order matters: client is built from server and also fills in cashier, so both have to be
// declared before it.
class Sessions : public ::testing::Test {
 protected:
  TestServer server;
  User cashier;
  Client client = test::signedIn(server, "kofi", "sales", &cashier);
  Pool& db() { return server.db(); }

  // Worked out from the client's current token at each call, so the helpers below follow along
  // when a test gives the client another session.
  std::string hash() { return tokenHash(client.session); }
  // A missing row reads as "(gone)", which keeps it apart from a row whose time is the empty text.
  std::string lastSeen() {
    return db()
        .queryText("SELECT last_seen_at FROM sessions WHERE token_hash = ?", {hash()})
        .value_or("(gone)");
  }
  // Writes the row directly, without a request, so the session looks idle while the clock stays
  // where it is.
  void setLastSeen(const std::string& at) {
    db().exec("UPDATE sessions SET last_seen_at = ? WHERE token_hash = ?", {at, hash()});
  }
};

TEST(SessionToken, IsUrlSafeAndOnlyItsHashIsKept) {
  // Two tokens, to show that each call makes a new one. Their 43 characters come from the URL-safe
  // alphabet, which has no "+", "/" or "=" to escape.
  Token a = newToken(), b = newToken();
  EXPECT_EQ(a.token.size(), 43u);
  EXPECT_EQ(
      a.token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  EXPECT_NE(a.token, b.token);
  EXPECT_EQ(a.hash, tokenHash(a.token));
  // SHA-256 gives 32 bytes, written as 64 lower-case hex digits.
  EXPECT_EQ(a.hash.size(), 64u);
  EXPECT_EQ(a.hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The SHA-256 of the token's text.
  EXPECT_EQ(tokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Sessions, TheDatabaseNeverHoldsTheToken) {
  // Looks the raw token up in the hash column: finding it there would mean it had been stored
  // unhashed.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {client.session}),
            0);
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {hash()}), 1);
}

TEST_F(Sessions, IdleLimitIsSixteenHours) {
  // Two limits are tried: after a minute a use writes the time again, and after sixteen hours the
  // session is refused. The idle times keep some distance below each limit, so a slow run does not
  // cross it.
  struct Case {
    const char* name;
    std::chrono::seconds idle;
    bool works;
    bool refreshed;
  } cases[] = {
      {"just used", 0s, true, false},       {"30 seconds", 30s, true, false},
      {"61 seconds", 61s, true, true},      {"15 h 59 min", 15h + 59min, true, true},
      {"16 h 1 s", 16h + 1s, false, false}, {"two days", 48h, false, false},
  };
  for (const auto& c : cases) {
    // A new session for each case, because a refused one loses its row and a used one may be
    // answered from memory.
    client.session = test::openSession(db(), cashier.id);
    // The times are compared as text below, which relies on their text order being their time
    // order.
    std::string before = localTimeStr(clockNow() - c.idle);
    setLastSeen(before);
    Resp r = client.get("/api/me");
    if (c.works) {
      EXPECT_EQ(r.status, 200) << c.name;
      if (c.refreshed)
        EXPECT_GT(lastSeen(), before) << c.name;
      else
        EXPECT_EQ(lastSeen(), before) << c.name;
    } else {
      EXPECT_EQ(r.status, 401) << c.name;
      EXPECT_EQ(r.body["code"], "auth") << c.name;
      EXPECT_EQ(lastSeen(), "(gone)") << c.name;  // the dead row is removed
    }
  }
}

TEST_F(Sessions, UnreadableLastSeenEndsTheSession) {
  // An empty text, a word, a month and hour out of range, and a "T" where the blank belongs. Each
  // ends the session and removes its row, rather than counting as just used.
  for (const char* bad : {"", "yesterday", "2026-13-40 25:00:00", "2026-01-01T10:00:00"}) {
    client.session = test::openSession(db(), cashier.id);
    setLastSeen(bad);
    EXPECT_EQ(client.get("/api/me").status, 401) << bad;
    EXPECT_EQ(lastSeen(), "(gone)") << bad;
  }
}

TEST_F(Sessions, UseKeepsItAliveAndWritesAtMostOnceAMinute) {
  // Used every 10 hours for two days: never more than 16 hours idle.
  for (int i = 0; i < 5; ++i) {
    // Five steps make 50 hours in all, yet each gap stays under 16. A limit counted from sign-in
    // would already fail at the second step, after 20 hours.
    shiftClock(10h);
    ASSERT_EQ(client.get("/api/me").status, 200) << i;
  }
  // Moves past the minute since the loop's last request, so that the next one has to write.
  shiftClock(61s);
  std::string before = nowStr();
  ASSERT_EQ(client.get("/api/me").status, 200);
  std::string written = lastSeen();
  // Not strictly greater, because the request can fall in the same second as the time taken before
  // it.
  EXPECT_GE(written, before);  // refreshed to now
  shiftClock(30s);
  ASSERT_EQ(client.get("/api/me").status, 200);
  EXPECT_EQ(lastSeen(), written);  // 30 seconds later: read only
}

TEST_F(Sessions, SwitchedOffUserHasNoSessionAtOnce) {
  ASSERT_EQ(client.get("/api/me").status, 200);
  // Changes only the user and leaves the session row, so the same cookie works again once the user
  // is active. Switching off through the API deletes the rows instead.
  db().exec("UPDATE users SET active = 0 WHERE id = ?", {cashier.id});
  EXPECT_EQ(client.get("/api/me").status, 401);
  db().exec("UPDATE users SET active = 1 WHERE id = ?", {cashier.id});
  EXPECT_EQ(client.get("/api/me").status, 200);  // the row itself was not the problem
}

// Requests remember a session between them; every change that ends it or
// changes its user reaches the very next request.
TEST_F(Sessions, ARememberedSessionFollowsEveryChangeAtOnce) {
  Client admin = test::signedIn(server, "ama", "admin");
  std::string path = "/api/users/" + std::to_string(cashier.id);
  // Returns nothing because ASSERT_EQ leaves with a bare return. A failure therefore ends only
  // this lambda, not the test around it.
  auto edit = [&](const std::string& name, const std::string& role, bool active = true) {
    Resp r = admin.put(path, {{"full_name", name}, {"role", role}, {"active", active}});
    ASSERT_EQ(r.status, 200) << r.text;
  };
  // Each change is made once the session is remembered, and check then looks at the following
  // request. The cases share one user, so a check that finds him switched off also switches him on
  // again.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void()> check;
  } cases[] = {
      {"signed out",
       [&] {
         std::string token = client.session;
         ASSERT_EQ(client.post("/api/logout").status, 200);
         // Puts the signed-out token back, so that the next request really presents it and is not
         // refused merely for having no cookie.
         client.session = token;
       },
       [&] { EXPECT_EQ(client.get("/api/me").status, 401); }},
      {"switched off by an admin", [&] { edit("Kofi", "sales", false); },
       [&] {
         EXPECT_EQ(client.get("/api/me").status, 401);
         edit("Kofi", "sales");
       }},
      {"switched off in the database",
       [&] { db().exec("UPDATE users SET active = 0 WHERE id = ?", {cashier.id}); },
       [&] {
         EXPECT_EQ(client.get("/api/me").status, 401);
         db().exec("UPDATE users SET active = 1 WHERE id = ?", {cashier.id});
       }},
      {"made an admin", [&] { edit("Kofi", "admin"); },
       [&] { EXPECT_EQ(client.get("/api/users").status, 200); }},
      {"made a cashier again", [&] { edit("Kofi", "sales"); },
       [&] { EXPECT_EQ(client.get("/api/users").status, 403); }},
      {"renamed", [&] { edit("Kofi Mensah", "sales"); },
       [&] { EXPECT_EQ(client.get("/api/me").body["user"]["full_name"], "Kofi Mensah"); }},
      {"given a new PIN by an admin",
       [&] {
         // No "active" member is sent, which leaves the account on, so the 401 that follows comes
         // from the new PIN and not from a switch-off.
         ASSERT_EQ(admin.put(path, {{"full_name", "Kofi"}, {"role", "sales"}, {"password", "9876"}})
                       .status,
                   200);
       },
       [&] { EXPECT_EQ(client.get("/api/me").status, 401); }},
      {"its row deleted in the database",
       [&] { db().exec("DELETE FROM sessions WHERE token_hash = ?", {hash()}); },
       [&] { EXPECT_EQ(client.get("/api/me").status, 401); }},
  };
  // The order counts: "made a cashier again" undoes the admin role given by the case before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases end the session for good, so each starts with one of its own.
    client.session = test::openSession(db(), cashier.id);
    // Twice: the first request reads the session, the second is answered
    // from memory.
    ASSERT_EQ(client.get("/api/me").status, 200);
    ASSERT_EQ(client.get("/api/me").status, 200);
    c.change();
    c.check();
  }
}

// A session used within the last minute is answered from memory; past the
// minute it is read again and refreshed, past sixteen hours it is gone.
TEST_F(Sessions, ARememberedSessionStillRefreshesAndExpires) {
  auto twice = [&] {
    ASSERT_EQ(client.get("/api/me").status, 200);
    ASSERT_EQ(client.get("/api/me").status, 200);  // from memory
  };
  twice();
  std::string first = lastSeen();
  // One second past the minute: memory may no longer answer, so the first of the two requests
  // reads the row and writes a later time.
  shiftClock(61s);
  twice();
  EXPECT_GT(lastSeen(), first);
  // Counted from the refresh just made. A session held in memory must not outlive the idle limit
  // of its row.
  shiftClock(16h + 1s);
  EXPECT_EQ(client.get("/api/me").status, 401);
  EXPECT_EQ(lastSeen(), "(gone)");
}

TEST_F(Sessions, UnknownOrEmptyCookieIsNoUser) {
  // The status page is open to everyone, so a cookie that matches no session is treated like no
  // cookie: still 200, just without "user". On /api/me a dead session gets 401.
  for (const char* token : {"made-up-token", ""}) {
    client.session = token;
    Resp r = client.get("/api/status");
    EXPECT_EQ(r.status, 200) << token;
    EXPECT_FALSE(r.body.contains("user")) << token;
  }
}

}  // namespace
}  // namespace zemora
