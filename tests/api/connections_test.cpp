// Connections that stay open, trickle, or arrive all at once must never
// keep other clients from being answered; time limits close the slow ones.
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "api/helpers.h"
#include "app/routes.h"
#include "http/server.h"
#include "support/raw_socket.h"
#include "support/server.h"
#include "support/wait.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Client;
using test::RawAnswer;
using test::RawSocket;
using test::TestServer;

// How much earlier than its limit the server's clock may close a connection
// by the test's clock.
constexpr auto kTimerSlack = 100ms;

int pingStatus(int port) {
  return test::rawRequest(port, "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status;
}

// Limits no test outlasts: a connection is then closed only by the rule a
// test looks at, never by a time limit.
ServerLimits patientLimits() {
  ServerLimits l;
  l.headTime = l.idleTime = l.stallTime = std::chrono::minutes(30);
  return l;
}

// The most connections the kernel queues for the listening socket at
// `port` before they are accepted; -1 when it cannot be asked.
int listenBacklog(int port) {
  int nl = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (nl < 0) return -1;
  struct {
    nlmsghdr nlh;
    inet_diag_req_v2 req;
  } msg{};
  msg.nlh.nlmsg_len = sizeof msg;
  msg.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  msg.nlh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  msg.req.sdiag_family = AF_INET;
  msg.req.sdiag_protocol = IPPROTO_TCP;
  msg.req.idiag_states = 1u << TCP_LISTEN;
  int found = -1;
  if (send(nl, &msg, sizeof msg, 0) == static_cast<ssize_t>(sizeof msg)) {
    alignas(nlmsghdr) char buf[32768];
    bool done = false;
    while (!done) {
      ssize_t n = recv(nl, buf, sizeof buf, 0);
      if (n <= 0) break;
      for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, static_cast<unsigned>(n));
           h = NLMSG_NEXT(h, n)) {
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        auto* diag = static_cast<inet_diag_msg*>(NLMSG_DATA(h));
        // For a listening socket the send queue field holds its backlog.
        if (ntohs(diag->id.idiag_sport) == port) found = static_cast<int>(diag->idiag_wqueue);
      }
    }
  }
  close(nl);
  return found;
}

// The slow connections stay open the whole time (no time limit runs out),
// so an answer to anyone else proves they do not hold the server up.
TEST(Connections, HundredsOfIdleAndTricklingConnectionsDoNotStarveOthers) {
  TestServer server({}, true, patientLimits());
  std::vector<RawSocket> open;
  for (int i = 0; i < 500; ++i) {
    open.emplace_back(server.port());
    ASSERT_TRUE(open.back().connected()) << i;
    // Half of them start a request and never finish it.
    if (i % 2 == 1) open.back().send("GET /api/ping HTTP/1.1\r\nHo");
  }
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(pingStatus(server.port()), 200) << round;
    for (size_t i = 1; i < open.size(); i += 2) open[i].send("s");
  }
  // A signed-in client doing real work is not held up either.
  Client cashier = test::signedIn(server, "kofi", "sales");
  EXPECT_EQ(cashier.get("/api/me").status, 200);
  // None of them was dropped to make way: each is still served.
  open[0].send("GET /api/ping HTTP/1.1\r\n\r\n");
  EXPECT_EQ(open[0].read().status, 200);
  open[1].send("t: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(open[1].read().status, 200);
}

TEST(Connections, ManyClientsConnectingAtOnceAreAllAnswered) {
  TestServer server;
  EXPECT_GE(listenBacklog(server.port()), 64) << "or the backlog could not be read";
  constexpr int kClients = 64;
  std::barrier ready(kClients);
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      ready.arrive_and_wait();
      RawAnswer a = test::rawRequest(server.port(), "GET /api/ping HTTP/1.1\r\n\r\n");
      if (a.status == 200) ++answered;
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(answered, kClients);
}

ServerLimits shortLimits() {
  ServerLimits l;
  l.headTime = 1000ms;
  l.idleTime = 400ms;
  l.stallTime = 600ms;
  return l;
}

TEST(Connections, TheDefaultLimitsAreShort) {
  ServerLimits l;
  EXPECT_EQ(l.headTime, 10s);
  EXPECT_LE(l.idleTime, 5s);
  EXPECT_LE(l.stallTime, 10s);
  EXPECT_LE(l.maxHeaders, 100u);
  EXPECT_LE(l.maxHeadBytes, 64u * 1024);
}

TEST(Connections, TheHeadHasOneTimeLimitForAllOfIt) {
  TestServer server({}, true, shortLimits());
  auto start = Clock::now();
  RawSocket s(server.port());
  // A byte every 150 ms, without end: each read is quick, the whole head
  // never comes, so only a limit on all of it can end the wait.
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    bool going = s.send("GET /api/ping HTTP/1.1\r\nX-Slow: ");
    while (!stop && going) {
      std::this_thread::sleep_for(150ms);
      going = s.send("a");
    }
  });
  RawAnswer a = s.read();
  auto took = Clock::now() - start;
  stop = true;
  trickle.join();
  EXPECT_EQ(a.status, 408);
  EXPECT_EQ(a.json()["error"], "The request took too long to arrive.");
  EXPECT_GE(took, shortLimits().headTime - kTimerSlack);
}

TEST(Connections, IdleAndStalledConnectionsAreClosed) {
  TestServer server({}, true, shortLimits());
  ServerLimits l = shortLimits();
  struct Case {
    const char* name;
    std::string sent;
    int status;  // the answer before the close; 0 for none
    std::chrono::milliseconds limit;
  } cases[] = {
      {"nothing sent", "", 0, l.idleTime},
      {"idle after an answer", "GET /api/ping HTTP/1.1\r\n\r\n", 200, l.idleTime},
      {"a body that stops", "POST /api/login HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 408,
       l.stallTime},
  };
  // Without the limits these would stay open for as long as the test
  // waits; with them, none is closed before its limit.
  for (const auto& c : cases) {
    auto start = Clock::now();
    RawSocket s(server.port());
    s.send(c.sent);
    if (c.status) EXPECT_EQ(s.read().status, c.status) << c.name;
    EXPECT_TRUE(s.closedByServer()) << c.name;
    EXPECT_GE(Clock::now() - start, c.limit - kTimerSlack) << c.name;
  }
}

TEST(Connections, TheLongestIdleConnectionMakesRoomForANewOne) {
  ServerLimits limits = patientLimits();
  limits.maxConnections = 20;
  TestServer server({}, true, limits);
  std::vector<RawSocket> open;
  for (int i = 0; i < 30; ++i) {
    open.emplace_back(server.port());
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(pingStatus(server.port()), 200);
  // No time limit runs out here: only making room closes it.
  EXPECT_TRUE(open.front().closedByServer());
  // The newest ones are still served.
  open.back().send("GET /api/ping HTTP/1.1\r\n\r\n");
  EXPECT_EQ(open.back().read().status, 200);
}

TEST(Connections, KeepAlivePipeliningHeadAndContinue) {
  TestServer server;
  RawSocket s(server.port());
  s.send(
      "GET /api/ping HTTP/1.1\r\n\r\nHEAD /api/ping HTTP/1.1\r\n\r\n"
      "GET /api/nope HTTP/1.1\r\n\r\n");
  RawAnswer get = s.read();
  RawAnswer head = s.read(true);
  RawAnswer nope = s.read();
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.json()["app"], "ZemoraPOS");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(get.body.size()));
  EXPECT_EQ(nope.status, 404);
  EXPECT_EQ(nope.json()["error"], "unknown address /api/nope");
  EXPECT_EQ(get.header("connection"), "keep-alive");

  // A client that waits for "100 Continue" before its body gets it.
  s.send("POST /api/nope HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
  EXPECT_EQ(s.read().status, 100);
  s.send("{}");
  EXPECT_EQ(s.read().status, 404);

  // "Connection: close" is honoured.
  s.send("GET /api/ping HTTP/1.1\r\nConnection: close\r\n\r\n");
  RawAnswer last = s.read();
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.header("connection"), "close");
  EXPECT_TRUE(s.closedByServer());
}

TEST(Connections, StopLetsRunningRequestsFinish) {
  TestServer app;
  std::atomic<bool> inside{false};
  std::vector<Route> routes = {
      {"GET", "/api/probe/slow", kPublic, [&](Context&, Request&, const User*) -> Reply {
         inside = true;
         std::this_thread::sleep_for(300ms);
         return json{{"slow", true}};
       }}};
  HttpServer server;
  ASSERT_TRUE(server.bind(0));
  int port = server.port();
  server.start(makeRouter(app.app(), routes));
  RawSocket idle(port);
  RawAnswer answer;
  std::thread client([&] {
    answer = test::rawRequest(port, "GET /api/probe/slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  });
  ASSERT_TRUE(test::waitUntil([&] { return inside.load(); }));
  server.stop(test::kEventBudget);
  client.join();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("connection"), "close");
  EXPECT_TRUE(idle.closedByServer());
  EXPECT_FALSE(RawSocket(port).connected());
}

}  // namespace
}  // namespace zemora
