// Clients that ask for a long answer and never read it: what the server
// keeps for them counts against its memory budget, so that any number of
// them cannot make it hold more, and the till still gets through.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/memory_use.h"
#include "support/raw_socket.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::TestServer;

constexpr size_t kBudget = 32u << 20;
constexpr size_t kLongAnswer = 16u << 20;

std::vector<Route> probeRoutes() {
  return {
      {"GET", "/api/probe/long", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         r.res.status = 200;
         r.res.set_content(std::string(kLongAnswer, 'x'), "text/plain");
         return Reply::written();
       }},
      {"POST", "/api/probe/sale", kPublic,
       [](Context&, Request&, const User*) -> Reply { return {}; }},
  };
}

ServerLimits smallBudget() {
  ServerLimits l;
  l.heldBudget = kBudget;
  l.workers = 2;
  return l;
}

// A connection that takes in almost nothing: a tiny receive window, and
// after the status line no more reads at all.
class StuckReader {
 public:
  explicit StuckReader(int port) : fd_(test::connectSmallWindow(port)) {}
  ~StuckReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  StuckReader(StuckReader&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

  // Asks for the long answer and reads only its status line; 0 when none came.
  int ask() {
    std::string req = "GET /api/probe/long HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (fd_ < 0 || ::send(fd_, req.data(), req.size(), MSG_NOSIGNAL) != ssize_t(req.size()))
      return 0;
    std::string line;
    char c;
    while (line.size() < 200 && ::recv(fd_, &c, 1, 0) == 1) {
      if (c == '\n') return line.size() > 12 ? std::atoi(line.c_str() + 9) : 0;
      line += c;
    }
    return 0;
  }

 private:
  int fd_ = -1;
};

TEST(SlowReaders, AnswersNobodyReadsStayWithinTheBudget) {
  TestServer server(probeRoutes(), false, smallBudget());
  size_t before = test::heapInUse();
  std::vector<StuckReader> readers;
  int answered = 0, busy = 0;
  // Twelve times the budget, were every answer kept.
  for (int i = 0; i < 24; ++i) {
    readers.emplace_back(server.port());
    int status = readers.back().ask();
    ASSERT_TRUE(status == 200 || status == 503) << "reader " << i << ": " << status;
    (status == 200 ? answered : busy)++;
  }
  EXPECT_GE(answered, 1);  // the budget serves long answers, only not without end
  EXPECT_GE(busy, 1);
  EXPECT_LE(server.http().peakHeldBytes(), kBudget);
  if (test::plainAllocator()) {
    size_t now = test::heapInUse();
    EXPECT_LT(now > before ? now - before : 0, kBudget + (8u << 20));
  }

  // Meanwhile the till sells and reads.
  Client till(server.port());
  EXPECT_EQ(till.post("/api/probe/sale").status, 200);
  EXPECT_EQ(till.get("/api/ping").status, 200);

  // The readers give up: everything they held is let go.
  readers.clear();
  for (int i = 0; i < 600 && server.http().heldBytes() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.http().heldBytes(), 0u);
  if (!test::plainAllocator())
    GTEST_SKIP() << "the memory in use is not checked: the sanitizers keep freed memory";
}

}  // namespace
}  // namespace zemora
