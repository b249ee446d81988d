/*
 * Lists, adds and edits staff accounts. Both writes follow one pattern: the body is read and
 * checked and the password hashed first, then a transaction makes the change and its audit entry
 * together. A throw inside the transaction undoes the whole change, and updateUser relies on this
 * by testing the result after it has written.
 */
#include "accounts/users_api.h"

#include <optional>

#include "accounts/password.h"
#include "accounts/usernames.h"
#include "api/helpers.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {
namespace {

void checkRole(const std::string& role) {
  if (role != "admin" && role != "sales") throw ApiError(400, "Choose Admin or Sales.");
}

}  // namespace

Reply listUsers(Context& ctx, Request& req, const User*) {
  return ctx.db->queryMaps(
      "SELECT id, username, full_name, role, active, created_at, last_login_at FROM users "
      "ORDER BY active DESC, role, full_name COLLATE NOCASE");
}

Reply createUser(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  std::string username = cleanUsername(jsonStr(body, "username"));
  std::string fullName = collapseSpaces(jsonStr(body, "full_name"));
  std::string role = jsonStr(body, "role");
  std::string password = jsonStr(body, "password");
  if (username.empty() || fullName.empty()) throw ApiError(400, "Enter a name and a username.");
  checkLength(fullName, kMaxName, "name");
  checkLength(username, kMaxUsername, "username");
  checkRole(role);
  validPassword(password);
  std::string hash = hashPassword(password);
  // The name test and the insert share a transaction, so that two requests for the same name
  // cannot both find it free.
  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    // The UNIQUE rule compares ASCII letters only without regard to case.
    if (usernameOwner(tx, username, false)) throw ApiError(409, "That username is already taken.");
    int64_t newId = tx.insert(
        "INSERT INTO users(username, full_name, role, pass_hash, created_at) VALUES(?,?,?,?,?)",
        {username, fullName, role, hash, nowStr()});
    audit(tx, user, "user.create", newId, "user", json{{"username", username}, {"role", role}});
    return newId;
  });
  return json{{"id", id}};
}

Reply updateUser(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  std::string fullName = collapseSpaces(jsonStr(body, "full_name"));
  std::string role = jsonStr(body, "role");
  std::string password = jsonStr(body, "password");
  // A missing or null "active" counts as true, so an edit that leaves it out switches a
  // switched-off account on again.
  bool active =
      body.contains("active") && !body["active"].is_null() ? jsonBool(body, "active") : true;
  if (fullName.empty()) throw ApiError(400, "Enter a name.");
  checkLength(fullName, kMaxName, "name");
  checkRole(role);

  // The slow hashing runs before the write lock is taken; a bad new password
  // still fails at its place inside the change, after the admin check.
  bool reset = !password.empty();
  std::optional<ApiError> badPassword;
  std::string hash;
  if (reset) {
    try {
      validPassword(password);
      hash = hashPassword(password);
    } catch (const ApiError& e) {
      badPassword = e;
    }
  }

  withTx(*ctx.db, [&](Tx& tx) {
    tx.queryMap("SELECT role, active FROM users WHERE id = ?", {id});
    tx.exec("UPDATE users SET full_name = ?, role = ?, active = ? WHERE id = ?",
            {fullName, role, active ? 1 : 0, id});
    // Counted after the update, so one test covers both a lost admin role and a switched-off
    // account. Making the only active admin "sales" gives 0 here, and the throw takes the update
    // back.
    if (tx.queryInt("SELECT COUNT(*) FROM users WHERE role = 'admin' AND active = 1") == 0)
      throw ApiError(409, "The shop must keep at least one active admin.");
    if (badPassword) throw *badPassword;
    if (reset) tx.exec("UPDATE users SET pass_hash = ? WHERE id = ?", {hash, id});
    // A change of name or role alone keeps the sessions, since each session lookup reads those
    // from the users row. A switched-off user already fails that lookup's active test; after a
    // password reset it is this delete that ends the old sessions.
    if (!active || reset) {
      try {
        tx.exec("DELETE FROM sessions WHERE user_id = ?", {id});
      } catch (const std::exception& e) {
        logLine(std::string("signing out user: ") + e.what());
      }
    }
    json details = {{"full_name", fullName}, {"role", role}, {"active", active}};
    // The audit entry tells that the password was reset, and holds neither the password nor its
    // hash.
    if (reset) details["password_reset"] = true;
    audit(tx, user, "user.update", id, "user", details);
  });
  return {};
}

}  // namespace zemora
