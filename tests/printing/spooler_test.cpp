/*
 * Checks the order of the spooler steps behind printRaw, and the text of each failure, with a fake
 * spooler held in memory instead of a real print queue. The tests hand a FakeSpooler to failure(),
 * which calls printRaw and turns the outcome into a string, empty when nothing was thrown. The job
 * that the fake opens writes back into that fake, so the steps and the received bytes can still be
 * read once the job is gone. Nothing clears the recorded steps, so each print needs a fresh fake.
 */
#include <gtest/gtest.h>

#include "platform/printers.h"

namespace zemora::platform {
namespace {

// A spooler that records the steps and fails where told.
struct FakeSpooler : Spooler {
  std::string defaultName = "Counter";
  std::string failAt;       // "open", "start", "write", "end"
  size_t takes = SIZE_MAX;  // bytes the write step accepts
  std::vector<std::string> steps;
  std::string received;

  struct Job : SpoolJob {
    FakeSpooler& s;
    explicit Job(FakeSpooler& s) : s(s) {}
    // Recording "close" in the destructor shows when the job is released: last of the steps,
    // whether the document ended, was aborted or never started.
    ~Job() override { s.steps.push_back("close"); }
    void startDoc(const std::string& name) override {
      // The step is noted before the throw, so a failing step still appears in the list.
      s.steps.push_back("start " + name);
      if (s.failAt == "start") throw PrintError("queue paused");
    }
    size_t write(std::string_view data) override {
      s.steps.push_back("write");
      if (s.failAt == "write") throw PrintError("connection reset");
      size_t n = std::min(s.takes, data.size());
      s.received.append(data.substr(0, n));
      return n;
    }
    void endDoc() override {
      s.steps.push_back("end");
      if (s.failAt == "end") throw PrintError("job lost");
    }
    void abortDoc() noexcept override { s.steps.push_back("abort"); }
  };

  std::string defaultPrinter() override { return defaultName; }
  std::unique_ptr<SpoolJob> open(const std::string& printer) override {
    steps.push_back("open " + printer);
    // No job exists yet at this point, so a failed open leaves no "close" behind.
    if (failAt == "open") throw PrintError("The printer or class does not exist.");
    return std::make_unique<Job>(*this);
  }
};

std::string failure(FakeSpooler& s, const std::string& printer, std::string_view data) {
  try {
    printRaw(s, printer, data, "Receipt 7");
  } catch (const PrintError& e) {
    return e.what();
  }
  return "";
}

TEST(PrintRaw, SendsOneDocumentToTheChosenOrDefaultPrinter) {
  FakeSpooler s;
  // The explicit length of 6 keeps the trailing zero byte, which a plain C string would drop.
  EXPECT_EQ(failure(s, "Bar", std::string("\x1b@abc\0", 6)), "");
  EXPECT_EQ(s.received, std::string("\x1b@abc\0", 6));
  EXPECT_EQ(s.steps,
            (std::vector<std::string>{"open Bar", "start Receipt 7", "write", "end", "close"}));
  FakeSpooler d;
  EXPECT_EQ(failure(d, "", "x"), "");
  EXPECT_EQ(d.steps.front(), "open Counter");
}

TEST(PrintRaw, FailuresSayWhereTheyHappened) {
  // An abort is expected only after a failed write: a refused start has no document to abort, and
  // a failed end is not followed by one.
  struct Case {
    std::string failAt, defaultName, printer, want;
    std::vector<std::string> steps;
  } cases[] = {
      {"", "", "", "no printer chosen and no default printer found", {}},
      {"open",
       "Counter",
       "",
       "cannot open printer \"Counter\": The printer or class does not exist.",
       {"open Counter"}},
      {"start",
       "",
       "Bar \"1\"",
       "printer \"Bar \\\"1\\\"\" refused the job: queue paused",
       {"open Bar \"1\"", "start Receipt 7", "close"}},
      {"write",
       "",
       "Bar",
       "sending to printer failed: connection reset",
       {"open Bar", "start Receipt 7", "write", "abort", "close"}},
      {"end", "", "Bar", "job lost", {"open Bar", "start Receipt 7", "write", "end", "close"}},
  };
  for (const auto& c : cases) {
    FakeSpooler s;
    s.failAt = c.failAt;
    s.defaultName = c.defaultName;
    EXPECT_EQ(failure(s, c.printer, "abc"), c.want) << c.failAt;
    EXPECT_EQ(s.steps, c.steps) << c.failAt;
  }
}

TEST(PrintRaw, AShortWriteIsAFailure) {
  // Half a receipt must not count as printed.
  FakeSpooler s;
  s.takes = 2;
  EXPECT_EQ(failure(s, "Bar", "abcde"), "sending to printer failed: only 2 of 5 bytes were taken");
  EXPECT_EQ(s.steps,
            (std::vector<std::string>{"open Bar", "start Receipt 7", "write", "abort", "close"}));
  FakeSpooler none;
  none.takes = 0;
  EXPECT_EQ(failure(none, "Bar", "abcde"),
            "sending to printer failed: only 0 of 5 bytes were taken");
  FakeSpooler all;
  // Taking exactly the 5 bytes offered is the boundary where a write counts as whole.
  all.takes = 5;
  EXPECT_EQ(failure(all, "Bar", "abcde"), "");
}

}  // namespace
}  // namespace zemora::platform
