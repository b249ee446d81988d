// A bare TCP connection to the test server, for requests no well-behaved
// HTTP client would send: broken heads, slow or endless bodies, many
// connections at once.
#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/wait.h"

namespace zemora::test {

struct RawAnswer {
  int status = 0;                                   // 0 when no whole answer came
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lowerName) const;
  nlohmann::json json() const;  // null when the body is not JSON
};

// A connection to 127.0.0.1:port that takes in almost nothing: a 4 KiB
// receive window, reads waiting at most 60 s. -1 when it is refused.
int connectSmallWindow(int port);

class RawSocket {
 public:
  // Connects to 127.0.0.1:port; every read waits at most `timeout`.
  explicit RawSocket(int port, std::chrono::milliseconds timeout = kEventBudget);
  ~RawSocket();
  RawSocket(RawSocket&& other) noexcept;
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // False when the server closed or reset the connection.
  bool send(const std::string& bytes);
  // One answer (status line, headers, a body of Content-Length bytes, none
  // for an answer to HEAD); status 0 when the connection ended or the wait
  // ran out first.
  RawAnswer read(bool toHead = false);
  // True when the server has closed the connection (reads end of stream or
  // a reset) within the wait; bytes that come before are skipped.
  bool closedByServer();

 private:
  bool fill();
  int fd_ = -1;
  std::string buf_;
};

// Sends `request` on a new connection and reads one answer.
RawAnswer rawRequest(int port, const std::string& request);

}  // namespace zemora::test
