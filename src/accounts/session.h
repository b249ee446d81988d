// Sign-in sessions: a random token in the "zemora_session" cookie, only its
// SHA-256 in the database, and a sliding 16-hour idle limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/request.h"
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

// The Set-Cookie value that clears the session cookie.
std::string clearedSessionCookie();

}  // namespace zemora
