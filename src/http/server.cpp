#include "http/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/http_answer.h"
#include "http/http_reader.h"
#include "platform/allocator.h"
#include "util/log.h"

namespace zemora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
constexpr size_t kReadChunk = 64 * 1024;
// After an answer that ends a connection, what the client still sends is
// read and thrown away for a while: a client that writes its whole body
// before reading gets to see the answer instead of a reset. Nothing read
// here is kept.
constexpr auto kDrainTime = std::chrono::seconds(5);
constexpr auto kDrainQuiet = std::chrono::seconds(1);
constexpr size_t kDrainBytes = 64u << 20;
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
// A streamed body is read from its source this much at a time, as the
// socket takes it.
constexpr size_t kStreamPiece = 256 * 1024;
// After a request body or an answer this large, freed memory is handed back.
constexpr size_t kLargeRequest = 1u << 20;
// Answers of up to this size may use the whole held budget; larger ones
// only the part that leaves room for requests coming in (a sale must get
// through while slow readers hold long lists).
constexpr size_t kSmallAnswer = 64 * 1024;
constexpr auto kBusyLogEvery = std::chrono::seconds(60);

struct Conn {
  enum class Phase { Reading, Working, Writing, Draining, Closed };
  Conn(uint64_t id, int fd, RequestReader reader) : id(id), fd(fd), reader(std::move(reader)) {}
  uint64_t id;
  int fd;
  RequestReader reader;
  Phase phase = Phase::Reading;
  std::string out;
  size_t sent = 0;
  std::string body;                  // the answer's body, sent after `out`
  std::shared_ptr<BodyStream> rest;  // the body still to pull after `out`
  bool closeAfter = false;
  bool gone = false;           // the peer went away while a worker had the request
  Clock::time_point since;     // began waiting for this request, or draining
  Clock::time_point progress;  // last byte read or written
  size_t drained = 0;
  std::string peerIp;
  int peerPort = -1;
  size_t held = 0;         // bytes counted in Core::held: request and answer
  size_t workingBody = 0;  // the body a worker holds
  uint32_t events = 0;     // what epoll watches for
};

struct Job {
  uint64_t conn;
  httplib::Request req;
  bool keepAlive;
};

struct Finished {
  uint64_t conn;
  OutgoingAnswer answer;
  bool keepAlive;
  bool refusable;  // a read-only request: "busy" instead of its answer does no harm
};

}  // namespace

struct HttpServer::Core {
  explicit Core(ServerLimits l) : limits(l) {}
  ~Core();

  ServerLimits limits;
  int listenFd = -1;
  int epfd = -1;
  int wakeFd = -1;
  int port = 0;
  std::unique_ptr<RequestHandler> handler;
  std::thread loop;
  std::vector<std::thread> workers;

  // Shared between the loop and the workers.
  std::mutex mu;
  std::condition_variable jobReady;
  std::condition_variable workerIdle;
  std::deque<Job> jobs;
  std::vector<Finished> finished;
  bool workersQuit = false;
  int busy = 0;
  std::atomic<bool> stopping{false};
  std::atomic<Clock::rep> stopDeadline{0};

  // The loop's own.
  std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns;
  std::vector<uint64_t> dead;  // closed, freed once no call uses them
  uint64_t nextId = 2;
  size_t held = 0;
  std::atomic<size_t> heldNow{0}, heldPeak{0};  // `held`, for other threads
  Clock::time_point busyLogged{};
  bool listening = false;
  Clock::time_point listenPausedUntil{};
  bool stopBegun = false;

  void wake();
  void runLoop();
  void runWorker();

  void acceptAll();
  bool evictOne();
  void setInterest(Conn& c, uint32_t events);
  void account(Conn& c);
  void setHeld(size_t now);
  bool roomForAnswer(size_t size) const;
  void onReadable(Conn& c);
  void onStep(Conn& c, RequestReader::Step step);
  void dispatch(Conn& c);
  void onFinished(Finished f);
  void answerFault(Conn& c, int status, const std::string& message);
  void writeSome(Conn& c);
  void drain(Conn& c);
  void closeConn(Conn& c);
  void reap();
  void sweep(Clock::time_point now);
  void beginStop();
  bool anyRunning() const;
};

HttpServer::Core::~Core() {
  for (int fd : {listenFd, epfd, wakeFd})
    if (fd >= 0) ::close(fd);
}

void HttpServer::Core::wake() {
  uint64_t one = 1;
  if (::write(wakeFd, &one, sizeof one) < 0) {
    // The counter is already set; the loop wakes anyway.
  }
}

void HttpServer::Core::setInterest(Conn& c, uint32_t events) {
  if (c.events == events) return;
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = c.id;
  epoll_ctl(epfd, EPOLL_CTL_MOD, c.fd, &ev);
  c.events = events;
}

void HttpServer::Core::setHeld(size_t now) {
  held = now;
  heldNow.store(now, std::memory_order_relaxed);
  if (now > heldPeak.load(std::memory_order_relaxed))
    heldPeak.store(now, std::memory_order_relaxed);
}

void HttpServer::Core::account(Conn& c) {
  size_t now = c.reader.held() + c.workingBody + c.out.size() + c.body.size();
  setHeld(held - c.held + now);
  c.held = now;
}

// Whether an answer of `size` bytes may wait in memory for its reader.
bool HttpServer::Core::roomForAnswer(size_t size) const {
  size_t limit =
      size <= kSmallAnswer ? limits.heldBudget : limits.heldBudget - limits.heldBudget / 4;
  return held + size <= limit;
}

void HttpServer::Core::closeConn(Conn& c) {
  if (c.phase == Conn::Phase::Closed) return;
  ::close(c.fd);
  c.rest.reset();
  std::string().swap(c.out);
  std::string().swap(c.body);
  setHeld(held - c.held);
  c.held = 0;
  c.phase = Conn::Phase::Closed;
  dead.push_back(c.id);
}

void HttpServer::Core::reap() {
  for (uint64_t id : dead) conns.erase(id);
  dead.clear();
}

void HttpServer::Core::acceptAll() {
  reap();
  for (int i = 0; i < 64; ++i) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int fd =
        accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: make room, or stop taking connections briefly.
        if (evictOne()) {
          reap();
          continue;
        }
        listening = false;
        epoll_event ev{};
        ev.data.u64 = kListenId;
        epoll_ctl(epfd, EPOLL_CTL_MOD, listenFd, &ev);
        listenPausedUntil = Clock::now() + kSweepEvery;
      }
      return;
    }
    if (conns.size() >= limits.maxConnections) {
      if (!evictOne()) {
        ::close(fd);
        continue;
      }
      reap();
    }
    int yes = 1;
    // Answers go out as headers then body; without this, Nagle's algorithm
    // holds the body back until the client's delayed ACK (tens of ms).
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    uint64_t id = nextId++;
    RequestReader reader(
        ReaderLimits{limits.maxHeadBytes, limits.maxHeaders},
        [this](const httplib::Request& r) { return handler->bodyLimit(r.method, r.path); });
    auto conn = std::make_unique<Conn>(id, fd, std::move(reader));
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    conn->peerIp = ip;
    conn->peerPort = ntohs(addr.sin_port);
    conn->since = conn->progress = Clock::now();
    conn->events = EPOLLIN;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = id;
    if (epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
      ::close(fd);
      continue;
    }
    conns.emplace(id, std::move(conn));
  }
}

// Closes the connection that has waited longest without a worker or an
// answer in flight (one already closing first); false when there is none.
bool HttpServer::Core::evictOne() {
  Conn* pick = nullptr;
  for (auto& [id, c] : conns) {
    if (c->phase != Conn::Phase::Reading && c->phase != Conn::Phase::Draining) continue;
    bool better = !pick || (c->phase == Conn::Phase::Draining && pick->phase != c->phase) ||
                  (c->phase == pick->phase && c->since < pick->since);
    if (better) pick = c.get();
  }
  if (!pick) return false;
  closeConn(*pick);
  return true;
}

void HttpServer::Core::onReadable(Conn& c) {
  char buf[kReadChunk];
  // A few reads at most, so that one fast sender does not hold up the rest.
  for (int round = 0; round < 4 && c.phase == Conn::Phase::Reading; ++round) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) {
      closeConn(c);
      return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) closeConn(c);
      return;
    }
    c.progress = Clock::now();
    RequestReader::Step step = c.reader.feed(buf, static_cast<size_t>(n));
    account(c);
    if (held > limits.heldBudget) {
      answerFault(c, 503, "The app is busy. Please try again in a moment.");
      return;
    }
    onStep(c, step);
    if (static_cast<size_t>(n) < sizeof buf) return;
  }
}

void HttpServer::Core::onStep(Conn& c, RequestReader::Step step) {
  switch (step) {
    case RequestReader::Step::More:
      if (c.reader.takeContinue()) {
        size_t len = std::char_traits<char>::length(kContinueBytes);
        if (::send(c.fd, kContinueBytes, len, MSG_NOSIGNAL) != static_cast<ssize_t>(len))
          closeConn(c);
      }
      return;
    case RequestReader::Step::Done:
      dispatch(c);
      return;
    case RequestReader::Step::Fault:
      answerFault(c, c.reader.fault().status, c.reader.fault().message);
      return;
  }
}

void HttpServer::Core::dispatch(Conn& c) {
  c.reader.takeContinue();
  Job job{c.id, c.reader.take(), c.reader.keepAlive() && !stopping};
  job.req.remote_addr = c.peerIp;
  job.req.remote_port = c.peerPort;
  job.req.local_addr = "127.0.0.1";
  job.req.local_port = port;
  c.workingBody = job.req.body.size();
  account(c);
  c.phase = Conn::Phase::Working;
  // Nothing more is read until the answer is out; the peer hanging up is
  // still reported.
  setInterest(c, 0);
  {
    std::lock_guard lock(mu);
    jobs.push_back(std::move(job));
  }
  jobReady.notify_one();
}

void HttpServer::Core::runWorker() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mu);
      jobReady.wait(lock, [&] { return workersQuit || !jobs.empty(); });
      if (workersQuit) return;
      job = std::move(jobs.front());
      jobs.pop_front();
      ++busy;
    }
    httplib::Response res;
    res.headers = commonHeaders();
    try {
      handler->handle(job.req, res);
    } catch (const std::exception& e) {
      logLine(std::string("server: fault answering ") + job.req.method + " " + job.req.path + ": " +
              e.what());
      res = frameAnswer(500, "Something went wrong inside the app. Please try again.");
    }
    bool keepAlive = job.keepAlive && !stopping;
    bool refusable = job.req.method == "GET" || job.req.method == "HEAD";
    bool large = job.req.body.size() >= kLargeRequest;
    std::string method = std::move(job.req.method);
    job.req = httplib::Request();
    Finished done{job.conn, {}, keepAlive, refusable};
    try {
      done.answer = answerParts(method, res, keepAlive);
    } catch (const std::exception& e) {
      logLine(std::string("server: fault writing an answer: ") + e.what());
      httplib::Response fault =
          frameAnswer(500, "Something went wrong inside the app. Please try again.");
      done.answer = {answerBytes(method, fault, keepAlive), {}, nullptr};
    }
    // What a large request or answer was built from is freed by now, in
    // blocks too small to go back to the system by themselves.
    if (large || done.answer.body.size() >= kLargeRequest) platform::returnFreeMemory();
    {
      std::lock_guard lock(mu);
      finished.push_back(std::move(done));
      --busy;
    }
    workerIdle.notify_all();
    wake();
  }
}

void HttpServer::Core::onFinished(Finished f) {
  auto it = conns.find(f.conn);
  if (it == conns.end() || it->second->phase != Conn::Phase::Working) return;
  Conn& c = *it->second;
  if (c.gone) {
    closeConn(c);
    return;
  }
  c.workingBody = 0;
  account(c);
  // Answers wait here as long as their reader takes: they count against
  // the same budget as requests, and past it a read-only request is told
  // to come back instead. A change that was made keeps its answer.
  if (f.refusable && !roomForAnswer(f.answer.heldBytes(kStreamPiece))) {
    Clock::time_point now = Clock::now();
    if (now - busyLogged >= kBusyLogEvery) {
      busyLogged = now;
      logLine("server: answers waiting for slow readers fill the memory budget; answering busy");
    }
    answerFault(c, 503, "The app is busy. Please try again in a moment.");
    return;
  }
  c.out = std::move(f.answer.bytes);
  c.body = std::move(f.answer.body);
  c.rest = std::move(f.answer.rest);
  account(c);
  c.sent = 0;
  c.closeAfter = !f.keepAlive;
  c.phase = Conn::Phase::Writing;
  c.progress = Clock::now();
  writeSome(c);
}

void HttpServer::Core::answerFault(Conn& c, int status, const std::string& message) {
  c.reader.drop();
  std::string().swap(c.body);
  c.rest.reset();
  httplib::Response res = frameAnswer(status, message);
  c.out = answerBytes("", res, false);
  account(c);
  c.sent = 0;
  c.closeAfter = true;
  c.phase = Conn::Phase::Writing;
  c.progress = Clock::now();
  writeSome(c);
}

void HttpServer::Core::writeSome(Conn& c) {
  while (true) {
    if (c.sent == c.out.size()) {
      c.sent = 0;
      if (!c.body.empty()) {
        c.out.swap(c.body);
        std::string().swap(c.body);
        account(c);
        continue;
      }
      if (!c.rest || c.rest->done()) break;
      c.out.clear();
      if (!c.rest->next(c.out, kStreamPiece)) {
        logLine("server: an answer's body ended early");
        closeConn(c);
        return;
      }
      account(c);
      continue;
    }
    ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += static_cast<size_t>(n);
      c.progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      setInterest(c, EPOLLOUT);
      return;
    }
    closeConn(c);
    return;
  }
  std::string().swap(c.out);
  c.sent = 0;
  c.rest.reset();
  account(c);
  if (stopping) {
    closeConn(c);
    return;
  }
  if (c.closeAfter) {
    // Stop sending, and read what the peer still sends for a moment.
    ::shutdown(c.fd, SHUT_WR);
    c.reader.drop();
    account(c);
    c.phase = Conn::Phase::Draining;
    c.since = c.progress = Clock::now();
    setInterest(c, EPOLLIN);
    return;
  }
  c.phase = Conn::Phase::Reading;
  c.since = c.progress = Clock::now();
  setInterest(c, EPOLLIN);
  RequestReader::Step step = c.reader.next();
  account(c);
  onStep(c, step);
}

void HttpServer::Core::drain(Conn& c) {
  char buf[kReadChunk];
  for (int round = 0; round < 4; ++round) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n > 0) {
      c.drained += static_cast<size_t>(n);
      c.progress = Clock::now();
    }
    if (n <= 0 || c.drained > kDrainBytes) {
      closeConn(c);
      return;
    }
  }
}

void HttpServer::Core::sweep(Clock::time_point now) {
  if (!listening && listenFd >= 0 && !stopBegun && now >= listenPausedUntil) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    epoll_ctl(epfd, EPOLL_CTL_MOD, listenFd, &ev);
    listening = true;
  }
  enum class Act { Close, Late };
  std::vector<std::pair<uint64_t, Act>> acts;
  for (auto& [id, c] : conns) {
    switch (c->phase) {
      case Conn::Phase::Reading:
        if (!c->reader.started()) {
          if (now - c->since >= limits.idleTime) acts.emplace_back(id, Act::Close);
        } else if (c->reader.inHead()) {
          if (now - c->since >= limits.headTime) acts.emplace_back(id, Act::Late);
        } else if (now - c->progress >= limits.stallTime) {
          acts.emplace_back(id, Act::Late);
        }
        break;
      case Conn::Phase::Writing:
        if (now - c->progress >= limits.stallTime) acts.emplace_back(id, Act::Close);
        break;
      case Conn::Phase::Draining:
        if (now - c->since >= kDrainTime || now - c->progress >= kDrainQuiet)
          acts.emplace_back(id, Act::Close);
        break;
      case Conn::Phase::Working:
      case Conn::Phase::Closed:
        break;
    }
  }
  for (auto [id, act] : acts) {
    auto it = conns.find(id);
    if (it == conns.end() || it->second->phase == Conn::Phase::Closed) continue;
    if (act == Act::Close)
      closeConn(*it->second);
    else
      answerFault(*it->second, 408, "The request took too long to arrive.");
  }
}

void HttpServer::Core::beginStop() {
  stopBegun = true;
  if (listenFd >= 0) {
    ::close(listenFd);
    listenFd = -1;
  }
  std::vector<uint64_t> idle;
  for (auto& [id, c] : conns)
    if (c->phase == Conn::Phase::Reading || c->phase == Conn::Phase::Draining) idle.push_back(id);
  for (uint64_t id : idle) closeConn(*conns.at(id));
  reap();
}

bool HttpServer::Core::anyRunning() const {
  for (auto& [id, c] : conns)
    if (c->phase == Conn::Phase::Working || c->phase == Conn::Phase::Writing) return true;
  return false;
}

void HttpServer::Core::runLoop() {
  epoll_event events[128];
  Clock::time_point lastSweep = Clock::now();
  while (true) {
    if (stopping) {
      if (!stopBegun) beginStop();
      if (!anyRunning() || Clock::now().time_since_epoch().count() >= stopDeadline) break;
    }
    int timeout = conns.empty() && listening && !stopping ? -1 : 50;
    int n = epoll_wait(epfd, events, 128, timeout);
    if (n < 0 && errno != EINTR) {
      logLine(std::string("server: ") + std::strerror(errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      uint64_t id = events[i].data.u64;
      uint32_t ev = events[i].events;
      if (id == kListenId) {
        if (!stopBegun) acceptAll();
        continue;
      }
      if (id == kWakeId) {
        uint64_t count;
        if (::read(wakeFd, &count, sizeof count) < 0) {
          // Nothing to read: another wake-up already took it.
        }
        std::vector<Finished> done;
        {
          std::lock_guard lock(mu);
          done.swap(finished);
        }
        for (Finished& f : done) onFinished(std::move(f));
        continue;
      }
      auto it = conns.find(id);
      if (it == conns.end() || it->second->phase == Conn::Phase::Closed) continue;
      Conn& c = *it->second;
      if (ev & (EPOLLERR | EPOLLHUP)) {
        if (c.phase == Conn::Phase::Working) {
          // Its worker still has the request; the answer is dropped later.
          c.gone = true;
          epoll_ctl(epfd, EPOLL_CTL_DEL, c.fd, nullptr);
        } else {
          closeConn(c);
        }
        continue;
      }
      if ((ev & EPOLLIN) && c.phase == Conn::Phase::Reading)
        onReadable(c);
      else if ((ev & EPOLLIN) && c.phase == Conn::Phase::Draining)
        drain(c);
      else if ((ev & EPOLLOUT) && c.phase == Conn::Phase::Writing)
        writeSome(c);
    }
    Clock::time_point now = Clock::now();
    if (now - lastSweep >= kSweepEvery) {
      sweep(now);
      lastSweep = now;
    }
    reap();
  }
  for (auto& [id, c] : conns) closeConn(*c);
  reap();
  if (listenFd >= 0) {
    ::close(listenFd);
    listenFd = -1;
  }
}

HttpServer::HttpServer(ServerLimits limits) : core_(std::make_shared<Core>(limits)) {}

HttpServer::~HttpServer() {
  if (started_) stop(std::chrono::seconds(5));
}

bool HttpServer::bind(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only SO_REUSEADDR: a second process must not be able to share the port,
  // or it would never find the copy that already serves it.
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // A long queue of connections not yet accepted, so that many clients
  // connecting at once are never turned away.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  if (core_->listenFd >= 0) ::close(core_->listenFd);
  core_->listenFd = fd;
  port_ = core_->port = ntohs(addr.sin_port);
  return true;
}

void HttpServer::start(std::unique_ptr<RequestHandler> handler) {
  Core& core = *core_;
  if (started_ || core.listenFd < 0) return;
  raiseOpenFileLimit();
  core.handler = std::move(handler);
  core.epfd = epoll_create1(EPOLL_CLOEXEC);
  core.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenId;
  epoll_ctl(core.epfd, EPOLL_CTL_ADD, core.listenFd, &ev);
  ev.data.u64 = kWakeId;
  epoll_ctl(core.epfd, EPOLL_CTL_ADD, core.wakeFd, &ev);
  core.listening = true;
  // The threads keep the core alive, so one left running past stop() never
  // touches freed memory.
  for (int i = 0; i < core.limits.workers; ++i)
    core.workers.emplace_back([keep = core_] { keep->runWorker(); });
  core.loop = std::thread([keep = core_] { keep->runLoop(); });
  started_ = true;
}

void HttpServer::stop(std::chrono::seconds grace) {
  if (!started_) return;
  started_ = false;
  Core& core = *core_;
  Clock::time_point deadline = Clock::now() + grace;
  core.stopDeadline = deadline.time_since_epoch().count();
  core.stopping = true;
  core.wake();
  core.loop.join();
  std::unique_lock lock(core.mu);
  bool idle = core.workerIdle.wait_until(lock, deadline, [&] { return core.busy == 0; });
  core.workersQuit = true;
  lock.unlock();
  core.jobReady.notify_all();
  for (std::thread& t : core.workers) {
    if (idle)
      t.join();
    else
      t.detach();
  }
  core.workers.clear();
  if (!idle) logLine("server: requests still running after the grace period");
}

size_t HttpServer::heldBytes() const {
  return core_->heldNow.load(std::memory_order_relaxed);
}

size_t HttpServer::peakHeldBytes() const {
  return core_->heldPeak.load(std::memory_order_relaxed);
}

void raiseOpenFileLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
  rlim_t want = lim.rlim_max == RLIM_INFINITY ? rlim_t{1} << 20 : lim.rlim_max;
  if (lim.rlim_cur >= want) return;
  lim.rlim_cur = want;
  setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace zemora
