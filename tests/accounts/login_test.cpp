// Signing in and out, and the throttle on wrong PINs.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include "accounts/session.h"
#include "store/clock.h"
#include "support/server.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
using test::Client;
using test::kTestPin;
using test::Resp;
using test::TestServer;

// The whole seconds a 429 answer asks to wait; -1 when it is not one.
int waitShown(const Resp& r) {
  std::smatch m;
  // The match results point into this string, so it needs a name and must live until m[1] has been
  // read.
  std::string e = r.error();
  if (r.status != 429 ||
      !std::regex_match(e, m,
                        std::regex(R"(Too many wrong tries\. Wait (\d+) seconds and try again\.)")))
    return -1;
  return std::stoi(m[1]);
}

// Real seconds since `start`, rounded up: the slow password checks take real
// time that the moved clock adds to.
int realSecondsSince(std::chrono::steady_clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start);
  // Adding 999 before the division rounds up: 1 ms gives 1, 1000 ms gives 1 and 1001 ms gives 2.
  // Rounding down would make the lower bounds in the tests too strict.
  return static_cast<int>((ms.count() + 999) / 1000);
}

// Each test gets its own server with one admin and one cashier. The client starts without a
// session and picks one up when a sign-in succeeds.
class Login : public ::testing::Test {
 protected:
  TestServer server;
  Client client{server.port()};
  User ama = test::addUser(server.db(), "amamensah", "admin", "Ama Mensah");
  User kofi = test::addUser(server.db(), "kofi", "sales", "Kofi Asante");
  Pool& db() { return server.db(); }

  Resp loginAs(const User& u, const std::string& pin) {
    return client.post("/api/login", {{"user_id", u.id}, {"password", pin}});
  }
  // Counts the rows where the user is both the one who acted and the one acted on, as in signing
  // in and out.
  int64_t audits(const std::string& action, int64_t userId) {
    return db().queryInt(
        "SELECT COUNT(*) FROM audit_log WHERE action = ? AND user_id = ? AND entity = 'user' "
        "AND entity_id = ?",
        {action, userId, userId});
  }
};

TEST_F(Login, ByIdOrByTypedUsername) {
  struct Case {
    const char* name;
    json body;
  } cases[] = {
      {"picked from the list", {{"user_id", ama.id}, {"password", kTestPin}}},
      {"typed with capitals and blanks", {{"username", "Ama Mensah"}, {"password", kTestPin}}},
      {"typed with blanks around", {{"username", "  AMAMENSAH\t"}, {"password", kTestPin}}},
      {"id wins over the name",
       {{"user_id", ama.id}, {"username", "kofi"}, {"password", kTestPin}}},
  };
  for (const auto& c : cases) {
    // A new client for each case has no cookie from the case before, so the /api/me answer proves
    // this very sign-in.
    Client fresh(server.port());
    Resp r = fresh.post("/api/login", c.body);
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.text;
    // Comparing the whole body also shows that nothing besides the user is sent back.
    EXPECT_EQ(r.body, json({{"user", ama}})) << c.name;
    EXPECT_EQ(fresh.get("/api/me").body["user"]["id"], ama.id) << c.name;
  }
  // One row for each of the four cases; the "kofi" in the last one must not draw the sign-in to
  // him.
  EXPECT_EQ(audits("auth.login", ama.id), 4);
  EXPECT_TRUE(
      db().queryMap("SELECT last_login_at FROM users WHERE id = ?", {ama.id})["last_login_at"]
          .is_string());
}

TEST_F(Login, SetsTheSessionCookieWithItsAttributes) {
  Resp r = loginAs(kofi, kTestPin);
  ASSERT_EQ(r.status, 200);
  std::string cookie = r.header("Set-Cookie");
  EXPECT_EQ(cookie, "zemora_session=" + client.session + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(client.session.size(), 43u);
  // The row is found by the hash of the token, since that is what the sessions table holds in
  // place of the cookie's own value.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM sessions WHERE token_hash = ? AND user_id = ?",
                          {tokenHash(client.session), kofi.id}),
            1);
}

// A wrong PIN must leave exactly one trace, the audit row: no cookie reaches the client and no
// session row is made. The answer carries no code, unlike the "auth" refusal of a missing session.
TEST_F(Login, WrongPinIsRefusedAndAudited) {
  Resp r = loginAs(kofi, "9999");
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.error(), "Wrong password or PIN.");
  EXPECT_FALSE(r.body.contains("code"));
  EXPECT_TRUE(client.session.empty());
  EXPECT_EQ(audits("auth.login_failed", kofi.id), 1);
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM sessions"), 0);
}

TEST_F(Login, UnknownOrSwitchedOffAccountsAreNotFoundAndNeverThrottled) {
  User gone = test::addUser(db(), "esi", "sales");
  db().exec("UPDATE users SET active = 0 WHERE id = ?", {gone.id});
  json bodies[] = {
      {{"username", "nobody"}, {"password", "9999"}},
      {{"user_id", 999}, {"password", "9999"}},
      {{"username", "   "}, {"password", kTestPin}},
      {{"user_id", gone.id}, {"password", kTestPin}},
      {{"username", "esi"}, {"password", kTestPin}},
  };
  // Two rounds of three send each body six times, one more than the five wrong tries that block a
  // real account. The switched-off user gets twelve, six by id and six by name, all with the right
  // PIN.
  for (int round = 0; round < 2; ++round) {
    for (const auto& body : bodies) {
      for (int i = 0; i < 3; ++i) {
        Resp r = client.post("/api/login", body);
        EXPECT_EQ(r.status, 401) << body;
        EXPECT_EQ(r.error(), "That user was not found.") << body;
      }
    }
  }
  db().exec("UPDATE users SET active = 1 WHERE id = ?", {gone.id});
  EXPECT_EQ(loginAs(gone, kTestPin).status, 200);  // never throttled
  // Refusals for accounts that were not found leave no audit row; only the successful sign-in is
  // set aside by the query.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'auth.%' "
                          "AND action != 'auth.login'"),
            0);
}

TEST_F(Login, SixthTryWithinAMinuteWaitsEvenWithTheRightPin) {
  auto start = std::chrono::steady_clock::now();
  // ASSERT stops the test at once if one of these is not a plain refusal, since the checks below
  // rely on exactly five counted tries.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(loginAs(kofi, "0000").status, 401) << i;
  Resp r = loginAs(kofi, kTestPin);
  EXPECT_EQ(r.status, 429);
  // 60 seconds from the first wrong try, less the real time the tries took.
  int shown = waitShown(r);
  EXPECT_LE(shown, 60) << r.error();
  // The wait shrinks with real time, so a fixed 60 would fail on a slow machine. If the tries took
  // 3 seconds, 57 to 60 is accepted.
  EXPECT_GE(shown, 60 - realSecondsSince(start)) << r.error();
  EXPECT_TRUE(client.session.empty());
  EXPECT_EQ(audits("auth.login_failed", kofi.id), 5);  // the blocked try is not a failure

  EXPECT_EQ(loginAs(ama, kTestPin).status, 200);  // others are not held up

  // 61 seconds puts all five wrong tries outside the one-minute window.
  shiftClock(61s);
  ASSERT_EQ(loginAs(kofi, kTestPin).status, 200);
  // The right PIN cleared the count: four more wrong tries do not block.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(loginAs(kofi, "0000").status, 401) << i;
  // If the right PIN's own try still counted, it would make five with the four wrong ones, and
  // this sign-in would be held back.
  EXPECT_EQ(loginAs(kofi, kTestPin).status, 200);
}

TEST_F(Login, WrongPinsSentAtOnceAreCheckedAtMostFiveTimes) {
  constexpr int kTries = 24;
  // Sized before the threads start, so each one writes its own element and no lock is needed;
  // growing the vector from the threads would be a data race.
  std::vector<Resp> answers(kTries);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kTries; ++i) {
    // i is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] {
      Client c(server.port());
      // Each thread announces itself and spins until all 24 are there, so that the requests
      // overlap as closely as possible.
      ready.fetch_add(1);
      while (ready.load() < kTries) std::this_thread::yield();
      answers[i] = c.post("/api/login", {{"user_id", kofi.id}, {"password", "0000"}});
    });
  }
  for (auto& t : threads) t.join();
  int checked = 0, held = 0;
  for (const Resp& r : answers) {
    if (r.status == 401) {
      EXPECT_EQ(r.error(), "Wrong password or PIN.");
      ++checked;
    } else {
      // waitShown gives -1 for anything but a well-formed 429, so this checks the status and the
      // wording as well as the wait.
      EXPECT_GT(waitShown(r), 0) << r.status << " " << r.text;
      ++held;
    }
  }
  // An exact count, not just an upper bound: of 24 tries 5 are checked and 19 held, however the
  // threads interleave. A throttle that counted only after the slow password check could let more
  // through.
  EXPECT_EQ(checked, 5);
  EXPECT_EQ(held, kTries - 5);
  EXPECT_EQ(audits("auth.login_failed", kofi.id), 5);
  EXPECT_EQ(loginAs(kofi, kTestPin).status, 429);  // the right PIN waits as well
  shiftClock(61s);
  EXPECT_EQ(loginAs(kofi, kTestPin).status, 200);
}

TEST_F(Login, TheWaitCountsFromTheOldestWrongTry) {
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(loginAs(kofi, "0000").status, 401);
  shiftClock(30s);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(loginAs(kofi, "0000").status, 401);
  shiftClock(20s);
  // The wrong tries went by id and this one by typed name, so it also shows that both ways of
  // signing in share one count.
  Resp r = client.post("/api/login", {{"username", "Kofi"}, {"password", kTestPin}});
  EXPECT_EQ(r.status, 429);
  // The oldest try is 50 seconds old by the clock: 10 seconds to go, less
  // the real time the tries took.
  int shown = waitShown(r);
  EXPECT_LE(shown, 10) << r.error();
  EXPECT_GE(shown, 10 - realSecondsSince(start)) << r.error();
  // Now the first try is at least 60 seconds old and drops out. The other four are still inside
  // the window, but four do not block.
  shiftClock(10s);
  EXPECT_EQ(loginAs(kofi, kTestPin).status, 200);
}

TEST_F(Login, TypedUsernamesMatchInAnyLetterCase) {
  const std::string upper = "ÉFUA", lower = "éfua";
  // Made by an older version that lowered ASCII letters only.
  User old = test::addUser(db(), "ÊDEM", "sales");
  Client admin(server.port());
  // The session is opened directly in the database, so no sign-in by ama takes part in this test.
  admin.session = test::openSession(db(), ama.id);
  Resp made = admin.post(
      "/api/users",
      {{"username", upper}, {"full_name", "Efua"}, {"role", "sales"}, {"password", kTestPin}});
  ASSERT_EQ(made.status, 200) << made.text;
  int64_t efua = made.body["id"];
  // The name is stored lower-cased, accented letter included, which ASCII lowering alone would
  // have left as "É".
  EXPECT_EQ(db().queryText("SELECT username FROM users WHERE id = ?", {efua}), lower);

  struct Case {
    std::string typed;
    int64_t id;
  } cases[] = {
      {lower, efua},    {upper, efua},    {"Éfua", efua},
      {"ÊDEM", old.id}, {"êdem", old.id}, {"ÊdEm", old.id},
  };
  for (const auto& c : cases) {
    Client fresh(server.port());
    Resp r = fresh.post("/api/login", {{"username", c.typed}, {"password", kTestPin}});
    ASSERT_EQ(r.status, 200) << c.typed << ": " << r.text;
    EXPECT_EQ(r.body["user"]["id"], c.id) << c.typed;
  }

  // "êdem" must clash with the stored "ÊDEM", so the check for taken names has to ignore letter
  // case on the stored side too.
  for (const std::string& taken : {lower, upper, std::string("êdem")}) {
    Resp r = admin.post(
        "/api/users",
        {{"username", taken}, {"full_name", "Another"}, {"role", "sales"}, {"password", kTestPin}});
    EXPECT_EQ(r.status, 409) << taken;
    EXPECT_EQ(r.error(), "That username is already taken.") << taken;
  }
  // ama, kofi, "ÊDEM" and "éfua": the three refused requests added no one.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM users"), 4);
}

TEST_F(Login, BadBodiesAreInvalidRequests) {
  for (const char* body : {"", "not json", R"({"user_id":"1","password":"1234"})",
                           R"({"username":5,"password":"1234"})", "[]"}) {
    // The X-Zemora header is sent so that the request gets past the header check, which would
    // answer 403, and fails on its body.
    Resp r = client.raw("POST", "/api/login", body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << body;
    // rfind from position 0 tests for a prefix, leaving the detail after it free to differ from
    // body to body.
    EXPECT_EQ(r.error().rfind("Invalid request: ", 0), 0u) << body << ": " << r.error();
  }
}

TEST_F(Login, LogoutEndsTheSessionAndClearsTheCookie) {
  ASSERT_EQ(loginAs(kofi, kTestPin).status, 200);
  // Copied first because logging out empties client.session, and the token is needed below to look
  // up its row and to try it again.
  std::string token = client.session;
  Resp r = client.post("/api/logout");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, json({{"ok", true}}));
  std::string cookie = r.header("Set-Cookie");
  EXPECT_EQ(cookie.rfind("zemora_session=;", 0), 0u) << cookie;
  // Looked for one by one, so their order in the header does not matter.
  for (const char* attr : {"Path=/", "Max-Age=0", "HttpOnly", "SameSite=Strict"})
    EXPECT_NE(cookie.find(attr), std::string::npos) << attr;
  EXPECT_TRUE(client.session.empty());
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM sessions WHERE token_hash = ?", {tokenHash(token)}),
            0);
  EXPECT_EQ(audits("auth.logout", kofi.id), 1);

  client.session = token;  // the old cookie no longer works
  // Putting the token back by hand shows that the session ended on the server, not just in the
  // client's cookie.
  EXPECT_EQ(client.get("/api/me").status, 401);
}

TEST_F(Login, LogoutWithoutASessionStillClearsTheCookie) {
  // No cookie at all, and one that matches no session: both get the same answer as a real log-out.
  for (const char* token : {"", "stale-token"}) {
    client.session = token;
    Resp r = client.post("/api/logout");
    EXPECT_EQ(r.status, 200) << token;
    EXPECT_EQ(r.header("Set-Cookie").rfind("zemora_session=;", 0), 0u) << token;
  }
  // With no session there is no user to record, so neither request may leave an audit row.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'auth.logout'"), 0);
}

}  // namespace
}  // namespace zemora
