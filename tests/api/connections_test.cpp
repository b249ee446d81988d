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
#include "app/server.h"
#include "support/raw_socket.h"
#include "support/server.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Client;
using test::RawAnswer;
using test::RawSocket;
using test::TestServer;

// Generous for a loaded two-core machine, far below any of the time limits.
constexpr auto kPromptly = 1s;

std::chrono::milliseconds pingTime(int port) {
  auto start = Clock::now();
  RawAnswer a = test::rawRequest(port, "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_EQ(a.status, 200);
  return took;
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

TEST(Connections, HundredsOfIdleAndTricklingConnectionsDoNotStarveOthers) {
  TestServer server;
  std::vector<RawSocket> open;
  for (int i = 0; i < 500; ++i) {
    open.emplace_back(server.port());
    ASSERT_TRUE(open.back().connected()) << i;
    // Half of them start a request and never finish it.
    if (i % 2 == 1) open.back().send("GET /api/ping HTTP/1.1\r\nHo");
  }
  std::this_thread::sleep_for(200ms);
  for (int round = 0; round < 3; ++round) {
    EXPECT_LT(pingTime(server.port()), kPromptly) << round;
    for (size_t i = 1; i < open.size(); i += 2) open[i].send("s");
  }
  // A signed-in client doing real work is not held up either.
  Client cashier = test::signedIn(server, "kofi", "sales");
  auto start = Clock::now();
  EXPECT_EQ(cashier.get("/api/me").status, 200);
  EXPECT_LT(Clock::now() - start, kPromptly);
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
  RawSocket s(server.port(), 5s);
  auto start = Clock::now();
  std::string head = "GET /api/ping HTTP/1.1\r\nX-Slow: ";
  // A byte every 150 ms: each read is quick, the whole head is not.
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (size_t i = 0; !stop && s.send(std::string(1, head[i % head.size()])); ++i)
      std::this_thread::sleep_for(150ms);
  });
  RawAnswer a = s.read();
  auto took = Clock::now() - start;
  stop = true;
  trickle.join();
  EXPECT_EQ(a.status, 408);
  EXPECT_EQ(a.json()["error"], "The request took too long to arrive.");
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 3s);
}

TEST(Connections, IdleAndStalledConnectionsAreClosed) {
  TestServer server({}, true, shortLimits());
  struct Case {
    const char* name;
    std::string sent;
    int status;  // the answer before the close; 0 for none
  } cases[] = {
      {"nothing sent", "", 0},
      {"idle after an answer", "GET /api/ping HTTP/1.1\r\n\r\n", 200},
      {"a body that stops", "POST /api/login HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 408},
  };
  for (const auto& c : cases) {
    RawSocket s(server.port(), 5s);
    auto start = Clock::now();
    s.send(c.sent);
    if (c.status) EXPECT_EQ(s.read().status, c.status) << c.name;
    EXPECT_TRUE(s.closedByServer()) << c.name;
    EXPECT_LT(Clock::now() - start, 3s) << c.name;
  }
}

TEST(Connections, TheLongestIdleConnectionMakesRoomForANewOne) {
  ServerLimits limits;
  limits.maxConnections = 20;
  TestServer server({}, true, limits);
  std::vector<RawSocket> open;
  for (int i = 0; i < 30; ++i) {
    open.emplace_back(server.port(), 3s);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_LT(pingTime(server.port()), kPromptly);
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
      {"GET", "/api/probe/slow", kPublic, [&](App&, Request&, const User*) -> Reply {
         inside = true;
         std::this_thread::sleep_for(300ms);
         return json{{"slow", true}};
       }}};
  HttpServer server;
  ASSERT_TRUE(server.bind(0));
  int port = server.port();
  server.start(std::make_unique<Router>(app.app(), routes));
  RawSocket idle(port);
  RawAnswer answer;
  std::thread client([&] {
    answer = test::rawRequest(port, "GET /api/probe/slow HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  });
  while (!inside) std::this_thread::sleep_for(1ms);
  server.stop(5s);
  client.join();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("connection"), "close");
  EXPECT_TRUE(idle.closedByServer());
  EXPECT_FALSE(RawSocket(port).connected());
}

}  // namespace
}  // namespace zemora
