/*
 * Runs an HTTP server inside the test process that plays the online service. Each handler first
 * records the request, then lets the switches answer in its place, and gives its normal answer
 * only if none did. Handlers run on the server's threads while the test sets switches and reads
 * results from its own, so the state they share is guarded by one mutex. A condition variable
 * carries the hold: the test waits for a sync to arrive, then lets its answer go.
 */
#include "fake_service.h"

#include <chrono>

#include "support/serve_thread.h"
#include "support/wait.h"
#include "util/text.h"

namespace zemora::test {

namespace {
constexpr auto kBound = kEventBudget;  // no test waits longer
}

FakeService::FakeService() {
  auto record = [this](const httplib::Request& req) {
    ServiceCall c{req.method, req.path, {}, req.body, nullptr};
    for (const auto& [k, v] : req.headers) c.headers[toLower(k)] = v;
    // With exceptions off, a malformed body becomes a discarded value instead of throwing in the
    // handler. It is not an object, so salesOf() skips it.
    if (req.path == "/v1/online/sync") c.sync = json::parse(req.body, nullptr, false);
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(c));
  };
  // The captures copy `record`, which is local to the constructor while the handlers live on in
  // the server.
  server_.Post("/v1/online/sync", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    bool handled = false;
    answerSwitches(req, res, handled);
    if (handled) return;
    // Locked only now because record() and answerSwitches() take the same mutex themselves, and it
    // is not recursive.
    std::unique_lock lock(mu_);
    if (hold_) {
      held_ = true;
      cv_.notify_all();
      // Waiting gives up the lock, so release() and other handlers can still get in. If the time
      // runs out, the sync is answered anyway.
      cv_.wait_for(lock, kBound, [&] { return released_; });
    }
    res.set_content(json{{"phones", phones_}}.dump(), "application/json");
  });
  auto plain = [=, this](json answer) {
    return [=, this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      bool handled = false;
      answerSwitches(req, res, handled);
      if (!handled) res.set_content(answer.dump(), "application/json");
    };
  };
  server_.Post("/v1/online/pair", plain({{"url", "https://phone.example/p"},
                                         {"code", "K7Q2"},
                                         {"expires_at", "2026-01-01T10:00:00Z"}}));
  server_.Post("/v1/online/signout-all", plain({{"signed_out", 3}}));
  server_.Post("/v1/online/off", plain(json::object()));
  server_.Post("/v1/online/backup", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    bool handled = false;
    answerSwitches(req, res, handled);
    if (handled) return;
    std::lock_guard lock(mu_);
    uploaded_ = req.body;
    res.set_content("{}", "application/json");
  });
  server_.Get("/v1/online/backups", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    bool handled = false;
    answerSwitches(req, res, handled);
    if (handled) return;
    std::lock_guard lock(mu_);
    res.set_content(json{{"backups", backups_}}.dump(), "application/json");
  });
  // Any whole number matches, a negative one too, and gets the same body. The id asked for can be
  // read from the recorded path.
  server_.Get(R"(/v1/online/backups/(-?\d+))",
              [=, this](const httplib::Request& req, httplib::Response& res) {
                record(req);
                bool handled = false;
                answerSwitches(req, res, handled);
                if (handled) return;
                std::lock_guard lock(mu_);
                res.set_content(download_, "application/gzip");
              });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake service: cannot bind");
  thread_ = test::serveInBackground(server_);
  // Stopping before the accept loop runs would not end it: wait for it.
  auto until = std::chrono::steady_clock::now() + kBound;
  while (!server_.is_running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FakeService::~FakeService() {
  // Must come first: a handler still holding a sync would keep the join below waiting until its
  // time ran out.
  release();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

// The first switch that is on wins: redirect, then refused key, then failure status. With
// refuseKey(true) and failWith(503, "") the answer is 401.
void FakeService::answerSwitches(const httplib::Request&, httplib::Response& res, bool& handled) {
  std::lock_guard lock(mu_);
  if (!redirect_.empty()) {
    res.status = 302;
    res.set_header("Location", redirect_);
    handled = true;
  } else if (refuse_) {
    res.status = 401;
    res.set_content(R"({"error":"This shop's key was withdrawn.","code":"token"})",
                    "application/json");
    handled = true;
  } else if (failStatus_) {
    res.status = failStatus_;
    if (!failBody_.empty()) res.set_content(failBody_, "application/json");
    handled = true;
  }
}

std::vector<ServiceCall> FakeService::calls() {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<ServiceCall> FakeService::calls(const std::string& path) {
  std::vector<ServiceCall> out;
  for (auto& c : calls())
    if (c.path == path) out.push_back(c);
  return out;
}

void FakeService::clear() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

std::vector<std::pair<int64_t, std::string>> FakeService::salesOf(const std::string& epoch) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (auto& c : calls("/v1/online/sync")) {
    // A missing epoch reads as null, which equals no string, so that call is skipped.
    if (!c.sync.is_object() || c.sync["epoch"] != epoch) continue;
    for (auto& s : c.sync["sales"]) out.emplace_back(s["id"].get<int64_t>(), s["status"]);
  }
  return out;
}

void FakeService::refuseKey(bool on) {
  std::lock_guard lock(mu_);
  refuse_ = on;
}

void FakeService::failWith(int status, std::string body) {
  std::lock_guard lock(mu_);
  failStatus_ = status;
  failBody_ = std::move(body);
}

void FakeService::redirectTo(std::string url) {
  std::lock_guard lock(mu_);
  redirect_ = std::move(url);
}

void FakeService::setPhones(int n) {
  std::lock_guard lock(mu_);
  phones_ = n;
}

void FakeService::holdSyncs(bool on) {
  std::lock_guard lock(mu_);
  // Switching on clears both flags; a `released_` left from an earlier hold would let the next
  // sync straight through.
  hold_ = on;
  // Turning it off must not catch a held answer that was just let go.
  if (on) held_ = released_ = false;
}

bool FakeService::waitHeld() {
  std::unique_lock lock(mu_);
  // False means that no sync arrived in time.
  return cv_.wait_for(lock, kBound, [&] { return held_; });
}

void FakeService::release() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock, so a handler between checking the flag and going to sleep cannot miss
    // the wake-up.
    released_ = true;
  }
  cv_.notify_all();
}

void FakeService::setBackups(json list) {
  std::lock_guard lock(mu_);
  backups_ = std::move(list);
}

void FakeService::setDownload(std::string body) {
  std::lock_guard lock(mu_);
  download_ = std::move(body);
}

std::string FakeService::uploaded() {
  std::lock_guard lock(mu_);
  return uploaded_;
}

}  // namespace zemora::test
