// The loopback HTTP server that runs the request handler.
//
// One thread owns every connection: it accepts, reads each request whole
// (head and body under their limits and time limits) and writes the
// answers, without tying a thread to a connection. Only complete requests
// reach the small pool of workers that run the request handler, so idle or
// slow connections cost a socket and a buffer, never a worker.
#pragma once

#include <chrono>
#include <memory>

#include "http/request_handler.h"

namespace zemora {

struct ServerLimits {
  // The whole head of a request must arrive within this, counted from when
  // the connection began waiting for it.
  std::chrono::milliseconds headTime{10000};
  // A connection with no request started is closed after this.
  std::chrono::milliseconds idleTime{5000};
  // A body or an answer that makes no progress for this long is dropped.
  std::chrono::milliseconds stallTime{10000};
  size_t maxHeadBytes = 64 * 1024;
  size_t maxHeaders = 100;
  // Past this many connections the one idle longest is closed to make room.
  size_t maxConnections = 4096;
  // Bytes held across all connections at once: requests being read and
  // answers waiting for slow readers.
  size_t heldBudget = 256u << 20;
  int workers = 16;
};

class HttpServer {
 public:
  explicit HttpServer(ServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on 127.0.0.1:port (0: a port chosen by the system).
  // False when the port cannot be had.
  bool bind(int port);
  int port() const { return port_; }

  // Serves with `handler` on threads of its own until stop().
  void start(std::unique_ptr<RequestHandler> handler);

  // No new connections; running requests get up to `grace` to finish and
  // send their answers.
  void stop(std::chrono::seconds grace);

  // The bytes held for requests and answers now, and the most held at once
  // since the start.
  size_t heldBytes() const;
  size_t peakHeldBytes() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  int port_ = 0;
  bool started_ = false;
};

// Raises this process's limit of open files to the most it may have, so
// that many connections at once do not run out of descriptors.
void raiseOpenFileLimit();

}  // namespace zemora
