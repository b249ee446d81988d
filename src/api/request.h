// What a handler receives and returns.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>

#include "store/user.h"

namespace zemora {

using json = nlohmann::json;
struct Context;

// One API request: the HTTP request, the answer being built (handlers that
// set cookies or write files use it), and the values of the path's wildcards.
struct Request {
  const httplib::Request& http;
  httplib::Response& res;
  std::string pattern;  // the matched route, e.g. "GET /api/products/{id}"
  std::map<std::string, std::string> params;
  // The most JSON values readJSON takes from the body (the route's limit);
  // 0 for no count.
  size_t maxValues = 0;
  // The wrapper's hold on the read side of Context::mu; null outside it.
  std::shared_lock<std::shared_mutex>* dbHold = nullptr;

  const std::string& method() const { return http.method; }
  const std::string& path() const { return http.path; }
  const std::string& body() const { return http.body; }
  std::string param(const std::string& name) const;
  // The first value of a query parameter; "" when missing.
  std::string query(const std::string& name) const;
  bool hasQuery(const std::string& name) const { return http.has_param(name.c_str()); }
  // The first cookie of that name; nullopt when absent.
  std::optional<std::string> cookie(const std::string& name) const;
};

// A handler's result: nothing ({"ok":true}), a value to write as JSON, or
// `written` when the handler wrote its whole answer itself.
struct Reply {
  enum class Kind { Ok, Value, Written };
  Reply() = default;
  Reply(json v) : kind(Kind::Value), value(std::move(v)) {}
  static Reply written() {
    Reply r;
    r.kind = Kind::Written;
    return r;
  }
  Kind kind = Kind::Ok;
  json value;
};

using Handler = std::function<Reply(Context&, Request&, const User*)>;

}  // namespace zemora
