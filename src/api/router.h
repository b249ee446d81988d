// The request handler: API routes behind the common wrapper, the built-in
// ping and catch-all answers, and the web client's files.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/request.h"
#include "api/web_files.h"
#include "http/request_handler.h"

namespace zemora {

struct Context;
class Pool;

enum Access { kPublic = 0, kSignedIn = 1, kAdmin = 2 };

// The largest request body a route takes, set per route in the table. A
// body is held whole before its handler runs, so each route gets what its
// requests need and no more: anything anonymous stays small.
inline constexpr size_t kSmallBody = 4u << 10;          // sign-in, no body at all
inline constexpr size_t kJsonBodyLimit = 64u << 10;     // a form: a few texts and numbers
inline constexpr size_t kLargeJsonBody = 4u << 20;      // a bill, a delivery, a held bill
inline constexpr size_t kImportBody = 32u << 20;        // a price list of 100,000 products
inline constexpr size_t kUploadBodyLimit = 32u << 20;  // a raw file

// The most JSON values (arrays, objects and everything in them) a body may
// hold. A parsed value costs many times its text, so the count is checked
// before anything is built.
inline constexpr size_t kJsonValueLimit = 50'000;
inline constexpr size_t kImportValues = 1'000'000;  // 100,000 rows of up to 8 members each

// A route that runs without the wrapper makes its own host, header and
// access checks and takes `Context::mu` itself.
using RawHandler =
    std::function<void(Context&, const httplib::Request&, httplib::Response&, const Request&)>;

// A handler that needs a subsystem's own state besides the shared context,
// bound to that state for the route table.
template <class State>
Handler with(Reply (*handler)(Context&, State&, Request&, const User*), State& state) {
  return [handler, &state](Context& ctx, Request& req, const User* user) {
    return handler(ctx, state, req, user);
  };
}
template <class State>
RawHandler with(void (*handler)(Context&, State&, const httplib::Request&, httplib::Response&,
                                const Request&),
                State& state) {
  return [handler, &state](Context& ctx, const httplib::Request& http, httplib::Response& res,
                           const Request& req) { handler(ctx, state, http, res, req); };
}

// The signed-in user of a request, or nullopt; database errors throw.
using SessionLookup = std::function<std::optional<User>(Pool& db, const Request& req)>;

struct Route {
  std::string method;  // "GET", "POST", "PUT", "DELETE"
  std::string path;    // "/api/products/{id}"
  int access = kPublic;
  Handler handler;           // wrapped
  RawHandler raw = nullptr;  // or unwrapped
  size_t maxBody = kJsonBodyLimit;
  size_t maxValues = kJsonValueLimit;
};

class Router : public RequestHandler {
 public:
  // `web` answers every address outside "/api/"; `session` tells who sent
  // a request.
  Router(Context& ctx, std::vector<Route> routes, std::shared_ptr<const WebFiles> web,
         SessionLookup session);
  // Answers one request (any method, any path).
  void handle(const httplib::Request& req, httplib::Response& res) const override;
  // The largest body the server reads for a request to that method and
  // path, known before the body is read.
  size_t bodyLimit(const std::string& method, const std::string& path) const override;

 private:
  struct Match {
    const Route* route = nullptr;
    std::map<std::string, std::string> params;
  };
  Match match(const std::string& method, const std::string& path) const;
  void wrapped(const Route& r, Request& req) const;

  Context& ctx_;
  std::vector<Route> routes_;
  std::shared_ptr<const WebFiles> web_;
  SessionLookup session_;
};

}  // namespace zemora
