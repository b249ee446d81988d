// First-time setup and the status the sign-in screen reads.
#include <gtest/gtest.h>

#include "accounts/password.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

// A complete request with untidy values: blanks to trim or collapse, and two members, currency and
// setup_done, that setup must ignore. Each call builds a new object, so a test can change its copy
// freely.
json setupBody() {
  return {{"shop",
           {{"shop_name", "  Ama Stores "},
            {"shop_address", " Osu, Accra "},
            {"receipt_start_no", "100"},
            {"currency", "$"},
            {"setup_done", "0"}}},
          {"full_name", "  Ama   Mensah "},
          {"username", "Ama Mensah"},
          {"password", "4821"}};
}

class Setup : public ::testing::Test {
 protected:
  TestServer server;
  // Starts without a session. Setup is open to a client that has not signed in.
  Client client{server.port()};
  Pool& db() { return server.db(); }
  int64_t users() { return db().queryInt("SELECT COUNT(*) FROM users"); }
};

TEST_F(Setup, FreshShopStatusAsksForSetup) {
  Resp r = client.get("/api/status");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["app"], "Zemora POS");
  EXPECT_EQ(r.body["version"], "1.4.0");
  EXPECT_EQ(r.body["tagline"], "Every zemora, accounted for.");
  EXPECT_EQ(r.body["setup_done"], false);
  EXPECT_EQ(r.body["shop_name"], "");
  EXPECT_EQ(r.body["logo_version"], "");
  EXPECT_TRUE(r.body["developer"].is_string());
  EXPECT_EQ(r.body["developer_phone"], "");
  // The staff list appears only once the shop is set up; until then the member is absent, not
  // empty.
  EXPECT_FALSE(r.body.contains("users"));
  EXPECT_FALSE(r.body.contains("user"));
}

TEST_F(Setup, SetsUpTheShopAndSignsTheAdminIn) {
  Resp r = client.post("/api/setup", setupBody());
  ASSERT_EQ(r.status, 200) << r.text;
  // The id is chosen by the server, so it is taken from the reply itself. Comparing whole objects
  // then also catches any extra member.
  json want = {{"id", r.body["user"]["id"]},
               {"username", "amamensah"},
               {"full_name", "Ama Mensah"},
               {"role", "admin"}};
  EXPECT_EQ(r.body, json({{"user", want}}));
  EXPECT_FALSE(client.session.empty());

  Pool& d = db();
  // The request said "0". Setup writes this flag itself and does not take it from the shop's
  // members.
  EXPECT_EQ(setting(d, "setup_done"), "1");
  EXPECT_EQ(setting(d, "shop_name"), "Ama Stores");
  EXPECT_EQ(setting(d, "shop_address"), "Osu, Accra");
  EXPECT_EQ(setting(d, "receipt_start_no"), "100");
  EXPECT_EQ(setting(d, "currency"), "GH\xC2\xA2");                           // not a setup key
  EXPECT_EQ(setting(d, "receipt_footer"), "Thank you. Please come again!");  // not sent: kept
  std::string stored =
      d.queryText("SELECT pass_hash FROM users WHERE username = 'amamensah'").value_or("");
  // The stored text has its own salt and cannot be compared with a fixed one, so the PIN is
  // checked against it. A missing user gives an empty text, which never matches.
  EXPECT_TRUE(checkPassword(stored, "4821"));

  json rec = d.queryMap("SELECT * FROM audit_log WHERE action = 'setup.complete'");
  EXPECT_EQ(rec["username"], "amamensah");
  EXPECT_EQ(rec["user_id"], want["id"]);
  // The log keeps the shop name as it was typed, blanks included, while the setting holds the
  // trimmed one.
  EXPECT_EQ(rec["details"], R"({"shop":"  Ama Stores "})");

  // Uses the cookie that setup left in the client, which shows that no separate sign-in is needed.
  Resp me = client.get("/api/me");
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["user"], want);
}

TEST_F(Setup, SecondSetupIsRefusedAndChangesNothing) {
  ASSERT_EQ(client.post("/api/setup", setupBody()).status, 200);
  json again = setupBody();
  again["shop"]["shop_name"] = "Other Shop";
  again["username"] = "kofi";
  // A second client without a cookie, so the refusal has to come from the state of the shop and
  // not from who is asking.
  Client other(server.port());
  Resp r = other.post("/api/setup", again);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "This shop is already set up.");
  EXPECT_EQ(setting(db(), "shop_name"), "Ama Stores");
  // Still only the first admin: the refused request has not added "kofi".
  EXPECT_EQ(users(), 1);
  EXPECT_TRUE(other.session.empty());
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'setup.complete'"), 1);
}

TEST_F(Setup, RefusesIncompleteDetailsWithoutWriting) {
  // Each case takes a good body and replaces the one member its JSON pointer names, so the error
  // can come only from that member. A null shop counts as one with a blank name.
  struct Case {
    const char* name;
    const char* pointer;  // member to change
    json value;
    const char* error;
  } cases[] = {
      {"blank shop name", "/shop/shop_name", "   ", "Enter the shop name."},
      {"no shop", "/shop", nullptr, "Enter the shop name."},
      {"blank full name", "/full_name", " \t ", "Enter the admin's name and username."},
      {"blank username", "/username", "  ", "Enter the admin's name and username."},
      {"short PIN", "/password", "123", "The password or PIN must be at least 4 characters."},
      {"long password", "/password", std::string(129, 'p'), "The password is too long."},
  };
  for (const auto& c : cases) {
    json body = setupBody();
    body[json::json_pointer(c.pointer)] = c.value;
    Resp r = client.post("/api/setup", body);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
  }
  // A number where text belongs fails while the body is being read. Only the start of the message
  // is compared, so its detail may change.
  Resp bad = client.post("/api/setup", {{"shop", {{"shop_name", 5}}}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error().rfind("Invalid request: ", 0), 0u) << bad.error();

  // One look after all the refusals is enough, since anything a single one had written would still
  // be there. An unnoticed success would also have turned the later answers into 409.
  EXPECT_EQ(users(), 0);
  EXPECT_EQ(setting(db(), "setup_done"), "0");
  EXPECT_EQ(setting(db(), "shop_name"), "");
  EXPECT_TRUE(client.session.empty());
}

TEST_F(Setup, AnEmptyFooterReplacesTheDefault) {
  json body = setupBody();
  // An empty footer that is sent is stored as empty; only a footer left out keeps the default
  // text. Other shop details, like the tax number here, are trimmed.
  body["shop"]["receipt_footer"] = "";
  body["shop"]["shop_tin"] = " C0012345678 ";
  ASSERT_EQ(client.post("/api/setup", body).status, 200);
  EXPECT_EQ(setting(db(), "receipt_footer"), "");
  EXPECT_EQ(setting(db(), "shop_tin"), "C0012345678");
}

TEST_F(Setup, StatusListsActiveStaffAndTheSignedInUser) {
  ASSERT_EQ(client.post("/api/setup", setupBody()).status, 200);
  test::addUser(db(), "yaw", "sales", "yaw Boateng");
  test::addUser(db(), "abena", "sales", "Abena Owusu");
  test::addUser(db(), "zed", "admin", "Zed Admin");
  // Switched off below, so she must be missing from the list that the sign-in screen offers.
  User gone = test::addUser(db(), "esi", "sales", "Esi Gone");
  db().exec("UPDATE users SET active = 0 WHERE id = ?", {gone.id});

  // The first client has been signed in by setup, so another one is needed to see the reply
  // without "user".
  Client anonymous(server.port());
  Resp r = anonymous.get("/api/status");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["setup_done"], true);
  EXPECT_EQ(r.body["shop_name"], "Ama Stores");
  EXPECT_FALSE(r.body.contains("user"));
  std::vector<std::string> names;
  for (const auto& u : r.body["users"]) {
    names.push_back(u["username"]);
    // The exact size matters because anyone can read this list: a further field, such as the
    // password hash, would fail here.
    EXPECT_EQ(u.size(), 4u);  // id, username, full_name, role
  }
  // Admins come before sales staff, and within each role the order follows the full name: Ama,
  // Zed, then Abena, yaw.
  EXPECT_EQ(names, (std::vector<std::string>{"amamensah", "zed", "abena", "yaw"}));

  // The same address with a session cookie adds the signed-in user to the reply.
  Resp mine = client.get("/api/status");
  EXPECT_EQ(mine.body["user"]["username"], "amamensah");
}

}  // namespace
}  // namespace zemora
