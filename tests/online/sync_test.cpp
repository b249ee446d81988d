// Sending sales: batches, both cursors, epochs, back-off and the task.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "online/after_restore.h"
#include "online/batch.h"
#include "online/call.h"
#include "online/loop.h"
#include "online/sync.h"
#include "online_fixture.h"
#include "support/ports.h"
#include "support/wait.h"
#include "util/error.h"

namespace zemora {
namespace {

using test::OnlineTest;
using Sent = std::vector<std::pair<int64_t, std::string>>;

class OnlineSync : public OnlineTest {};

// 1234 sales make 500 + 500 + 234, so one forced call must go on until the short batch is out.
TEST_F(OnlineSync, ManySalesGoInBatchesOf500AndTheCursorEndsAtTheLast) {
  switchOn();
  int64_t last = addSales(1234);
  onlineSync(app().ctx, app().online, test::kKey, true);
  auto syncs = service.calls("/v1/online/sync");
  ASSERT_EQ(syncs.size(), 3u);
  EXPECT_EQ(syncs[0].sync["sales"].size(), 500u);
  EXPECT_EQ(syncs[1].sync["sales"].size(), 500u);
  EXPECT_EQ(syncs[2].sync["sales"].size(), 234u);
  EXPECT_EQ(setting("online_upto"), std::to_string(last));
  EXPECT_EQ(setting("online_error"), "");
  EXPECT_NE(setting("online_last_sync"), "");
  // Each sale once, in id order.
  Sent sent = service.salesOf("00000000000000e1");
  ASSERT_EQ(sent.size(), 1234u);
  // Strictly rising ids prove the order and rule out a sale sent twice.
  for (size_t i = 1; i < sent.size(); i++) ASSERT_LT(sent[i - 1].first, sent[i].first);
}

TEST_F(OnlineSync, APayloadCarriesTheShopItsUsersAndEverySaleField) {
  switchOn();
  service.setPhones(2);
  int64_t id = addSales(1);
  onlineSync(app().ctx, app().online, test::kKey, false);
  auto syncs = service.calls("/v1/online/sync");
  ASSERT_EQ(syncs.size(), 1u);
  const json& p = syncs[0].sync;
  EXPECT_EQ(p["epoch"], "00000000000000e1");
  EXPECT_EQ(p["shop"], "Adwoa's Shop");
  ASSERT_EQ(p["users"].size(), 1u);
  // The list of two name and value pairs builds a JSON object, not an array of arrays.
  EXPECT_EQ(p["users"][0], json({{"id", cashier.id}, {"name", "Kofi Mensah"}}));
  const json& s = p["sales"][0];
  EXPECT_EQ(s["id"], id);
  EXPECT_EQ(s["total"], 5000);
  EXPECT_EQ(s["cost_total"], 4000);
  // The sale was inserted without a customer or a canceller; they arrive as "" and 0, not as null.
  EXPECT_EQ(s["customer_name"], "");
  EXPECT_EQ(s["voided_by"], 0);
  EXPECT_EQ(s["status"], "completed");
  EXPECT_EQ(s["items"], json::parse(R"([{"name":"Milo 400g","qty":2,"unit_price":2500,
                                         "unit_cost":2000,"line_total":5000}])"));
  // Only their presence is checked, so these may hold any value.
  for (const char* k : {"receipt_no", "created_at", "user_id", "subtotal", "discount", "paid_cash",
                        "paid_momo", "paid_card", "paid_credit", "amount_given", "change_given",
                        "momo_ref", "note", "voided_at", "void_reason"})
    EXPECT_TRUE(s.contains(k)) << k;
  // The number set by setPhones() travels back in the sync's answer and is stored as text.
  EXPECT_EQ(setting("online_phones"), "2");
}

TEST_F(OnlineSync, NothingNewSendsNothingUnlessForcedOrQuietTooLong) {
  switchOn();
  addSales(2);
  onlineSync(app().ctx, app().online, test::kKey, false);
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, false);
  EXPECT_TRUE(service.calls().empty()) << "synced a moment ago, nothing new";
  // The last argument forces a call even when there is nothing to send, and the sales list is then
  // empty.
  onlineSync(app().ctx, app().online, test::kKey, true);
  ASSERT_EQ(service.calls("/v1/online/sync").size(), 1u);
  EXPECT_TRUE(service.calls()[0].sync["sales"].empty());
  service.clear();
  // Moves the app's clock instead of sleeping: 11 minutes is just past the ten that may go by in
  // silence.
  shiftClock(std::chrono::minutes(11));
  onlineSync(app().ctx, app().online, test::kKey, false);
  EXPECT_EQ(service.calls("/v1/online/sync").size(), 1u) << "ten minutes of silence";
}

TEST_F(OnlineSync, ACancellationGoesOutAgainOnlyForSalesAlreadySent) {
  switchOn();
  int64_t a = addSales(1);
  int64_t b = addSales(1);
  onlineSync(app().ctx, app().online, test::kKey, false);
  // Added after the first sync, so `c` lies beyond the sales cursor while `a` and `b` lie before
  // it.
  int64_t c = addSales(1);
  voidAt(b, "2026-12-15 09:00:00");
  voidAt(c, "2026-12-15 09:01:00");  // never sent: goes once, already cancelled
  voidAt(a, "2026-12-15 09:02:00");
  onlineSync(app().ctx, app().online, test::kKey, false);
  auto syncs = service.calls("/v1/online/sync");
  ASSERT_EQ(syncs.size(), 2u);
  Sent second;
  for (auto& s : syncs[1].sync["sales"]) second.emplace_back(s["id"], s["status"]);
  // New sales lead, then the cancellations in the order they were made: `b` before `a`, although
  // `a` has the lower id. The cancellation of `c` falls between those two but adds no second copy,
  // because the sale itself already goes out as voided.
  EXPECT_EQ(second, (Sent{{c, "voided"}, {b, "voided"}, {a, "voided"}}));
  // The cursor holds the id of an activity entry, here that of `a`, the last of the three.
  EXPECT_EQ(setting("online_voids_since"), std::to_string(lastEntry()));
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, true);
  EXPECT_TRUE(service.calls()[0].sync["sales"].empty()) << "nothing twice";
}

// Cancellations go out in the order they were made, each once: within one
// second, whatever the ids, and across the edge of a batch.
TEST_F(OnlineSync, CancellationsOfOneSecondEachGoOnceInTheOrderMade) {
  switchOn();
  int64_t last = addSales(501);
  // Relies on the 501 ids following one another without a gap.
  int64_t first = last - 500;
  onlineSync(app().ctx, app().online, test::kKey, false);
  std::vector<int64_t> order;
  // Every other id from the last down to the first gives 251, and the ones skipped, going up, give
  // the other 250. The order is neither rising nor falling and all times are equal, so sorting by
  // id or by time cannot reproduce it.
  for (int64_t id = last; id >= first; id -= 2) order.push_back(id);
  for (int64_t id = first + 1; id < last; id += 2) order.push_back(id);
  for (int64_t id : order) voidAt(id, "2026-12-15 10:00:00");
  // One new sale with 501 cancellations makes 502 to send: 500 in the first batch and 2 in the
  // second.
  int64_t fresh = addSales(1);
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, false);
  auto syncs = service.calls("/v1/online/sync");
  ASSERT_EQ(syncs.size(), 2u);
  std::vector<int64_t> sent;
  for (auto& call : syncs)
    for (auto& s : call.sync["sales"]) {
      sent.push_back(s["id"]);
      EXPECT_EQ(s["status"], s["id"] == fresh ? "completed" : "voided") << s["id"];
    }
  ASSERT_EQ(syncs[0].sync["sales"].size(), 500u) << "the cancellations come first";
  std::vector<int64_t> want = order;
  // `want` has 501 ids before this. The insert puts the new sale at index 500, where the second
  // batch starts, and moves the last cancellation to 501.
  want.insert(want.end() - 1, fresh);  // the second batch: the new sale, then the last one
  EXPECT_EQ(sent, want);
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, true);
  EXPECT_TRUE(service.calls()[0].sync["sales"].empty()) << "nothing twice";
}

// The cursor's second already passed: a sale of a lower id cancelled within
// it still goes out, once.
TEST_F(OnlineSync, ACancellationInTheCursorsOwnSecondStillGoesOut) {
  switchOn();
  int64_t low = addSales(1);
  int64_t high = addSales(1);
  int64_t later = addSales(1);
  onlineSync(app().ctx, app().online, test::kKey, false);
  voidAt(high, "2026-12-15 11:00:00");
  onlineSync(app().ctx, app().online, test::kKey, false);
  // Same second and a lower id than the one just sent: a cursor made of time and sale id would
  // pass over it.
  voidAt(low, "2026-12-15 11:00:00");
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, false);
  auto syncs = service.calls("/v1/online/sync");
  ASSERT_EQ(syncs.size(), 1u);
  ASSERT_EQ(syncs[0].sync["sales"].size(), 1u);
  EXPECT_EQ(syncs[0].sync["sales"][0]["id"], low);
  EXPECT_EQ(syncs[0].sync["sales"][0]["status"], "voided");
  service.clear();
  voidAt(later, "2026-12-15 10:00:00");  // a clock put back: an earlier time than the cursor's
  onlineSync(app().ctx, app().online, test::kKey, false);
  ASSERT_EQ(service.calls().size(), 1u);
  ASSERT_EQ(service.calls()[0].sync["sales"].size(), 1u);
  EXPECT_EQ(service.calls()[0].sync["sales"][0]["id"], later);
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, true);
  EXPECT_TRUE(service.calls()[0].sync["sales"].empty()) << "nothing twice";
}

// A cursor that an earlier version stored as "voided_at|sale id" carries on
// from that sale's cancellation: what was sent stays sent, and what that
// cursor had passed over by its id goes out now.
TEST_F(OnlineSync, ACursorOfAnEarlierVersionCarriesOn) {
  switchOn();
  int64_t a = addSales(1);
  int64_t b = addSales(1);
  int64_t c = addSales(1);
  // Sends all three as completed, so that only their cancellations are left to send below.
  onlineSync(app().ctx, app().online, test::kKey, false);
  voidAt(c, "2026-12-15 12:00:00");  // sent by the earlier version
  voidAt(a, "2026-12-15 12:00:00");  // passed over by it: lower id in the same second
  // Names the sale `c`, whose entry was written first. Reading on from that entry gives `a` and
  // then `b`, and leaves out `c`.
  setSettings(db(), {{"online_voids_since", "2026-12-15 12:00:00|" + std::to_string(c)}});
  voidAt(b, "2026-12-15 12:00:01");
  service.clear();
  onlineSync(app().ctx, app().online, test::kKey, false);
  auto syncs = service.calls("/v1/online/sync");
  ASSERT_EQ(syncs.size(), 1u);
  Sent sent;
  for (auto& s : syncs[0].sync["sales"]) sent.emplace_back(s["id"], s["status"]);
  EXPECT_EQ(sent, (Sent{{a, "voided"}, {b, "voided"}}));
  EXPECT_EQ(setting("online_voids_since"), std::to_string(lastEntry()));
}

// Text that is no usable position counts as 0, the start of the log, rather than as an error. The
// last case has the older form but names a cancellation that is not in this database.
TEST(VoidCursor, ReadsEveryFormItMayHave) {
  test::TestServer server;
  Pool& db = server.db();
  EXPECT_EQ(voidCursor(db, ""), 0);
  EXPECT_EQ(voidCursor(db, "42"), 42);
  EXPECT_EQ(voidCursor(db, "-5"), 0);
  EXPECT_EQ(voidCursor(db, "x"), 0);
  EXPECT_EQ(voidCursor(db, "2026-01-01 00:00:00|7"), 0) << "nothing of it left";
}

TEST_F(OnlineSync, ARefusedBatchAdvancesNothingAndKeepsTheError) {
  switchOn();
  addSales(3);
  service.failWith(500, "");
  // The failure is both thrown to the caller and stored for display, so the two must be checked
  // apart.
  EXPECT_THROW(onlineSync(app().ctx, app().online, test::kKey, false), ApiError);
  EXPECT_EQ(setting("online_upto"), "0");
  EXPECT_EQ(setting("online_error"),
            "The Zemora POS server answered 500 Internal Server Error. Try again later.");
  service.failWith(0, "");
  onlineSync(app().ctx, app().online, test::kKey, false);
  // The database starts empty, so the three sales have ids 1 to 3. Success also clears the stored
  // error.
  EXPECT_EQ(setting("online_upto"), "3");
  EXPECT_EQ(setting("online_error"), "");
}

// The sync runs on a second thread and is stopped between its request and the answer. The restore
// happens in that gap, so the answer comes back to a shop whose epoch has changed.
TEST_F(OnlineSync, ARestoreDuringABatchDiscardsItsAnswerAndEverythingGoesAgain) {
  switchOn();
  int64_t last = addSales(5);
  service.holdSyncs(true);
  auto inFlight = std::async(std::launch::async,
                             [&] { onlineSync(app().ctx, app().online, test::kKey, false); });
  ASSERT_TRUE(service.waitHeld());
  {
    // What a restore does to the online state, under its exclusive lock.
    std::unique_lock lock(app().ctx.mu);
    onlineAfterRestore(*app().ctx.db, app().online, "1");
  }
  std::string newEpoch = setting("online_epoch");
  EXPECT_NE(newEpoch, "00000000000000e1");
  // Only release() wakes the waiting handler; holdSyncs(false) just stops later syncs from being
  // held.
  service.release();
  service.holdSyncs(false);
  ASSERT_EQ(inFlight.wait_for(test::kEventBudget), std::future_status::ready);
  // Rethrows whatever the sync threw, so this also checks that a discarded answer is not treated
  // as a failure.
  inFlight.get();
  EXPECT_EQ(setting("online_upto"), "0") << "the old epoch's answer moved the cursor";
  EXPECT_EQ(setting("online_last_sync"), "");

  onlineSync(app().ctx, app().online, test::kKey, false);
  EXPECT_EQ(setting("online_upto"), std::to_string(last));
  EXPECT_EQ(service.salesOf(newEpoch).size(), 5u);
  // The service did receive the first batch under the old epoch. Only the shop's own cursor
  // ignored it, which is why the same five went again under the new one.
  EXPECT_EQ(service.salesOf("00000000000000e1").size(), 5u);
}

TEST_F(OnlineSync, AfterARestoreTheComputerKeepsItsOwnChoice) {
  for (const char* before : {"0", "1"}) {
    // Stores the opposite of `before`, as if it came with the restored data, so the right value
    // can only come from the argument. Comparing with a std::string compares the text, not the
    // pointers.
    setSettings(db(), {{"online_on", before == std::string("1") ? "0" : "1"},
                       {"online_upto", "9"},
                       {"online_voids_since", "x|1"},
                       {"online_error", "old"}});
    onlineAfterRestore(*app().ctx.db, app().online, before);
    EXPECT_EQ(setting("online_on"), before);
    EXPECT_EQ(setting("online_upto"), "0");
    EXPECT_EQ(setting("online_voids_since"), "");
    EXPECT_EQ(setting("online_error"), "");
    EXPECT_EQ(setting("online_epoch").size(), 16u);
  }
}

// The pass: credential, timers and back-off.
class OnlinePass : public OnlineTest {
 protected:
  // A backup made a moment ago: these passes are about syncing.
  OnlinePass() { setSettings(db(), {{"online_last_backup", nowStr()}}); }
  // Carries the waiting times from one tick to the next within a test.
  OnlineTimers timers;
};

TEST_F(OnlinePass, ARefusedKeyWaitsHalfAnHourOtherFailuresTwoMinutes) {
  struct Case {
    bool refuse;
    int status;
    std::chrono::minutes wait;
  } cases[] = {{true, 0, std::chrono::minutes(30)}, {false, 503, std::chrono::minutes(2)}};
  switchOn();
  addSales(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Starts each case without the wait the one before it left behind.
    timers = {};
    service.refuseKey(c.refuse);
    service.failWith(c.status, "");
    onlineTick(app().ctx, app().online, app().backups, timers, "sale");
    // The tick set its time a little before this line reads the clock, so the wait left is never
    // longer than c.wait. The 30 seconds allow for a slow run.
    EXPECT_GT(timers.nextSync, clockNow() + c.wait - std::chrono::seconds(30));
    EXPECT_LE(timers.nextSync, clockNow() + c.wait);
    // The tick leaves it alone until then; a sale still tries at once.
    service.clear();
    // An empty reason stands for the ordinary tick, which respects nextSync; "sale" goes past it.
    onlineTick(app().ctx, app().online, app().backups, timers, "");
    EXPECT_TRUE(service.calls().empty());
    onlineTick(app().ctx, app().online, app().backups, timers, "sale");
    EXPECT_EQ(service.calls("/v1/online/sync").size(), 1u);
  }
  EXPECT_EQ(setting("online_upto"), "0");
}

TEST_F(OnlinePass, WhileTheServiceIsDownSalesStayAndGoWhenItIsBack) {
  switchOn();
  app().online.base = test::kNobodyListens;
  addSales(4);
  onlineTick(app().ctx, app().online, app().backups, timers, "sale");
  EXPECT_EQ(setting("online_error"), kOnlineUnreachable);
  EXPECT_EQ(setting("online_upto"), "0");
  addSales(2);
  app().online.base = service.base();
  // Three minutes outlast the two-minute wait after a failure, so an ordinary tick is enough to
  // send again.
  shiftClock(std::chrono::minutes(3));
  onlineTick(app().ctx, app().online, app().backups, timers, "");
  EXPECT_EQ(setting("online_upto"), "6");
  EXPECT_EQ(setting("online_error"), "");
  // The four sales from the outage and the two added later, each sent once.
  EXPECT_EQ(service.salesOf("00000000000000e1").size(), 6u);
}

TEST_F(OnlinePass, WithoutAKeyTheReasonIsStoredAndNothingSent) {
  switchOn();
  // The fixture wrote this file, so it has to go before the tick. Even an explicit "sync" must
  // then stop short of calling the service.
  std::remove((server.dataDir() + "/online.key").c_str());
  onlineTick(app().ctx, app().online, app().backups, timers, "sync");
  EXPECT_EQ(setting("online_error"),
            "This computer has no Zemora POS Online key yet. Ask your supplier for one.");
  EXPECT_TRUE(service.calls().empty());
}

TEST_F(OnlinePass, SwitchedOffNothingHappens) {
  addSales(1);
  // The fixture leaves the service off and switchOn() is not called, so not even an explicit
  // "sync" gets through.
  onlineTick(app().ctx, app().online, app().backups, timers, "sync");
  EXPECT_TRUE(service.calls().empty());
  EXPECT_EQ(setting("online_error"), "");
}

TEST_F(OnlinePass, AFailedSyncMakesNoBackupInThatPass) {
  switchOn();
  service.failWith(502, "");
  // Asks for a backup outright, yet the sync comes first and its 502 ends the pass. The backup
  // error stays empty because no backup was tried.
  onlineTick(app().ctx, app().online, app().backups, timers, "backup");
  EXPECT_TRUE(service.calls("/v1/online/backup").empty());
  EXPECT_EQ(setting("online_backup_error"), "");
}

// The task itself: nudges wake it, and it ends on the stop signal.
TEST_F(OnlineTest, TheTaskSendsSoonAfterASaleNudgeAndStops) {
  switchOn();
  int64_t last = addSales(3);
  OnlineTask task(app().ctx, app().online, app().backups);
  // Set before start(), so that the task's thread finds the short delay from its first nudge on.
  task.saleDelay = std::chrono::milliseconds(50);
  task.start();
  app().online.nudge.tryPush("sale");
  test::waitUntil([&] { return setting("online_upto") == std::to_string(last); });
  EXPECT_EQ(setting("online_upto"), std::to_string(last));
  // At once, not at the next 30-second tick.
  auto stopAt = std::chrono::steady_clock::now();
  task.stop();
  // Well under the 30-second tick, so a stop that had to sit one out would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(20));
}

// Nothing takes from the queue here, so a push that waited for room would hang the test. The fifth
// is refused and the four before it stay.
TEST(OnlineNudges, AFullQueueDropsTheNudgeWithoutWaiting) {
  NudgeQueue q(4);
  for (int i = 0; i < 4; i++) EXPECT_TRUE(q.tryPush("sale"));
  EXPECT_FALSE(q.tryPush("sale"));
  EXPECT_EQ(q.size(), 4u);
}

}  // namespace
}  // namespace zemora
