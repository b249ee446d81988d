/*
 * Opens sessions, finds the user behind a request's cookie and ends sessions that sat idle too
 * long. Each lookup hashes the cookie's token and goes by the hash alone. Both sessionUser and
 * SessionCache::user rest on lookUp, which also deletes an expired row or refreshes its time; the
 * cache keeps a result only if lookUp left the row untouched and the database did not change
 * meanwhile.
 */
#include "accounts/session.h"

#include "store/clock.h"
#include "util/crypto.h"

namespace zemora {
namespace {
constexpr auto kIdleLimit = std::chrono::hours(16);
// The stored time may lag behind real use by this much, which spares a write on every request. It
// also limits how long a cache entry may serve.
constexpr auto kRefreshAfter = std::chrono::seconds(60);
}  // namespace

std::string tokenHash(const std::string& token) {
  return sha256Hex(token);
}

Token newToken() {
  std::string token = base64UrlRaw(randomBytes(32));
  return Token{token, tokenHash(token)};
}

void createSession(Querier& q, httplib::Response& res, int64_t userId) {
  Token t = newToken();
  std::string now = nowStr();
  q.exec("INSERT INTO sessions(token_hash, user_id, created_at, last_seen_at) VALUES(?,?,?,?)",
         {t.hash, userId, now, now});
  res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + t.token +
                                   "; Path=/; HttpOnly; SameSite=Strict");
}

std::string clearedSessionCookie() {
  return std::string(kSessionCookie) +
         "=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly; SameSite=Strict";
}

namespace {

// The user of the session `hash`, expiring or refreshing it as needed. Sets
// `seen` to the stored last-seen time when it returns the user untouched.
std::optional<User> lookUp(Querier& q, const std::string& hash,
                           std::optional<Clock::time_point>* seen) {
  std::optional<User> user;
  std::string lastSeen;
  q.each(
      "SELECT u.id, u.username, u.full_name, u.role, s.last_seen_at FROM sessions s "
      "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND u.active = 1",
      {hash}, [&](const Row& r) {
        if (user) return;
        user = User{r.integer(0), r.text(1), r.text(2), r.text(3)};
        lastSeen = r.text(4);
      });
  if (!user) return std::nullopt;
  auto last = parseLocalTime(lastSeen);
  auto now = clockNow();
  // An unreadable time cannot prove the session is alive: treat it as dead.
  if (!last || now - *last > kIdleLimit) {
    try {
      q.exec("DELETE FROM sessions WHERE token_hash = ?", {hash});
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }
  // A session last seen 90 s ago is refreshed and leaves `seen` empty, so it is not cached; the
  // next request reads the new time and can be.
  if (now - *last > kRefreshAfter) {
    try {
      q.exec("UPDATE sessions SET last_seen_at = ? WHERE token_hash = ?", {nowStr(), hash});
    } catch (const std::exception&) {
    }
  } else {
    *seen = last;
  }
  return user;
}

}  // namespace

std::optional<User> sessionUser(Querier& q, const Request& req) {
  auto token = req.cookie(kSessionCookie);
  if (!token || token->empty()) return std::nullopt;
  std::optional<Clock::time_point> seen;
  return lookUp(q, tokenHash(*token), &seen);
}

SessionCache::Stamp SessionCache::stampOf(Pool& db) {
  return {db.serial(), db.changeCount("sessions"), db.changeCount("users")};
}

std::optional<User> SessionCache::user(Pool& db, const Request& req) {
  auto token = req.cookie(kSessionCookie);
  if (!token || token->empty()) return std::nullopt;
  std::string hash = tokenHash(*token);
  // Taken before the read: a change committed during it moves the stamp,
  // and what the read found is then not kept.
  Stamp before = stampOf(db);
  {
    std::lock_guard lock(mu_);
    if (stamp_ != before) {
      entries_.clear();
      stamp_ = before;
    }
    auto it = entries_.find(hash);
    // `lastSeen` is the stored time, not that of the last hit, so hits do not prolong an entry.
    // Past the limit the request falls through to lookUp, which does the refresh.
    if (it != entries_.end() && clockNow() - it->second.lastSeen <= kRefreshAfter)
      return it->second.user;
  }
  std::optional<Clock::time_point> seen;
  std::optional<User> user = lookUp(db, hash, &seen);
  if (user && seen) {
    // The lock was not held during the read, so both stamps are compared again: `stamp_` shows
    // whether another thread moved the cache on, stampOf whether the database changed.
    std::lock_guard lock(mu_);
    if (stamp_ == before && stampOf(db) == before) entries_[hash] = Entry{*user, *seen};
  }
  return user;
}

}  // namespace zemora
