// The staff list kept by admins, and what a signed-in user may do for itself.
#include <gtest/gtest.h>

#include "accounts/password.h"
#include "store/clock.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::kTestPin;
using test::Resp;
using test::TestServer;

// ama has to be declared before admin, because signedIn fills it in while admin is being built.
class Staff : public ::testing::Test {
 protected:
  TestServer server;
  User ama;
  Client admin = test::signedIn(server, "ama", "admin", &ama);
  Pool& db() { return server.db(); }

  // Reads the row past the API, so active comes back as the number 1 or 0, not as the true or
  // false that requests send.
  json userRow(int64_t id) {
    return db().queryMap("SELECT username, full_name, role, active FROM users WHERE id = ?", {id});
  }
  int64_t sessionsOf(int64_t id) {
    return db().queryInt("SELECT COUNT(*) FROM sessions WHERE user_id = ?", {id});
  }
  // Signs in for real with a new client, so no cookie held by a test is touched. Success adds a
  // session row, so tests that count sessions do so before calling this. False means any status
  // but 200, a throttled one included.
  bool pinWorks(const std::string& username, const std::string& pin) {
    Client c(server.port());
    return c.post("/api/login", {{"username", username}, {"password", pin}}).status == 200;
  }
  // The smallest body an update accepts. Leaving out "password" keeps the old PIN, but leaving out
  // "active" switches the account on.
  json edit(const std::string& fullName, const std::string& role) {
    return {{"full_name", fullName}, {"role", role}};
  }
};

TEST_F(Staff, ListShowsEveryAccountActiveFirst) {
  test::addUser(db(), "yaw", "sales", "yaw Boateng");
  // An admin, yet expected last: being switched off outweighs the role. Among active accounts
  // admins come first, then the full name decides.
  User esi = test::addUser(db(), "esi", "admin", "Esi Gone");
  test::addUser(db(), "abena", "sales", "Abena Owusu");
  db().exec("UPDATE users SET active = 0 WHERE id = ?", {esi.id});

  Resp r = admin.get("/api/users");
  ASSERT_EQ(r.status, 200);
  std::vector<std::string> order;
  for (const auto& u : r.body) order.push_back(u["username"]);
  EXPECT_EQ(order, (std::vector<std::string>{"ama", "abena", "yaw", "esi"}));
  const json& first = r.body[0];
  for (const char* key :
       {"id", "username", "full_name", "role", "active", "created_at", "last_login_at"})
    EXPECT_TRUE(first.contains(key)) << key;
  // Even admins never receive the hash.
  EXPECT_FALSE(first.contains("pass_hash"));
  EXPECT_EQ(first["active"], 1);
  EXPECT_EQ(r.body[3]["active"], 0);
  // The fixture's session was opened without going through /api/login, so no sign-in time has been
  // recorded.
  EXPECT_TRUE(first["last_login_at"].is_null());
}

TEST_F(Staff, CreateCleansNamesAndTheNewAccountCanSignIn) {
  // "active" is sent as false to show that creating an account ignores it. Blanks vanish from the
  // username but shrink to single ones in the full name.
  Resp r = admin.post("/api/users", {{"username", " Kofi Asante "},
                                     {"full_name", "  Kofi \t Asante "},
                                     {"role", "sales"},
                                     {"password", "2580"},
                                     {"active", false}});
  ASSERT_EQ(r.status, 200) << r.text;
  int64_t id = r.body["id"];
  // Compared whole, so the reply may hold nothing but the new id.
  EXPECT_EQ(r.body, json({{"id", id}}));
  EXPECT_EQ(userRow(id), json({{"username", "kofiasante"},
                               {"full_name", "Kofi Asante"},
                               {"role", "sales"},
                               {"active", 1}}));  // new accounts are always active
  EXPECT_TRUE(pinWorks("kofiasante", "2580"));
  json rec = db().queryMap("SELECT * FROM audit_log WHERE action = 'user.create'");
  EXPECT_EQ(rec["username"], "ama");
  EXPECT_EQ(rec["entity"], "user");
  EXPECT_EQ(rec["entity_id"], id);
  // The text is compared exactly, and JSON objects here are written with their members in
  // alphabetical order. The PIN must not appear in it.
  EXPECT_EQ(rec["details"], R"({"role":"sales","username":"kofiasante"})");
}

TEST_F(Staff, CreateRefusals) {
  test::addUser(db(), "kofi", "sales");
  // Valid as it stands. Each case spoils one member of a copy, so the status and message belong to
  // that member alone.
  json base = {{"username", "yaw"}, {"full_name", "Yaw"}, {"role", "sales"}, {"password", "2580"}};
  // The last two usernames differ from the stored "kofi" only in case and blanks. Both are cleaned
  // to "kofi" before the comparison, which gives 409 instead of a second account.
  struct Case {
    const char* member;
    json value;
    int status;
    const char* error;
  } cases[] = {
      {"username", "  ", 400, "Enter a name and a username."},
      {"full_name", "", 400, "Enter a name and a username."},
      {"role", "Admin", 400, "Choose Admin or Sales."},
      {"role", "", 400, "Choose Admin or Sales."},
      {"password", "258", 400, "The password or PIN must be at least 4 characters."},
      {"password", std::string(129, 'p'), 400, "The password is too long."},
      {"username", "KOFI", 409, "That username is already taken."},
      {"username", " Ko Fi", 409, "That username is already taken."},
  };
  for (const auto& c : cases) {
    json body = base;
    body[c.member] = c.value;
    Resp r = admin.post("/api/users", body);
    EXPECT_EQ(r.status, c.status) << c.member << "=" << c.value;
    EXPECT_EQ(r.error(), c.error) << c.member << "=" << c.value;
  }
  // Only ama from the fixture and kofi from above; no refused request left a row.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM users"), 2);
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'user.create'"), 0);
}

TEST_F(Staff, UpdateChangesNameAndRoleButNeverTheUsername) {
  User kofi = test::addUser(db(), "kofi", "sales", "Kofi");
  Client kofiClient(server.port());
  // The session is opened while he is still a cashier, so the requests below show what the update
  // does to someone already signed in.
  kofiClient.session = test::openSession(db(), kofi.id);
  json body = edit("  Kofi   Asante ", "admin");
  // The update succeeds but ignores this member, so a username stays as it was created.
  body["username"] = "someoneelse";
  Resp r = admin.put("/api/users/" + std::to_string(kofi.id), body);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body, json({{"ok", true}}));
  EXPECT_EQ(
      userRow(kofi.id),
      json({{"username", "kofi"}, {"full_name", "Kofi Asante"}, {"role", "admin"}, {"active", 1}}));
  EXPECT_EQ(sessionsOf(kofi.id), 1);  // no switch-off, no new password: still signed in
  // Only admins may read this list, and the session predates the change, so the role is taken from
  // the user and not fixed at sign-in.
  EXPECT_EQ(kofiClient.get("/api/users").status, 200);  // now an admin
  EXPECT_EQ(db().queryText("SELECT details FROM audit_log WHERE action = 'user.update'"),
            R"({"active":true,"full_name":"Kofi Asante","role":"admin"})");
}

TEST_F(Staff, SwitchingOffSignsOutEverywhereAndSavingWithoutActiveSwitchesOn) {
  User kofi = test::addUser(db(), "kofi", "sales", "Kofi");
  // Two devices with a session each, to show that all of a user's sessions end and not just one.
  Client phone(server.port()), till(server.port());
  phone.session = test::openSession(db(), kofi.id);
  till.session = test::openSession(db(), kofi.id);
  std::string path = "/api/users/" + std::to_string(kofi.id);

  json off = edit("Kofi", "sales");
  off["active"] = false;
  ASSERT_EQ(admin.put(path, off).status, 200);
  EXPECT_EQ(userRow(kofi.id)["active"], 0);
  // Counted in the table before any request is made with the old cookies, so the update itself
  // must have deleted the rows.
  EXPECT_EQ(sessionsOf(kofi.id), 0);
  EXPECT_EQ(phone.get("/api/me").status, 401);
  EXPECT_EQ(till.get("/api/me").status, 401);
  // The PIN is still the right one; the sign-in fails because the account is off.
  EXPECT_FALSE(pinWorks("kofi", kTestPin));
  EXPECT_EQ(
      db().queryText("SELECT details FROM audit_log WHERE action = 'user.update' ORDER BY id DESC"),
      R"({"active":false,"full_name":"Kofi","role":"sales"})");

  // An update without "active" means on. A caller that edits the name of a switched-off account
  // has to send false again, or the account comes back.
  ASSERT_EQ(admin.put(path, edit("Kofi", "sales")).status, 200);  // no "active" member
  EXPECT_EQ(userRow(kofi.id)["active"], 1);
  EXPECT_TRUE(pinWorks("kofi", kTestPin));
}

TEST_F(Staff, PasswordResetSignsOutEverywhere) {
  User kofi = test::addUser(db(), "kofi", "sales", "Kofi");
  Client phone(server.port());
  phone.session = test::openSession(db(), kofi.id);
  json body = edit("Kofi", "sales");
  // A password in the body is what makes this update a reset: the same body without it leaves
  // sessions and PIN alone.
  body["password"] = "7777";
  ASSERT_EQ(admin.put("/api/users/" + std::to_string(kofi.id), body).status, 200);
  EXPECT_EQ(phone.get("/api/me").status, 401);
  EXPECT_TRUE(pinWorks("kofi", "7777"));
  EXPECT_FALSE(pinWorks("kofi", kTestPin));
  // The log says that a reset took place but never holds the new PIN.
  EXPECT_EQ(db().queryText("SELECT details FROM audit_log WHERE action = 'user.update'"),
            R"({"active":true,"full_name":"Kofi","password_reset":true,"role":"sales"})");
}

TEST_F(Staff, TheShopKeepsOneActiveAdmin) {
  std::string self = "/api/users/" + std::to_string(ama.id);
  // Keeps the admin role and only switches off, so the rule has to look at both role and active
  // state.
  json off = edit("Ama", "admin");
  off["active"] = false;
  // Every case would leave the shop without an active admin. The last also brings a new name and
  // PIN, to show that a refused update is dropped as a whole.
  struct Case {
    const char* name;
    json body;
  } cases[] = {
      {"switch off the last admin", off},
      {"make the last admin a cashier", edit("Ama", "sales")},
      {"with a new password too",
       {{"full_name", "New Name"}, {"role", "sales"}, {"password", "5555"}}},
  };
  for (const auto& c : cases) {
    Resp r = admin.put(self, c.body);
    EXPECT_EQ(r.status, 409) << c.name;
    EXPECT_EQ(r.error(), "The shop must keep at least one active admin.") << c.name;
    EXPECT_EQ(userRow(ama.id),
              json({{"username", "ama"}, {"full_name", "ama"}, {"role", "admin"}, {"active", 1}}))
        << c.name;
  }
  // The old PIN still signs in, so "5555" was not stored along the way.
  EXPECT_TRUE(pinWorks("ama", kTestPin));
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'user.update'"), 0);

  // A switched-off admin does not count; a second active one does.
  User esi = test::addUser(db(), "esi", "admin");
  db().exec("UPDATE users SET active = 0 WHERE id = ?", {esi.id});
  // Esi has the role but is switched off, so ama is still the last one who counts.
  EXPECT_EQ(admin.put(self, edit("Ama", "sales")).status, 409);
  db().exec("UPDATE users SET active = 1 WHERE id = ?", {esi.id});
  // With esi active again, the same body that was refused above goes through.
  ASSERT_EQ(admin.put(self, off).status, 200);
  EXPECT_EQ(admin.get("/api/me").status, 401);  // switched herself off: signed out
}

TEST_F(Staff, UpdateRefusalsChangeNothing) {
  User kofi = test::addUser(db(), "kofi", "sales", "Kofi");
  Client phone(server.port());
  phone.session = test::openSession(db(), kofi.id);
  std::string path = "/api/users/" + std::to_string(kofi.id);
  // The name and role here are valid and differ from the stored ones, so an update that saved them
  // before checking the PIN would show in the row below.
  json badPin = edit("New Name", "admin");
  badPin["password"] = "12";
  json badActive = edit("New Name", "sales");
  // Text where true or false belongs. It is refused and not read as either.
  badActive["active"] = "no";
  // The path is part of the case because the last three fail on the id: 9999 is well formed but
  // unknown and gives 404, while "abc" and 0 are no ids at all and give 400.
  struct Case {
    const char* name;
    std::string path;
    json body;
    int status;
    const char* error;  // exact, or the beginning when it ends in ": "
  } cases[] = {
      {"blank name", path, edit("   ", "sales"), 400, "Enter a name."},
      {"bad role", path, edit("New Name", "owner"), 400, "Choose Admin or Sales."},
      {"short new PIN", path, badPin, 400, "The password or PIN must be at least 4 characters."},
      {"active not true/false", path, badActive, 400, "Invalid request: "},
      {"no such account", "/api/users/9999", edit("New Name", "sales"), 404, "Not found"},
      {"bad id", "/api/users/abc", edit("New Name", "sales"), 400, "invalid id"},
      {"zero id", "/api/users/0", edit("New Name", "sales"), 400, "invalid id"},
  };
  for (const auto& c : cases) {
    Resp r = admin.put(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.name;
    std::string want = c.error;
    // Messages that end in ": " go on with details of the parsing error, so only their beginning
    // is compared.
    if (want.ends_with(": "))
      EXPECT_EQ(r.error().rfind(want, 0), 0u) << c.name << ": " << r.error();
    else
      EXPECT_EQ(r.error(), want) << c.name;
  }
  EXPECT_EQ(userRow(kofi.id),
            json({{"username", "kofi"}, {"full_name", "Kofi"}, {"role", "sales"}, {"active", 1}}));
  // The refused PIN must not sign anyone out either, although an accepted one would.
  EXPECT_EQ(phone.get("/api/me").status, 200);
  EXPECT_TRUE(pinWorks("kofi", kTestPin));
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'user.update'"), 0);
}

// Both users are signed in, so a test can compare what a cashier and an admin get from the same
// address.
class Me : public ::testing::Test {
 protected:
  TestServer server;
  User kofi;
  Client cashier = test::signedIn(server, "kofi", "sales", &kofi);
  Client admin = test::signedIn(server, "ama", "admin");
  Pool& db() { return server.db(); }
};

TEST_F(Me, TellsTheUserItsSettingsAndOpenShift) {
  Resp r = cashier.get("/api/me");
  ASSERT_EQ(r.status, 200);
  // Built by the User type's own JSON conversion, so the reply must hold exactly the members that
  // this gives.
  EXPECT_EQ(r.body["user"], json(kofi));
  EXPECT_EQ(r.body["app"], "Zemora POS");
  EXPECT_EQ(r.body["version"], "1.4.0");
  EXPECT_EQ(r.body["open_shift_id"], 0);
  EXPECT_FALSE(r.body.contains("update"));
  const json& s = r.body["settings"];
  EXPECT_FALSE(s.contains("backup_dir"));
  EXPECT_FALSE(s.contains("online_epoch"));
  EXPECT_EQ(s["online_on"], "0");
  // The counts fix how many settings reach each role: 32 for a cashier, 33 for an admin, who also
  // gets backup_dir. A setting added to the reply has to be counted here, after deciding who may
  // see it.
  EXPECT_EQ(s.size(), 32u);

  Resp a = admin.get("/api/me");
  EXPECT_TRUE(a.body["settings"].contains("backup_dir"));
  EXPECT_EQ(a.body["settings"].size(), 33u);

  std::string at = "2026-01-05 08:00:00";
  // A closed shift of the same user comes first, to show that it is passed over. The next insert
  // leaves status out and relies on the column's default to make the shift open.
  db().exec("INSERT INTO shifts(user_id, opened_at, status) VALUES(?, ?, 'closed')", {kofi.id, at});
  int64_t open = db().insert("INSERT INTO shifts(user_id, opened_at) VALUES(?, ?)", {kofi.id, at});
  EXPECT_EQ(cashier.get("/api/me").body["open_shift_id"], open);
  EXPECT_EQ(admin.get("/api/me").body["open_shift_id"], 0);  // someone else's shift
}

// Unlike a reset by an admin, a change made by the user leaves every session alive, both the one
// that asked and the one on the other device.
TEST_F(Me, ChangingOwnPasswordKeepsOtherSessions) {
  Client phone(server.port());
  phone.session = test::openSession(db(), kofi.id);
  Resp r = cashier.post("/api/me/password", {{"current", kTestPin}, {"new", "8642"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body, json({{"ok", true}}));
  EXPECT_EQ(phone.get("/api/me").status, 200);
  EXPECT_EQ(cashier.get("/api/me").status, 200);
  Client fresh(server.port());
  // Signing in by user_id works as it does by username. The old PIN must fail and the new one
  // succeed, which shows that the change was really stored.
  EXPECT_EQ(fresh.post("/api/login", {{"user_id", kofi.id}, {"password", kTestPin}}).status, 401);
  EXPECT_EQ(fresh.post("/api/login", {{"user_id", kofi.id}, {"password", "8642"}}).status, 200);
  json rec = db().queryMap("SELECT * FROM audit_log WHERE action = 'user.password_changed'");
  // Who acted and who was changed are the same person here, so both columns hold the same id.
  EXPECT_EQ(rec["user_id"], kofi.id);
  EXPECT_EQ(rec["entity_id"], kofi.id);
}

TEST_F(Me, ChangingOwnPasswordRefusals) {
  // A missing current password is answered like a wrong one. The length rules are tried with the
  // right current password, so that only the new one can be at fault.
  struct Case {
    json body;
    const char* error;
  } cases[] = {
      {{{"current", "0000"}, {"new", "8642"}}, "Your current password is wrong."},
      {{{"new", "8642"}}, "Your current password is wrong."},
      {{{"current", kTestPin}, {"new", "864"}},
       "The password or PIN must be at least 4 characters."},
      {{{"current", kTestPin}, {"new", std::string(129, 'n')}}, "The password is too long."},
  };
  for (const auto& c : cases) {
    Resp r = cashier.post("/api/me/password", c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
  // Works only if none of the refusals changed the PIN. Two of them gave a wrong current password,
  // which is still below the five tries that bring on the wait.
  EXPECT_EQ(cashier.post("/api/me/password", {{"current", kTestPin}, {"new", "8642"}}).status, 200);
}

// A till left signed in must not let anyone try every PIN: the current
// password is checked under the sign-in throttle, and wrong ones are audited.
TEST_F(Me, WrongCurrentPasswordsShareTheSignInThrottle) {
  using namespace std::chrono_literals;
  Client fresh(server.port());
  // The new PIN is fixed, so the outcome depends only on the current one. Wrong tries answer 400
  // here, but 401 at sign-in.
  auto changeWith = [&](const std::string& current) {
    return cashier.post("/api/me/password", {{"current", current}, {"new", "8642"}});
  };
  auto loginWith = [&](const std::string& pin) {
    return fresh.post("/api/login", {{"user_id", kofi.id}, {"password", pin}});
  };
  // Three wrong tries here and two at sign-in make five for the same user. Neither path alone
  // would reach the limit, so the wait below proves that the count is shared.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(changeWith("000" + std::to_string(i)).status, 400) << i;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(loginWith("999" + std::to_string(i)).status, 401) << i;

  const std::string waitText = "Too many wrong tries. Wait ";
  // The three requests are sent in the order written, before the loop body first runs. The first
  // and last carry the right PIN and are still refused, since the wait applies before the password
  // is looked at.
  for (Resp r : {changeWith(kTestPin), changeWith("0000"), loginWith(kTestPin)}) {
    EXPECT_EQ(r.status, 429) << r.text;
    EXPECT_EQ(r.error().rfind(waitText, 0), 0u) << r.error();
  }
  // Only the three wrong tries made through this address are counted: sign-in failures are not
  // logged under this action, and a try refused by the wait adds no row.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = "
                          "'user.password_change_failed' AND user_id = ? AND entity = 'user' "
                          "AND entity_id = ?",
                          {kofi.id, kofi.id}),
            3);
  // The right PIN sent during the wait must not have changed anything.
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'user.password_changed'"),
            0);
  EXPECT_TRUE(fresh.session.empty());

  // Moves the clock past the wait, so the old PIN, which is still the current one, is accepted.
  shiftClock(61s);
  ASSERT_EQ(changeWith(kTestPin).status, 200);
  // The right current password cleared the count: four more wrong tries pass.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(changeWith("0000").status, 400) << i;
  // Four wrong tries stay one below the limit, so this sign-in is not held up, and it confirms
  // that the PIN stored above is the new one.
  EXPECT_EQ(loginWith("8642").status, 200);
}

}  // namespace
}  // namespace zemora
