// Sign-in sessions: a random token in the "zemora_session" cookie, only its
// SHA-256 in the database, and a sliding 16-hour idle limit.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "api/request.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/user.h"

namespace zemora {

inline constexpr const char* kSessionCookie = "zemora_session";

struct Token {
  std::string token;  // goes into the cookie
  std::string hash;   // goes into the database
};

Token newToken();
std::string tokenHash(const std::string& token);

// Stores a new session for `userId` and sets the cookie on the answer.
void createSession(Querier& q, httplib::Response& res, int64_t userId);

// The signed-in user of the request, or nullopt. Database errors throw.
std::optional<User> sessionUser(Querier& q, const Request& req);

// The sessions that requests presented lately, so that a till's every
// request does not read its session from the database. It answers exactly
// as `sessionUser` does: an entry serves only while its session needs no
// refresh of its last-seen time, and any change to the sessions or users
// rows (a sign-in or sign-out, a user switched off, renamed, given another
// role or password, an expiry) or a database opened again (a restore)
// drops every entry.
class SessionCache {
 public:
  std::optional<User> user(Pool& db, const Request& req);

 private:
  // What the entries were read from.
  struct Stamp {
    uint64_t pool = 0, sessions = 0, users = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    User user;
    Clock::time_point lastSeen;
  };
  static Stamp stampOf(Pool& db);

  std::mutex mu_;
  Stamp stamp_;
  std::unordered_map<std::string, Entry> entries_;  // by token hash
};

// The Set-Cookie value that clears the session cookie.
std::string clearedSessionCookie();

}  // namespace zemora
