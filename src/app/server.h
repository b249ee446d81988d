// The loopback HTTP server that runs the request handler.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "api/router.h"

namespace zemora {

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();

  // Binds 127.0.0.1:port (0: a port chosen by the system). False when the
  // port cannot be had.
  bool bind(int port);
  int port() const { return port_; }

  // Serves with `router` on a thread of its own until stop().
  void start(std::unique_ptr<Router> router);

  // No new connections; running requests get up to `grace` to finish.
  void stop(std::chrono::seconds grace);

 private:
  std::unique_ptr<Router> router_;
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zemora
