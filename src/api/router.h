// The request handler: API routes behind the common wrapper, the built-in
// ping and catch-all answers, and the web client's files.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/request.h"

namespace zemora {

struct App;

enum Access { kPublic = 0, kSignedIn = 1, kAdmin = 2 };

// The largest request body a route takes: JSON requests stay well under
// the first (a held bill or an import is a few MiB); a route that takes a
// raw file upload says so with the second.
inline constexpr size_t kJsonBodyLimit = 4u << 20;     // 4 MiB
inline constexpr size_t kUploadBodyLimit = 32u << 20;  // 32 MiB

// A route that runs without the wrapper makes its own host, header and
// access checks and takes `App::mu` itself.
using RawHandler =
    std::function<void(App&, const httplib::Request&, httplib::Response&, const Request&)>;

struct Route {
  std::string method;  // "GET", "POST", "PUT", "DELETE"
  std::string path;    // "/api/products/{id}"
  int access = kPublic;
  hfunc handler;             // wrapped
  RawHandler raw = nullptr;  // or unwrapped
  size_t maxBody = kJsonBodyLimit;
};

class Router {
 public:
  Router(App& app, std::vector<Route> routes);
  // Answers one request (any method, any path).
  void handle(const httplib::Request& req, httplib::Response& res) const;
  // The largest body the server reads for a request to that method and
  // path, known before the body is read.
  size_t bodyLimit(const std::string& method, const std::string& path) const;

 private:
  struct Match {
    const Route* route = nullptr;
    std::map<std::string, std::string> params;
  };
  Match match(const std::string& method, const std::string& path) const;
  void wrapped(const Route& r, Request& req) const;

  App& app_;
  std::vector<Route> routes_;
};

// Headers put on every answer of the server.
httplib::Headers commonHeaders();

}  // namespace zemora
