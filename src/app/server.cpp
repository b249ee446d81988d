#include "app/server.h"

#include <sys/socket.h>

#include <chrono>

#include "util/log.h"

namespace zemora {
namespace {
constexpr size_t kBodyLimit = 33554432;  // 32 MiB
}

HttpServer::HttpServer() {
  // Each connection gets a thread; tills, the window and a browser may keep
  // several connections open at once.
  svr_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // A connection that stalls while sending gives up after 10 seconds, so it
  // never holds the database lock for long.
  svr_.set_read_timeout(std::chrono::seconds(10));
  svr_.set_payload_max_length(kBodyLimit);
  svr_.set_default_headers(commonHeaders());
  // Answers go out as headers then body; without this, Nagle's algorithm
  // holds the body back until the client's delayed ACK (tens of ms).
  svr_.set_tcp_nodelay(true);
  // Only SO_REUSEADDR: a second process must not be able to share the port,
  // or it would never find the copy that already serves it.
  svr_.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    router_->handle(req, res);
  };
  svr_.Get(".*", handler);
  svr_.Post(".*", handler);
  svr_.Put(".*", handler);
  svr_.Delete(".*", handler);
  svr_.Patch(".*", handler);
  svr_.Options(".*", handler);
}

HttpServer::~HttpServer() {
  if (thread_.joinable()) {
    svr_.stop();
    thread_.join();
  }
}

bool HttpServer::bind(int port) {
  if (port == 0) {
    port_ = svr_.bind_to_any_port("127.0.0.1");
    return port_ > 0;
  }
  if (!svr_.bind_to_port("127.0.0.1", port)) return false;
  port_ = port;
  return true;
}

void HttpServer::start(std::unique_ptr<Router> router) {
  router_ = std::move(router);
  auto done = done_;
  thread_ = std::thread([this, done] {
    if (!svr_.listen_after_bind()) logLine("server: stopped with an error");
    *done = true;
  });
  while (!svr_.is_running() && !*done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpServer::stop(std::chrono::seconds grace) {
  if (!thread_.joinable()) return;
  svr_.stop();
  auto deadline = std::chrono::steady_clock::now() + grace;
  while (!*done_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (*done_) {
    thread_.join();
  } else {
    logLine("server: requests still running after the grace period");
    thread_.detach();
  }
}

}  // namespace zemora
