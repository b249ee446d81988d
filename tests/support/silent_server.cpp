/*
 * Accepts loopback connections on one background thread, reads and drops what they send, and
 * writes nothing back. serve() polls the eventfd, the listening socket and the open connections
 * without a time limit. The destructor and hangUp() set a flag under mu_ and then write to the
 * eventfd to end that wait. News goes the other way through requests_ and heard_, on which
 * waitForRequests() sleeps.
 */
#include "support/silent_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zemora::test {

SilentServer::SilentServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  // sin_port stays 0, so the kernel picks a free port; getsockname() then puts the chosen one into
  // addr.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot listen for the silent server");
  port_ = ntohs(addr.sin_port);
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  // Started last, because serve() uses both descriptors at once.
  thread_ = std::thread([this] { serve(); });
}

SilentServer::~SilentServer() {
  {
    // The flag is set before the write, so the woken thread finds it. The eventfd stays readable
    // until it is read, so a wake-up sent between two polls is not lost.
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  uint64_t one = 1;
  if (::write(wakeFd_, &one, sizeof one) < 0) {
  }
  // The thread polls both descriptors until it ends, so they are closed after the join.
  thread_.join();
  ::close(wakeFd_);
  ::close(listenFd_);
}

bool SilentServer::waitForRequests(size_t count, std::chrono::seconds wait) {
  std::unique_lock lock(mu_);
  return heard_.wait_for(lock, wait, [&] { return requests_ >= count; });
}

void SilentServer::hangUp() {
  {
    std::lock_guard lock(mu_);
    hangUp_ = true;
  }
  uint64_t one = 1;
  if (::write(wakeFd_, &one, sizeof one) < 0) {
  }
}

void SilentServer::serve() {
  // conns[i] and heard[i] belong together, and fds[i + 2] is the same connection in the current
  // round.
  std::vector<int> conns;
  std::vector<bool> heard;
  while (true) {
    std::vector<pollfd> fds = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (int fd : conns) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), -1);
    bool hangUp;
    {
      std::lock_guard lock(mu_);
      if (stop_) break;
      hangUp = hangUp_;
    }
    if (fds[0].revents) {
      uint64_t n;
      if (::read(wakeFd_, &n, sizeof n) < 0) {
      }
    }
    // A connection accepted below has no entry in fds yet, so the read loop stops at the old
    // count.
    size_t polled = conns.size();
    if (fds[1].revents & POLLIN) {
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        conns.push_back(fd);
        heard.push_back(false);
      }
    }
    for (size_t i = 0; i < polled; ++i) {
      if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::recv(conns[i], buf, sizeof buf, 0);
      // Counts a connection once, however many pieces its request comes in.
      if (n > 0 && !heard[i]) {
        heard[i] = true;
        std::lock_guard lock(mu_);
        ++requests_;
        heard_.notify_all();
      }
      // End of stream or an error. The slot is marked and not erased, so that the indexes keep
      // matching fds until the sweep below.
      if (n <= 0) {
        ::close(conns[i]);
        conns[i] = -1;
      }
    }
    for (size_t i = 0; i < conns.size(); ++i) {
      if (hangUp && conns[i] >= 0) {
        ::close(conns[i]);
        conns[i] = -1;
      }
      if (conns[i] < 0) {
        conns.erase(conns.begin() + static_cast<long>(i));
        heard.erase(heard.begin() + static_cast<long>(i));
        // The next element has moved into slot i. At i = 0 this wraps round, and the loop's ++i
        // brings it back to 0.
        --i;
      }
    }
  }
  for (int fd : conns) ::close(fd);
}

}  // namespace zemora::test
