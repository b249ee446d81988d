// Print jobs through a real CUPS scheduler of the test's own, to a raw queue
// whose device is a loopback socket that the test reads back.
#include <gtest/gtest.h>

#include "../sales/sales_fixture.h"
#include "picture_fixture.h"
#include "printing/day_rows.h"
#include "printing/escpos.h"
#include "printing/logo.h"
#include "printing/print_jobs.h"
#include "reports/day_summary.h"
#include "support/cups_server.h"

namespace zemora::test {
namespace {

const char* const kQueue = "ZemoraTest";
// The tail of the answer to a failed receipt print. It begins with the full stop that ends the
// printer's reason.
const std::string kSaved = ". The sale is saved \u2014 check the printer and press Print again.";

// One scheduler and one printer socket serve the whole suite, while the settings, products and
// shifts are put in place again for each test. A test that changes the queue itself must therefore
// put it back.
class PrintApi : public SalesTest {
 protected:
  // Runs once, before the first test. A failed start is kept in startError for SetUp to report,
  // and without cupsd nothing is started.
  static void SetUpTestSuite() {
    if (CupsServer::tool("cupsd").empty()) return;
    startError = startDefaultRawQueue(cups, printer, kQueue);
  }
  // Deleting a null pointer does nothing, so this also works when cupsd was not found. The
  // pointers are reset so that a repeated run of the suite does not begin with dangling ones.
  static void TearDownTestSuite() {
    delete printer;
    delete cups;
    printer = nullptr;
    cups = nullptr;
  }

  void SetUp() override {
    if (CupsServer::tool("cupsd").empty())
      GTEST_SKIP() << "cupsd is not installed (Debian package cups)";
    // Installed but not working is a failure, never a skip.
    ASSERT_TRUE(startError.empty() && cups && printer) << startError;
    // The socket outlives each test, so a job left over from an earlier one must not be read as
    // this test's.
    printer->clear();
    setSetting(db(), "printer_name", kQueue);
    milo = addProduct(db(), "Milo 400g", 1250, 900, 100);
    crate = addPack(db(), milo, "Crate", 12, 14000);
    // Both users make sales in these tests, so both get an open shift.
    openShiftFor(db(), cashierUser.id);
    openShiftFor(db(), adminUser.id);
  }

  // Returns the new sale's id, or 0 when the answer has none. The check is an EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  int64_t sell(Client& c, json body) {
    Resp r = c.post("/api/sales", body);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("sale_id", int64_t{0});
  }
  // Two single tins and one crate: 2 x 1250 + 14000 = 16500.
  int64_t cashSale(Client& c) {
    return sell(c, cashBill({line(milo, 2), line(milo, 1, crate)}, 16500));
  }
  Resp print(Client& c, int64_t id) { return c.post("/api/print/sale/" + std::to_string(id)); }
  // Read straight from the database. While this is 0, the next print is a first print, with all
  // its copies and the drawer pulse.
  int64_t printCount(int64_t id) {
    return db().queryInt("SELECT print_count FROM sales WHERE id = ?", {id});
  }

  // What the printer must receive: the receipt as it is now, copy numbers
  // from `firstCopy`, the drawer pulse on the first copy when asked.
  std::string receiptBytes(int64_t id, int64_t firstCopy, int copies, bool drawer,
                           const std::string& logo = "", bool cut = true) {
    Receipt r = buildReceipt(db(), id);
    std::string out;
    // Copy 0 is the original and higher numbers carry the copy banner, so three copies from 0 give
    // two banners.
    for (int i = 0; i < copies; ++i)
      out += renderReceiptEscPos(r, logo, firstCopy + i, cut, drawer && i == 0);
    return out;
  }

  static CupsServer* cups;
  static PrinterSocket* printer;
  // Empty when the scheduler and queue came up, otherwise the reason they did not.
  static std::string startError;
  int64_t milo = 0, crate = 0;
};

CupsServer* PrintApi::cups = nullptr;
PrinterSocket* PrintApi::printer = nullptr;
std::string PrintApi::startError;

TEST_F(PrintApi, FirstPrintSendsEveryCopyInOneJobAndOpensTheDrawerOnce) {
  setSetting(db(), "print_copies", "3");
  setSetting(db(), "open_drawer", "1");
  Resp up =
      admin.raw("POST", "/api/logo", makePng(64, 32, [](int x, int) { return solid(x * 4, 0, 0); }),
                {{"X-Zemora", "1"}, {"Content-Type", "image/png"}});
  ASSERT_EQ(up.status, 200) << up.text;
  // The raster is made from the stored PNG because the upload writes a new one. 48 characters per
  // line is the width the receipt uses here.
  std::string logo = logoRaster(*db().queryText("SELECT png FROM shop_logo"), paperDots(48));
  int64_t id = cashSale(cashier);

  Resp r = print(cashier, id);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body, json({{"printed", true}, {"copies", 3}}));
  std::optional<std::string> job = printer->nextJob();
  ASSERT_TRUE(job) << cups->log();
  std::string want = receiptBytes(id, 0, 3, true, logo);
  EXPECT_EQ(*job, want);
  // The count is of print requests, not of paper copies: three copies in one job add 1.
  EXPECT_EQ(printCount(id), 1);
  // The pulse only at the very start, two copy banners.
  EXPECT_EQ(job->find(std::string("\x1b\x70\x00", 3)), 5u);
  // The length 3 keeps the zero byte in the pattern. The search starts at 6, just past the match
  // at 5, so finding nothing proves there is a single pulse.
  EXPECT_EQ(job->find(std::string("\x1b\x70\x00", 3), 6), std::string::npos);
  size_t banners = 0;
  for (size_t at = job->find("--- COPY ---"); at != std::string::npos;
       at = job->find("--- COPY ---", at + 1))
    ++banners;
  EXPECT_EQ(banners, 2u);

  // Printed again: one copy, marked, no pulse; counted and audited as a reprint.
  Resp again = print(cashier, id);
  ASSERT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body, json({{"printed", true}, {"copies", 1}}));
  job = printer->nextJob();
  ASSERT_TRUE(job);
  // print_copies is still 3 and open_drawer still 1, yet a reprint follows neither.
  EXPECT_EQ(*job, receiptBytes(id, 1, 1, false, logo));
  EXPECT_EQ(printCount(id), 2);
  EXPECT_EQ(auditCount("sale.reprint"), 1);
}

TEST_F(PrintApi, CopiesOutsideOneToThreeMeanOne) {
  struct Case {
    const char* setting;
    int want;
  } cases[] = {{"0", 1}, {"4", 1}, {"x", 1}, {"", 1}, {"2", 2}};
  setSetting(db(), "cut_paper", "0");
  for (const auto& c : cases) {
    setSetting(db(), "print_copies", c.setting);
    // Each case needs a new sale, since the setting counts only for a sale's first print.
    int64_t id = cashSale(cashier);
    Resp r = print(cashier, id);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["copies"], c.want) << c.setting;
    std::optional<std::string> job = printer->nextJob();
    ASSERT_TRUE(job);
    // Drawer off by default; no cut with "cut_paper" "0".
    EXPECT_EQ(*job, receiptBytes(id, 0, c.want, false, "", false)) << c.setting;
  }
}

// The drawer setting is on and the bill of 2 x 1250 is paid wholly by momo, so the missing pulse
// can come only from the way of paying.
TEST_F(PrintApi, NoDrawerPulseWithoutCash) {
  setSetting(db(), "open_drawer", "1");
  int64_t id =
      sell(cashier, {{"items", {line(milo, 2)}}, {"momo", 2500}, {"expected_total", 2500}});
  ASSERT_EQ(print(cashier, id).status, 200);
  std::optional<std::string> job = printer->nextJob();
  ASSERT_TRUE(job);
  EXPECT_EQ(*job, receiptBytes(id, 0, 1, false));
}

TEST_F(PrintApi, CashiersPrintOnlyTheirOwnSales) {
  int64_t mine = cashSale(cashier);
  int64_t theirs = cashSale(admin);
  Resp r = print(cashier, theirs);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.error(), "You can only print your own receipts.");
  EXPECT_EQ(printCount(theirs), 0);
  EXPECT_EQ(print(cashier, 424242).status, 404);
  EXPECT_EQ(print(cashier, 424242).error(), "Not found");

  // An admin may print any sale, and a cancelled one shows its banner.
  ASSERT_EQ(
      admin.post("/api/sales/" + std::to_string(mine) + "/void", {{"reason", "wrong item"}}).status,
      200);
  ASSERT_EQ(print(admin, mine).status, 200);
  std::optional<std::string> job = printer->nextJob();
  ASSERT_TRUE(job);
  // This is the first job to arrive, so the refused requests above sent nothing. The sale was
  // cancelled before it was ever printed, so it goes out as copy 0, without the copy banner.
  EXPECT_EQ(*job, receiptBytes(mine, 0, 1, false));
  EXPECT_NE(job->find("*** CANCELLED SALE ***"), std::string::npos);
}

TEST_F(PrintApi, AStoppedQueueOrAMissingPrinterFailsAndCountsNothing) {
  int64_t id = cashSale(cashier);
  // The text given with -r is the reason that must come back in brackets in the answer.
  ASSERT_EQ(cups->admin("cupsdisable", {"-r", "Out of paper", kQueue}), 0) << cups->log();
  Resp r = print(cashier, id);
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(r.error(), std::string("Printing failed: printer \"") + kQueue +
                           "\" refused the job: the printer is stopped (Out of paper)" + kSaved);
  EXPECT_EQ(printCount(id), 0);
  // The queue is shared by the suite, so it has to be started again. The checks in between are
  // EXPECTs, which lets this line run even when one of them fails.
  ASSERT_EQ(cups->admin("cupsenable", {kQueue}), 0) << cups->log();

  setSetting(db(), "printer_name", "NoSuchPrinter");
  r = print(cashier, id);
  EXPECT_EQ(r.status, 502);
  // rfind from position 0 tests only the start of the text. The spooler's own words in the middle
  // are compared in the next test.
  EXPECT_EQ(r.error().rfind("Printing failed: cannot open printer \"NoSuchPrinter\": ", 0), 0u)
      << r.error();
  EXPECT_TRUE(r.error().ends_with(kSaved)) << r.error();
  EXPECT_EQ(printCount(id), 0);

  // The next attempt is a first print again, on the default printer.
  setSetting(db(), "printer_name", "");
  // Two copies tell the cases apart: a reprint would send one, so getting 2 shows that the failed
  // attempts did not use up the first print.
  setSetting(db(), "print_copies", "2");
  r = print(cashier, id);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["copies"], 2);
  std::optional<std::string> job = printer->nextJob();
  ASSERT_TRUE(job);
  EXPECT_EQ(*job, receiptBytes(id, 0, 2, false));
  EXPECT_EQ(printCount(id), 1);
}

// The spooler's reason ends in a full stop of its own; the answer does not
// add a second one.
TEST_F(PrintApi, AMissingPrinterIsNamedWithOneFullStop) {
  int64_t id = cashSale(cashier);
  setSetting(db(), "printer_name", "NoSuchPrinter");
  Resp r = print(cashier, id);
  EXPECT_EQ(r.status, 502);
  EXPECT_EQ(r.error(),
            "Printing failed: cannot open printer \"NoSuchPrinter\": The printer or class does not "
            "exist" +
                kSaved);
  EXPECT_EQ(r.error().find(".."), std::string::npos) << r.error();
}

TEST_F(PrintApi, ListsThePrinters) {
  Resp r = cashier.get("/api/printers");
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["default"], kQueue);
  // The scheduler is the test's own, so printers set up on the machine must not appear in the
  // list.
  EXPECT_EQ(r.body["printers"], json::array({kQueue}));
}

// Width 32 is used as asked, while 20 and 100 fall outside the range and give 48.
TEST_F(PrintApi, TestPageAtTheRequestedOrDefaultWidth) {
  setSetting(db(), "shop_name", "Kofi Stores");
  struct Case {
    int64_t width;
    int printed;
  } cases[] = {{32, 32}, {20, 48}, {100, 48}};
  for (const auto& c : cases) {
    Resp r = admin.post("/api/print/test", {{"printer", kQueue}, {"width", c.width}});
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body, json({{"ok", true}}));
    std::optional<std::string> job = printer->nextJob();
    ASSERT_TRUE(job);
    json s = settings(db());
    EXPECT_EQ(*job, renderLinesEscPos("Zemora POS test print", "", c.printed,
                                      testPageRows(s, kQueue, c.printed),
                                      {widthRuler(c.printed),
                                       "If the line of numbers above fits on one line, the "
                                       "width is right."},
                                      true))
        << c.width;
    // The label has 19 characters and the number 2, so c.printed - 21 spaces fill the line
    // exactly: 27 of them at width 48.
    EXPECT_NE(job->find("Characters per line" + std::string(c.printed - 21, ' ') +
                        std::to_string(c.printed)),
              std::string::npos);
  }
  // The same request succeeds for the admin above, so the 403 is due to the role.
  EXPECT_EQ(cashier.post("/api/print/test", {{"printer", kQueue}, {"width", 48}}).status, 403);
  Resp bad = admin.post("/api/print/test", {{"printer", "NoSuchPrinter"}, {"width", 48}});
  EXPECT_EQ(bad.status, 502);
  EXPECT_EQ(bad.error().rfind("Printing failed: cannot open printer \"NoSuchPrinter\": ", 0), 0u)
      << bad.error();
}

TEST_F(PrintApi, DaySummaryPrintsTheReportOfThatDay) {
  setSetting(db(), "shop_name", "Kofi Stores");
  cashSale(cashier);
  Resp r = cashier.post("/api/print/day");
  ASSERT_EQ(r.status, 200) << r.text;
  std::optional<std::string> job = printer->nextJob();
  ASSERT_TRUE(job) << cups->log();
  // The expected page is built from the same report function after the sale, so the print must
  // agree with the report and not just with fixed text.
  json d = daySummary(db(), todayStr());
  EXPECT_EQ(d["sales_count"], 1);
  json s = settings(db());
  EXPECT_EQ(*job, renderLinesEscPos("Kofi Stores - Day summary", "", 48,
                                    dayRows(d, s["currency"], cashierUser.full_name, false),
                                    {"Zemora POS"}, s["cut_paper"] == "1"));
  EXPECT_EQ(auditCount("report.day_printed"), 1);

  // The report's own date check; nothing is printed for a bad date.
  Resp bad = cashier.post("/api/print/day?date=2026-02-30");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "Invalid date");
  // Still 1 from the good request: a refused date is not audited as printed.
  EXPECT_EQ(auditCount("report.day_printed"), 1);
  // Only waiting can show that no job comes, so the wait is kept to two seconds.
  EXPECT_FALSE(printer->nextJob(std::chrono::seconds(2)));
}

}  // namespace
}  // namespace zemora::test
