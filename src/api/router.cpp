/*
 * Takes each request from its path to a finished answer. Addresses outside /api go to the web
 * files and the ping is answered directly; the rest are matched against the route table. A raw
 * route then runs on its own, while the others go through wrapped, which checks host and header,
 * takes the read lock, finds the user, checks access, runs the handler and turns its reply or
 * exception into JSON. The table is not changed after construction, so matches can point into it.
 */
#include "api/router.h"

#include <mutex>
#include <shared_mutex>

#include "api/helpers.h"
#include "api/static_files.h"
#include "store/context.h"
#include "store/db.h"
#include "util/error.h"
#include "util/log.h"
#include "util/version.h"

namespace zemora {
namespace {

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  // Starts past the leading slash. "/api/x/" gives "api", "x" and an empty last segment, so it
  // does not match a route "/api/x".
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

bool isWildcard(const std::string& seg) {
  return seg.size() >= 2 && seg.front() == '{' && seg.back() == '}';
}

// Error texts that name a UNIQUE rule the staff can fix themselves.
const std::pair<const char*, const char*> kUniqueMessages[] = {
    {"UNIQUE constraint failed: products.barcode", "Another product already uses this barcode."},
    {"UNIQUE constraint failed: users.username", "That username is already taken."},
    {"UNIQUE constraint failed: categories.name", "That category already exists."},
};

void answerError(httplib::Response& res, int status, const std::string& msg,
                 const std::string& code = "") {
  json body = {{"error", msg}};
  if (!code.empty()) body["code"] = code;
  writeJSON(res, status, body);
}

}  // namespace

Router::Router(Context& ctx, std::vector<Route> routes, std::shared_ptr<const WebFiles> web,
               SessionLookup session)
    : ctx_(ctx), routes_(std::move(routes)), web_(std::move(web)), session_(std::move(session)) {}

Router::Match Router::match(const std::string& method, const std::string& path) const {
  Match best;
  std::vector<std::string> want = segments(path);
  std::vector<bool> bestShape;
  for (const Route& r : routes_) {
    if (r.method != method && !(r.method == "GET" && method == "HEAD")) continue;
    std::vector<std::string> have = segments(r.path);
    if (have.size() != want.size()) continue;
    std::map<std::string, std::string> params;
    std::vector<bool> shape;  // true for each literal segment
    bool ok = true;
    for (size_t i = 0; i < have.size() && ok; ++i) {
      if (isWildcard(have[i])) {
        // An empty segment never fills a wildcard: "/api/products/" does not reach
        // "/api/products/{id}".
        if (want[i].empty()) ok = false;
        params[have[i].substr(1, have[i].size() - 2)] = want[i];
        shape.push_back(false);
      } else {
        ok = have[i] == want[i];
        shape.push_back(true);
      }
    }
    if (!ok) continue;
    // The most specific pattern wins: a literal beats a wildcard at the
    // first segment where two patterns differ.
    if (!best.route || shape > bestShape) {
      best.route = &r;
      best.params = std::move(params);
      bestShape = std::move(shape);
    }
  }
  return best;
}

size_t Router::bodyLimit(const std::string& method, const std::string& path) const {
  // The web client's files, the ping and unknown addresses read no body.
  bool api = path == "/api" || path.rfind("/api/", 0) == 0;
  if (!api) return kSmallBody;
  // Uses the same match as handle, so the limit belongs to the route that will run.
  Match m = match(method, path);
  return m.route ? m.route->maxBody : kSmallBody;
}

void Router::handle(const httplib::Request& http, httplib::Response& res) const {
  const std::string& path = http.path;
  bool api = path == "/api" || path.rfind("/api/", 0) == 0;
  if (!api) {
    serveStatic(*web_, http, res);
    return;
  }
  if (http.method == "GET" || http.method == "HEAD") {
    // Answered without touching the database or its lock, so the ping works while the database is
    // closed.
    if (path == "/api/ping") {
      writeJSON(res, 200, {{"app", kJoinedName}, {"version", kVersion}});
      return;
    }
  }
  Match m = match(http.method, path);
  if (!m.route) {
    answerError(res, 404, "unknown address " + path);
    return;
  }
  Request req{http, res, m.route->method + " " + m.route->path, std::move(m.params),
              m.route->maxValues};
  // dbHold stays null here, since no lock is taken on a raw route's behalf.
  if (m.route->raw) {
    try {
      m.route->raw(ctx_, http, res, req);
    } catch (const std::exception& e) {
      logLine("panic in " + req.pattern + ": " + e.what());
      answerError(res, 500, "Something went wrong inside the app. Please try again.");
    }
    return;
  }
  wrapped(*m.route, req);
}

void Router::wrapped(const Route& route, Request& req) const {
  httplib::Response& res = req.res;
  try {
    if (!allowedHost(req.http.get_header_value("Host"))) {
      res.status = 403;
      res.set_content("forbidden host", "text/plain; charset=utf-8");
      return;
    }
    // A page from another site cannot add this header without the browser first asking this
    // server. GET and HEAD skip the check, so a route that changes data needs another method to be
    // covered by it.
    if (req.method() != "GET" && req.method() != "HEAD" &&
        req.http.get_header_value("X-Zemora") != "1") {
      answerError(res, 403, "missing request header");
      return;
    }
    // Held until the reply is written, so whoever takes the lock exclusively waits for running
    // handlers, and the db pointer tested below cannot change under that lock meanwhile.
    std::shared_lock lock(ctx_.mu);
    req.dbHold = &lock;
    if (!ctx_.db) {
      if (!ctx_.openingNote.empty())
        answerError(res, 503, ctx_.openingNote, ctx_.openingFailed ? "start_failed" : "starting");
      else
        answerError(res, 503, "The database is restarting. Try again in a moment.");
      return;
    }
    std::optional<User> user;
    // Has its own catch so that a failed lookup gives a 500 and not the 401 that would send a
    // signed-in user back to the login.
    try {
      user = session_(*ctx_.db, req);
    } catch (const std::exception& e) {
      logLine(std::string("session lookup: ") + e.what());
      answerError(res, 500, "Could not read your login session.");
      return;
    }
    if (route.access >= kSignedIn && !user) {
      answerError(res, 401, "Please log in again.", "auth");
      return;
    }
    // The check above has already turned away requests without a user for this level, so user can
    // be dereferenced.
    if (route.access == kAdmin && !user->IsAdmin()) {
      answerError(res, 403, "Only an admin can do this.");
      return;
    }
    // The body was read (and held to the size limit) before the lock.
    Reply reply;
    try {
      // Public routes get the user too when there is one, and null otherwise.
      reply = route.handler(ctx_, req, user ? &*user : nullptr);
    } catch (const ApiError& e) {
      answerError(res, e.status, e.msg, e.code);
      return;
    } catch (const NoRows&) {
      answerError(res, 404, "Not found");
      return;
      // Errors (as opposed to faults) are runtime errors, database errors among them.
    } catch (const std::runtime_error& e) {
      std::string text = e.what();
      logLine(req.method() + " " + req.path() + ": " + text);
      // Matched by SQLite's own error wording, so renaming one of these tables or columns means
      // changing its entry too; otherwise the answer falls back to the 500 below.
      for (auto [needle, msg] : kUniqueMessages) {
        if (text.find(needle) != std::string::npos) {
          answerError(res, 409, msg);
          return;
        }
      }
      answerError(res, 500, "Could not complete that: " + text);
      return;
    }
    switch (reply.kind) {
      case Reply::Kind::Written:
        return;
      case Reply::Kind::Ok:
        writeJSON(res, 200, {{"ok", true}});
        return;
      case Reply::Kind::Value:
        writeJSON(res, 200, reply.value);
        return;
    }
  } catch (const std::exception& e) {
    // Gets what the inner catches let through, such as std::logic_error, std::bad_alloc or a json
    // library exception, none of which is a std::runtime_error. The lock is already released here.
    logLine("panic in " + req.pattern + ": " + e.what());
    answerError(res, 500, "Something went wrong inside the app. Please try again.");
  } catch (...) {
    logLine("panic in " + req.pattern + ": unknown fault");
    answerError(res, 500, "Something went wrong inside the app. Please try again.");
  }
}

}  // namespace zemora
