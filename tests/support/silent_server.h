// A server on a loopback port that takes every connection and reads what
// comes but never answers: a hung print service, as far as its clients can
// tell.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zemora::test {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  // Waits until `count` connections have sent something; false when the
  // wait ran out first.
  bool waitForRequests(size_t count, std::chrono::seconds wait);
  // Hangs up on every connection, now and from now on.
  void hangUp();

 private:
  void serve();
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable heard_;
  size_t requests_ = 0;
  bool hangUp_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zemora::test
