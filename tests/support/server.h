// The real server, in this process, on an ephemeral loopback port with a
// temporary data folder; and an HTTP client that talks to it like the web
// client does (the "X-Zemora" header, the session cookie).
#pragma once

#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/router.h"
#include "app/app.h"
#include "http/server.h"
#include "store/user.h"
#include "support/temp_dir.h"

namespace zemora::test {

using json = nlohmann::json;

struct Resp {
  int status = 0;
  std::string text;
  httplib::Headers headers;
  json body;  // the parsed body; null when it is not JSON
  std::string header(const std::string& name) const;
  // body["error"] as text, "" when absent
  std::string error() const;
};

// Sets the program's clock to noon today (it runs on from there): a test
// that compares days then never sees the day turn, nor a day of 23 or 25
// hours when it moves the clock by whole days.
void setClockToNoon();

// Starts with the clock at noon (setClockToNoon).
class TestServer {
 public:
  // Serves the program's own route table, or `routes` when given.
  explicit TestServer(std::vector<Route> routes = {}, bool useTable = true,
                      ServerLimits limits = {});
  ~TestServer();

  App& app() { return *app_; }
  Pool& db() { return *app_->ctx.db; }
  int port() const { return server_->port(); }
  const std::string& dataDir() const { return dir_.path(); }
  HttpServer& http() { return *server_; }

 private:
  TempDir dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<HttpServer> server_;
};

class Client {
 public:
  explicit Client(int port);

  Resp get(const std::string& path, const httplib::Headers& extra = {});
  Resp post(const std::string& path, const json& body = json::object(),
            const httplib::Headers& extra = {});
  Resp put(const std::string& path, const json& body = json::object(),
           const httplib::Headers& extra = {});
  Resp del(const std::string& path, const httplib::Headers& extra = {});
  // A request exactly as given: no automatic headers but the cookie.
  Resp raw(const std::string& method, const std::string& path, const std::string& body,
           const httplib::Headers& headers);

  // The session cookie sent with every request ("" for none).
  std::string session;

 private:
  Resp finish(httplib::Result res);
  httplib::Headers withDefaults(const httplib::Headers& extra, bool write);
  int port_;
  std::unique_ptr<httplib::Client> cli_;
};

// The PIN of every user that addUser makes.
inline constexpr const char* kTestPin = "1234";
// The stored hash of kTestPin, made once per process.
const std::string& testPinHash();

// Puts a user straight into the database (PIN kTestPin) and returns it.
User addUser(Pool& db, const std::string& username, const std::string& role,
             const std::string& fullName = "");

// Opens a session for the user and returns the cookie token.
std::string openSession(Pool& db, int64_t userId);

// A signed-in client: adds the user and opens a session for it.
Client signedIn(TestServer& server, const std::string& username, const std::string& role,
                User* out = nullptr);

}  // namespace zemora::test
