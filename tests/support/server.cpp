#include "support/server.h"

#include <csignal>
#include <cstdlib>

#include "accounts/password.h"
#include "accounts/session.h"
#include "api/web_files.h"
#include "app/routes.h"
#include "store/clock.h"
#include "store/settings.h"
#include "support/ports.h"

namespace zemora::test {

namespace {
// Set before any test runs, since the program reads it once: an update
// check that finds no feed setting (a fresh or restored database) asks a
// port of this computer where nobody listens, never the maker's feed.
const bool kFeedOnLoopback =
    ::setenv("ZEMORA_UPDATE_FEED", (std::string(kNobodyListens) + "/update.json").c_str(), 0) == 0;
}  // namespace

std::string Resp::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::string Resp::error() const {
  if (body.is_object() && body.contains("error") && body["error"].is_string())
    return body["error"].get<std::string>();
  return "";
}

void setClockToNoon() {
  resetClock();
  auto noon = parseLocalTime(todayStr() + " 12:00:00");
  if (noon) shiftClock(std::chrono::duration_cast<std::chrono::seconds>(*noon - clockNow()));
}

TestServer::TestServer(std::vector<Route> routes, bool useTable, ServerLimits limits) {
  setClockToNoon();
  app_ = NewApp(dir_.path(), builtInWebFiles());
  // Exports stay in the test's folder, and nothing is opened on the desktop.
  app_->folders.documentsDir = dir_ / "Documents";
  app_->folders.opener = "true";
  // Update checks from a test stay on this machine: nothing listens on
  // port 1, so they fail at once.
  setSettings(*app_->ctx.db, json{{"update_feed", std::string(kNobodyListens) + "/update.json"}});
  if (useTable) {
    auto table = apiRoutes(*app_);
    for (auto& r : routes) table.push_back(std::move(r));
    routes = std::move(table);
  }
  server_ = std::make_unique<HttpServer>(limits);
  if (!server_->bind(0)) throw std::runtime_error("cannot bind a test port");
  server_->start(makeRouter(*app_, std::move(routes)));
}

TestServer::~TestServer() {
  server_->stop(std::chrono::seconds(5));
  server_.reset();
  app_->Close();
  resetClock();
}

Client::Client(int port) : port_(port), cli_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
  // A server that closes while the client still sends fails that request;
  // it must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  cli_->set_read_timeout(std::chrono::seconds(60));
  cli_->set_keep_alive(true);
  // Like a browser: a request's body is not held back behind its headers.
  cli_->set_tcp_nodelay(true);
}

httplib::Headers Client::withDefaults(const httplib::Headers& extra, bool write) {
  httplib::Headers h = extra;
  if (write && h.find("X-Zemora") == h.end()) h.emplace("X-Zemora", "1");
  if (!session.empty() && h.find("Cookie") == h.end())
    h.emplace("Cookie", std::string(kSessionCookie) + "=" + session);
  return h;
}

Resp Client::finish(httplib::Result res) {
  Resp r;
  if (!res) {
    r.status = -1;
    r.text = httplib::to_string(res.error());
    return r;
  }
  r.status = res->status;
  r.text = res->body;
  r.headers = res->headers;
  r.body = json::parse(r.text, nullptr, false);
  if (r.body.is_discarded()) r.body = nullptr;
  // Follow the session cookie like a browser would.
  for (auto [it, end] = res->headers.equal_range("Set-Cookie"); it != end; ++it) {
    const std::string& c = it->second;
    std::string prefix = std::string(kSessionCookie) + "=";
    if (c.rfind(prefix, 0) == 0) session = c.substr(prefix.size(), c.find(';') - prefix.size());
  }
  return r;
}

Resp Client::get(const std::string& path, const httplib::Headers& extra) {
  return finish(cli_->Get(path.c_str(), withDefaults(extra, false)));
}

Resp Client::post(const std::string& path, const json& body, const httplib::Headers& extra) {
  return finish(
      cli_->Post(path.c_str(), withDefaults(extra, true), body.dump(), "application/json"));
}

Resp Client::put(const std::string& path, const json& body, const httplib::Headers& extra) {
  return finish(
      cli_->Put(path.c_str(), withDefaults(extra, true), body.dump(), "application/json"));
}

Resp Client::del(const std::string& path, const httplib::Headers& extra) {
  return finish(cli_->Delete(path.c_str(), withDefaults(extra, true)));
}

Resp Client::raw(const std::string& method, const std::string& path, const std::string& body,
                 const httplib::Headers& headers) {
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.headers = withDefaults(headers, false);
  req.body = body;
  if (!body.empty() && req.headers.find("Content-Type") == req.headers.end())
    req.headers.emplace("Content-Type", "application/json");
  return finish(cli_->send(req));
}

const std::string& testPinHash() {
  // Hashing is slow on purpose: once per process is enough.
  static const std::string hash = hashPassword(kTestPin);
  return hash;
}

User addUser(Pool& db, const std::string& username, const std::string& role,
             const std::string& fullName) {
  std::string name = fullName.empty() ? username : fullName;
  int64_t id = db.insert(
      "INSERT INTO users(username, full_name, role, pass_hash, active, created_at) "
      "VALUES(?,?,?,?,1,?)",
      {username, name, role, testPinHash(), nowStr()});
  return User{id, username, name, role};
}

std::string openSession(Pool& db, int64_t userId) {
  Token t = newToken();
  db.exec("INSERT INTO sessions(token_hash, user_id, created_at, last_seen_at) VALUES(?,?,?,?)",
          {t.hash, userId, nowStr(), nowStr()});
  return t.token;
}

Client signedIn(TestServer& server, const std::string& username, const std::string& role,
                User* out) {
  User u = addUser(server.db(), username, role);
  if (out) *out = u;
  Client c(server.port());
  c.session = openSession(server.db(), u.id);
  return c;
}

}  // namespace zemora::test
