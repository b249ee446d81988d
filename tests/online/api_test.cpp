// The admin endpoints of the online service.
#include <gtest/gtest.h>

#include "online_fixture.h"
#include "support/ports.h"

namespace zemora {
namespace {

using test::Client;
using test::OnlineTest;
using test::Resp;

class OnlineApi : public OnlineTest {
 protected:
  // The base fixture is built first, so its server already exists when the admin signs in.
  OnlineApi() : admin(test::signedIn(server, "ama", "admin")) {}
  // Finds the newest audit row for an action, by highest id. It gives a null value when there is
  // none, which is what the is_null() checks rely on.
  json lastAudit(const std::string& action) {
    json rows = db().queryMaps(
        "SELECT action, details FROM audit_log WHERE action = ? ORDER BY id DESC LIMIT 1",
        {action});
    return rows.empty() ? json() : rows[0];
  }
  Client admin;
};

TEST_F(OnlineApi, SwitchingOnStartsANewEpochAndWakesTheTask) {
  addSales(3);
  // Begins as if all three sales had been sent under an old epoch. Switching on must put the
  // cursor back to 0, which makes all three pending again.
  setSettings(db(), {{"online_upto", "3"}, {"online_epoch", "aaaaaaaaaaaaaaaa"}});
  Resp r = admin.post("/api/online/on");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["on"], true);
  EXPECT_EQ(r.body["available"], true);
  EXPECT_EQ(r.body["pending"], 3);
  EXPECT_EQ(r.body["site"], service.base() + "/shop");
  EXPECT_EQ(setting("online_upto"), "0");
  EXPECT_NE(setting("online_epoch"), "aaaaaaaaaaaaaaaa");
  EXPECT_EQ(setting("online_epoch").size(), 16u);
  EXPECT_FALSE(lastAudit("online.on").is_null());
  // A wait of zero takes only what is already queued, so the task must have been woken before the
  // request was answered.
  EXPECT_EQ(app().online.nudge.popFor(std::chrono::milliseconds(0)), "sync");
}

TEST_F(OnlineApi, ACopyWithoutTheServiceCannotSwitchOn) {
  // An empty address is how the program knows that it has no service to talk to.
  app().online.base = "";
  Resp r = admin.post("/api/online/on");
  EXPECT_EQ(r.status, 400);
  // The refusal must come before anything is stored.
  EXPECT_EQ(setting("online_on"), "0");
  Resp s = admin.get("/api/online");
  EXPECT_EQ(s.body["available"], false);
  EXPECT_EQ(s.body["site"], "");
}

TEST_F(OnlineApi, TheStatusShowsTheErrorOnlyWhileOn) {
  // Two separate errors: the one from syncing is hidden while the service is off, the one from
  // backups is shown either way.
  setSettings(db(), {{"online_error", "boom"}, {"online_backup_error", "bang"}});
  Resp off = admin.get("/api/online");
  EXPECT_EQ(off.body["error"], "");
  EXPECT_EQ(off.body["backup_error"], "bang");
  switchOn();
  // Stored again after switchOn(), so the check does not depend on what switching on does to an
  // older error.
  setSettings(db(), {{"online_error", "boom"}});
  EXPECT_EQ(admin.get("/api/online").body["error"], "boom");
}

TEST_F(OnlineApi, TheKeyNeverReachesTheDatabaseOrTheClient) {
  switchOn();
  // Pairing makes the program read and use the key first; only then is it worth searching for
  // traces of it.
  ASSERT_EQ(admin.post("/api/online/pair").status, 200);
  // The wildcards on both sides also find the key inside a longer value.
  json rows = db().queryMaps("SELECT value FROM settings WHERE value LIKE ?",
                             {std::string("%") + test::kKey + "%"});
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(admin.get("/api/me").text.find(test::kKey), std::string::npos);
  EXPECT_EQ(admin.get("/api/online").text.find(test::kKey), std::string::npos);
}

TEST_F(OnlineApi, CallsThatNeedTheServiceSayWhyTheyCannot) {
  const std::string noKey =
      "This computer has no Zemora POS Online key yet. Ask your supplier for one.";
  struct Case {
    const char* method;
    const char* path;
  } calls[] = {{"POST", "/api/online/pair"},     {"POST", "/api/online/signout-all"},
               {"POST", "/api/online/sync-now"}, {"POST", "/api/online/backup-now"},
               {"GET", "/api/online/backups"},   {"POST", "/api/online/backups/1/restore"}};
  // Runs every call that needs the service and expects one and the same refusal from each, so no
  // endpoint can skip the shared checks.
  auto check = [&](const std::string& want) {
    for (const Case& c : calls) {
      Resp r = std::string(c.method) == "GET" ? admin.get(c.path) : admin.post(c.path);
      EXPECT_EQ(r.status, 400) << c.path;
      EXPECT_EQ(r.error(), want) << c.path;
    }
  };
  // The switch is reported first; the key is looked at only once the service is on.
  check("Switch on Zemora POS Online first.");
  switchOn();
  std::remove((server.dataDir() + "/online.key").c_str());
  check(noKey);
  // Mode 0644 lets other users of the computer read the key, and the program then refuses to use
  // it even though the key itself is right.
  test::writeKey(server.dataDir(), test::kKey, 0644);
  // Not check(), because only part of this message is compared.
  for (const Case& c : calls) {
    Resp r = std::string(c.method) == "GET" ? admin.get(c.path) : admin.post(c.path);
    EXPECT_NE(r.error().find("other users"), std::string::npos) << c.path << " " << r.text;
  }
  // Six calls in three states, eighteen refusals, and none of them got as far as the service.
  EXPECT_TRUE(service.calls().empty());
}

TEST_F(OnlineApi, SwitchingOffWithDeletionAsksTheServiceFirst) {
  switchOn();
  // Starts at 2 so that the "0" below shows a real reset.
  setSettings(db(), {{"online_phones", "2"}});
  Resp r = admin.post("/api/online/off", {{"delete", true}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["on"], false);
  auto offs = service.calls("/v1/online/off");
  ASSERT_EQ(offs.size(), 1u);
  // The service gets the wish to delete in the body of a single call, made as part of the same
  // request.
  EXPECT_EQ(offs[0].body, R"({"delete":true})");
  EXPECT_EQ(setting("online_phones"), "0");
  EXPECT_EQ(lastAudit("online.off")["details"], R"({"deleted":true})");
}

TEST_F(OnlineApi, SwitchingOffWithoutDeletionLeavesTheServiceAlone) {
  switchOn();
  Resp r = admin.post("/api/online/off", {{"delete", false}});
  ASSERT_EQ(r.status, 200) << r.text;
  // Without deletion, switching off is purely local and must work with no service call.
  EXPECT_TRUE(service.calls().empty());
  EXPECT_EQ(lastAudit("online.off")["details"], R"({"deleted":false})");
}

TEST_F(OnlineApi, DeletionThatCannotHappenChangesNothing) {
  // Still off at this point: there is no service to ask, so the request is refused instead of
  // reported as done.
  Resp off = admin.post("/api/online/off", {{"delete", true}});
  EXPECT_EQ(off.status, 400);
  EXPECT_EQ(off.error(), "The online copy could not be deleted: Zemora POS Online is already off.");
  switchOn();
  // If the service cannot delete, the switch stays on. Otherwise the shop would look switched off
  // while its online copy remained.
  service.failWith(503, "");
  Resp down = admin.post("/api/online/off", {{"delete", true}});
  EXPECT_EQ(down.status, 502);
  EXPECT_EQ(setting("online_on"), "1");
  // A body that is no JSON object gives 400, not the 502 the failing service would cause, so it is
  // turned down before the service is asked.
  EXPECT_EQ(admin.post("/api/online/off", json::array()).status, 400);
}

TEST_F(OnlineApi, PairingPassesTheServiceAnswerOn) {
  switchOn();
  Resp r = admin.post("/api/online/pair");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["code"], "K7Q2");
  EXPECT_EQ(r.body["url"], "https://phone.example/p");
  EXPECT_FALSE(lastAudit("online.pair").is_null());
}

TEST_F(OnlineApi, SigningOutAllPhonesCountsThem) {
  switchOn();
  // The answer and the audit entry must give the count from before the reset, 3, although the
  // setting ends at 0.
  setSettings(db(), {{"online_phones", "3"}});
  Resp r = admin.post("/api/online/signout-all");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["signed_out"], 3);
  EXPECT_EQ(setting("online_phones"), "0");
  EXPECT_EQ(lastAudit("online.signout_all")["details"], R"({"phones":3})");
}

// A 5xx from the service becomes 502, since the fault lies beyond this program, while a 4xx keeps
// its status and its own message. Not reaching the service at all is a plain error and goes out as
// 500 with a general opening.
TEST_F(OnlineApi, ServiceFailuresKeepTheirMeaningThroughTheApi) {
  switchOn();
  struct Case {
    int status;
    std::string body;
    int want;
    std::string error;
  } cases[] = {
      {500, "", 502, "The Zemora POS server answered 500 Internal Server Error. Try again later."},
      {403, R"({"error":"This shop is closed online.","code":"closed"})", 403,
       "This shop is closed online."},
  };
  for (const Case& c : cases) {
    service.failWith(c.status, c.body);
    Resp r = admin.post("/api/online/pair");
    EXPECT_EQ(r.status, c.want);
    EXPECT_EQ(r.error(), c.error);
  }
  service.failWith(0, "");
  // Points the running program at an address where nobody listens, so the connection itself fails.
  app().online.base = test::kNobodyListens;
  Resp r = admin.post("/api/online/pair");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), std::string("Could not complete that: ") +
                           "Could not reach the Zemora POS server. Sales stay on this computer "
                           "and are sent when the internet is back.");
}

TEST_F(OnlineApi, SendNowAndBackUpNowWakeTheTask) {
  switchOn();
  EXPECT_EQ(admin.post("/api/online/sync-now").body["ok"], true);
  EXPECT_EQ(admin.post("/api/online/backup-now").body["ok"], true);
  // The nudges come out in the order they were put in, and neither replaces the other.
  EXPECT_EQ(app().online.nudge.popFor(std::chrono::milliseconds(0)), "sync");
  EXPECT_EQ(app().online.nudge.popFor(std::chrono::milliseconds(0)), "backup");
}

TEST_F(OnlineApi, TheBackupListGivesLocalTimes) {
  switchOn();
  // The second entry has a time that cannot be read. It must be listed with its text unchanged,
  // not dropped, and must not spoil the whole list.
  service.setBackups(json::parse(R"([
    {"id": 7, "made_at": "2026-03-05T14:07:09Z", "size": 1200},
    {"id": 8, "made_at": "not a time", "size": 1300}])"));
  Resp r = admin.get("/api/online/backups");
  ASSERT_EQ(r.status, 200) << r.text;
  ASSERT_EQ(r.body["backups"].size(), 2u);
  EXPECT_EQ(r.body["backups"][0]["id"], 7);
  EXPECT_EQ(r.body["backups"][0]["size"], 1200);
  std::time_t t = 1772719629;  // 2026-03-05 14:07:09 UTC
  // The expected text is made with the program's own local time function, so the test holds in any
  // time zone.
  EXPECT_EQ(r.body["backups"][0]["at"], localTimeStr(Clock::from_time_t(t)));
  EXPECT_EQ(r.body["backups"][1]["at"], "not a time");
}

TEST_F(OnlineApi, OnlyAdminsReachTheOnlineCalls) {
  Client cashierClient(server.port());
  // The session is opened directly in the database, so no cashier sign-in is needed. Both reading
  // the status and changing it must be refused.
  cashierClient.session = test::openSession(db(), cashier.id);
  EXPECT_EQ(cashierClient.get("/api/online").status, 403);
  EXPECT_EQ(cashierClient.post("/api/online/on").status, 403);
}

}  // namespace
}  // namespace zemora
