// A print service that takes the connection and never answers: every
// spooler call ends within its time limit and says why, and a print waiting
// on it holds up neither the database nor a restore.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>

#include "../sales/sales_fixture.h"
#include "platform/printers.h"
#include "support/silent_server.h"

namespace zemora::test {
namespace {

using namespace std::chrono_literals;

const std::string kSaved = ". The sale is saved \u2014 check the printer and press Print again.";

// Points libcups at the silent server and shortens the spooler's time limit
// for as long as it lives. libcups reads the address once per thread, so
// every call is made on a thread that has not used it before.
class HungSpooler {
 public:
  explicit HungSpooler(std::chrono::milliseconds limit) {
    if (const char* was = std::getenv("CUPS_SERVER")) before_ = was;
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    platform::setSpoolerTimeLimit(limit);
  }
  ~HungSpooler() {
    platform::setSpoolerTimeLimit(10s);
    if (before_)
      setenv("CUPS_SERVER", before_->c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
  }
  SilentServer server;

 private:
  std::optional<std::string> before_;
};

// What a spooler call said, from a thread of its own; "(still waiting)"
// when it has not ended after a minute.
std::string onNewThread(const std::function<std::string()>& call) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(60s) != std::future_status::ready) {
    done.wait();  // it must end some time; the test has failed by then
    return "(still waiting)";
  }
  return done.get();
}

TEST(HungSpooler, EveryCallEndsWithinItsLimitAndSaysWhy) {
  HungSpooler hung(2s);
  const std::string late = "the print service did not answer within 2 seconds";
  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string want;
  } cases[] = {
      {"the printer list",
       [] {
         try {
           platform::listPrinters();
         } catch (const platform::PrintError& e) {
           return std::string(e.what());
         }
         return std::string("(listed)");
       },
       late},
      {"a receipt to a named printer",
       [] {
         try {
           platform::printRaw("Counter", "\x1b@x", "Receipt 1");
         } catch (const platform::PrintError& e) {
           return std::string(e.what());
         }
         return std::string("(printed)");
       },
       "cannot open printer \"Counter\": " + late},
      {"a receipt to the default printer",
       [] {
         try {
           platform::printRaw("", "\x1b@x", "Receipt 1");
         } catch (const platform::PrintError& e) {
           return std::string(e.what());
         }
         return std::string("(printed)");
       },
       "no printer chosen and no default printer found"},
  };
  for (const auto& c : cases) EXPECT_EQ(onNewThread(c.call), c.want) << c.name;
}

class HungSpoolerApi : public SalesTest {
 protected:
  void SetUp() override {
    milo = addProduct(db(), "Milo", 500, 300, 10);
    openShiftFor(db(), cashierUser.id);
    setSetting(db(), "printer_name", "Counter");
    Resp sale = cashier.post("/api/sales", cashBill({line(milo, 1)}, 500));
    ASSERT_EQ(sale.status, 200) << sale.text;
    saleId = sale.body["sale_id"];
  }
  int64_t printCount() {
    return db().queryInt("SELECT print_count FROM sales WHERE id = ?", {saleId});
  }
  // Prints the sale on a connection (and a server thread) of its own.
  std::future<Resp> printInBackground() {
    std::string session = cashier.session;
    int port = server.port();
    int64_t id = saleId;
    return std::async(std::launch::async, [=] {
      Client c(port);
      c.session = session;
      return c.post("/api/print/sale/" + std::to_string(id));
    });
  }

  int64_t milo = 0, saleId = 0;
};

TEST_F(HungSpoolerApi, APrintWaitingOnTheSpoolerHoldsUpNoRestore) {
  HungSpooler hung(120s);
  Resp backup = admin.post("/api/backups");
  ASSERT_EQ(backup.status, 200) << backup.text;

  std::future<Resp> printing = printInBackground();
  ASSERT_TRUE(hung.server.waitForRequests(1, 60s)) << "the print never reached the spooler";
  auto restoring = std::async(std::launch::async, [&] {
    return admin.post("/api/backups/restore", {{"name", backup.body["name"]}});
  });
  bool restored = restoring.wait_for(60s) == std::future_status::ready;
  EXPECT_TRUE(restored) << "the restore waited for the print";
  EXPECT_NE(printing.wait_for(0s), std::future_status::ready);

  hung.server.hangUp();
  ASSERT_EQ(printing.wait_for(60s), std::future_status::ready);
  Resp print = printing.get();
  Resp restore = restoring.get();
  EXPECT_EQ(restore.status, 200) << restore.text;
  EXPECT_EQ(print.status, 502);
  EXPECT_EQ(print.error().rfind("Printing failed: cannot open printer \"Counter\": ", 0), 0u)
      << print.error();
  EXPECT_TRUE(print.error().ends_with(kSaved)) << print.error();
  EXPECT_EQ(print.error().find("Success"), std::string::npos) << print.error();
  EXPECT_EQ(printCount(), 0);
}

TEST_F(HungSpoolerApi, PrintsAndTheListEndInTimeWithTheReason) {
  HungSpooler hung(2s);
  const std::string late = "the print service did not answer within 2 seconds";
  Resp print = printInBackground().get();
  EXPECT_EQ(print.status, 502);
  EXPECT_EQ(print.error(), "Printing failed: cannot open printer \"Counter\": " + late + kSaved);
  EXPECT_EQ(printCount(), 0);

  Resp list = cashier.get("/api/printers");
  EXPECT_EQ(list.status, 500);
  EXPECT_EQ(list.error(), "Could not complete that: could not list printers: " + late);

  Resp page = admin.post("/api/print/test", {{"printer", "Counter"}, {"width", 48}});
  EXPECT_EQ(page.status, 502);
  EXPECT_EQ(page.error(), "Printing failed: cannot open printer \"Counter\": " + late);
}

}  // namespace
}  // namespace zemora::test
