/*
 * Answers the requests for first setup, sign-in, sign-out, a signed-in user's own view and a
 * change of one's own password. Sign-in and password change take the same path: startPasswordCheck
 * books the try in the limiter under the user's id, checkPassword compares, and only a right
 * password resets the count, so wrong tries at one also count against the other when both get the
 * same limiter. Setup and sign-in open a session with createSession, which puts the cookie on the
 * answer. A refusal leaves as an ApiError with its HTTP status.
 */
#include "accounts/auth_api.h"

#include <optional>

#include "accounts/password.h"
#include "accounts/session.h"
#include "accounts/usernames.h"
#include "api/helpers.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"
#include "till/open_shift.h"
#include "update/update.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"
#include "util/version.h"

namespace zemora {
namespace {

// The shop keys that setup may write.
const char* const kSetupShopKeys[] = {"shop_name",       "shop_address",     "shop_phone",
                                      "shop_tin",        "receipt_tax_note", "receipt_footer",
                                      "receipt_start_no"};

struct Account {
  User user;
  std::string passHash;
};

// A positive `userId` decides alone and `typed` is ignored; zero or less falls back to the name. A
// switched-off account gives nullopt just as an unknown one does, so the caller cannot tell them
// apart.
std::optional<Account> findActiveAccount(Querier& q, int64_t userId, const std::string& typed) {
  std::optional<Account> found;
  auto take = [&](const Row& r) {
    if (!found) found = Account{User{r.integer(0), r.text(1), r.text(2), r.text(3)}, r.text(4)};
  };
  if (userId <= 0) {
    auto owner = usernameOwner(q, cleanUsername(typed), true);
    if (!owner) return std::nullopt;
    userId = *owner;
  }
  q.each("SELECT id, username, full_name, role, pass_hash FROM users WHERE id = ? AND active = 1",
         {userId}, take);
  return found;
}

// Starts a password check for the user under the sign-in throttle: 429 while
// the user must wait. The try counts as a failure until the password proves
// right and the caller resets the count, so checks that run at the same
// time cannot slip past the limit together.
void startPasswordCheck(LoginLimiter& limiter, int64_t userId) {
  auto wait = limiter.begin(std::to_string(userId));
  if (wait.count() > 0) {
    // Adding one after the division keeps the stated wait from falling short: 1500 ms gives 2
    // seconds, 400 ms gives 1.
    long long seconds = wait.count() / 1000 + 1;
    throw ApiError(429, strf("Too many wrong tries. Wait %lld seconds and try again.", seconds));
  }
}

}  // namespace

Reply apiStatus(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  json out = {
      {"app", kDisplayName},
      {"version", kVersion},
      {"tagline", kTagline},
      {"setup_done", setting(db, "setup_done") == "1"},
      {"shop_name", setting(db, "shop_name")},
      {"logo_version", setting(db, "logo_version")},
      {"developer", kDeveloper},
      {"developer_phone", kDeveloperPhone},
  };
  if (out["setup_done"].get<bool>()) {
    out["users"] = db.queryMaps(
        "SELECT id, username, full_name, role FROM users WHERE active = 1 "
        "ORDER BY role, full_name COLLATE NOCASE");
  }
  if (user) out["user"] = *user;
  return out;
}

// What the body alone can fail on, and the slow hashing, comes before the transaction, so little
// is done while it is open. The settings, admin row, setup flag and audit entry then commit
// together or not at all.
Reply apiSetup(Context& ctx, Request& req, const User*) {
  json body = readJSON(req);
  std::string fullName = collapseSpaces(jsonStr(body, "full_name"));
  std::string username = cleanUsername(jsonStr(body, "username"));
  std::string password = jsonStr(body, "password");
  json shop = body.contains("shop") && !body["shop"].is_null() ? body["shop"] : json::object();
  if (!shop.is_object()) throw ApiError(400, "Invalid request: \"shop\" must be an object");
  json shopValues = json::object();
  for (const char* key : kSetupShopKeys)
    if (shop.contains(key)) shopValues[key] = trim(jsonStr(shop, key));
  std::string shopNameSent = jsonStr(shop, "shop_name");

  if (trim(shopNameSent).empty()) throw ApiError(400, "Enter the shop name.");
  if (fullName.empty() || username.empty())
    throw ApiError(400, "Enter the admin's name and username.");
  checkLength(fullName, kMaxName, "name");
  checkLength(username, kMaxUsername, "username");
  for (auto& [key, value] : shopValues.items()) checkSettingValue(key, value.get<std::string>());
  validPassword(password);
  std::string hash = hashPassword(password);

  // The id is 0 until the insert returns it; the audit entry, the session and the reply need the
  // real one.
  User admin{0, username, fullName, "admin"};
  withTx(*ctx.db, [&](Tx& tx) {
    // Tested in the same transaction that sets the flag: with a test made earlier, two setups sent
    // at once could both pass it and each add an admin.
    if (setting(tx, "setup_done") == "1") throw ApiError(409, "This shop is already set up.");
    setSettings(tx, shopValues);
    admin.id = tx.insert(
        "INSERT INTO users(username, full_name, role, pass_hash, created_at) VALUES(?,?,?,?,?)",
        {username, fullName, "admin", hash, nowStr()});
    tx.exec("UPDATE settings SET value = '1' WHERE key = 'setup_done'");
    audit(tx, &admin, "setup.complete", 0, "", json{{"shop", shopNameSent}});
  });
  // Runs after the commit because it uses the pool, not `tx`, and the session refers to the new
  // admin's row.
  createSession(*ctx.db, req.res, admin.id);
  return json{{"user", admin}};
}

Reply apiLogin(Context& ctx, LoginLimiter& limiter, Request& req, const User*) {
  json body = readJSON(req);
  int64_t userId = jsonInt(body, "user_id");
  std::string typed = jsonStr(body, "username");
  std::string password = jsonStr(body, "password");
  Pool& db = *ctx.db;

  auto account = findActiveAccount(db, userId, typed);
  if (!account) throw ApiError(401, "That user was not found.");
  const User& user = account->user;
  // Must come before checkPassword: a user who has to wait is turned away without the costly key
  // derivation.
  startPasswordCheck(limiter, user.id);
  if (!checkPassword(account->passHash, password)) {
    audit(db, &user, "auth.login_failed", user.id, "user");
    throw ApiError(401, "Wrong password or PIN.");
  }
  limiter.reset(std::to_string(user.id));
  createSession(db, req.res, user.id);
  // The session exists by now, so a failure to store the time is logged and does not undo the
  // sign-in.
  try {
    db.exec("UPDATE users SET last_login_at = ? WHERE id = ?", {nowStr(), user.id});
  } catch (const std::exception& e) {
    logLine(std::string("last login time: ") + e.what());
  }
  audit(db, &user, "auth.login", user.id, "user");
  return json{{"user", user}};
}

Reply apiLogout(Context& ctx, Request& req, const User* user) {
  if (auto token = req.cookie(kSessionCookie); token && !token->empty()) {
    try {
      ctx.db->exec("DELETE FROM sessions WHERE token_hash = ?", {tokenHash(*token)});
    } catch (const std::exception& e) {
      logLine(std::string("sign-out: ") + e.what());
    }
  }
  req.res.set_header("Set-Cookie", clearedSessionCookie());
  // `user` may be null here: the cookie is cleared all the same, but there is nobody to name in
  // the audit entry.
  if (user) audit(*ctx.db, user, "auth.logout", user->id, "user");
  return {};
}

// Needs a non-null `user`, unlike apiStatus and apiLogout.
Reply apiMe(Context& ctx, Updater& updater, Request& req, const User* user) {
  Pool& db = *ctx.db;
  json view = clientSettings(db);
  if (!user->IsAdmin()) view.erase("backup_dir");
  // An open_shift_id of 0 tells the client that the user has no open shift.
  json out{
      {"user", *user},
      {"settings", view},
      {"open_shift_id", openShiftID(db, user->id).value_or(0)},
      {"app", kDisplayName},
      {"version", kVersion},
      {"packaged", updater.packaged},
  };
  if (user->IsAdmin())
    if (json update = updateStatus(updater); !update.is_null()) out["update"] = update;
  return out;
}

Reply changeOwnPassword(Context& ctx, LoginLimiter& limiter, Request& req, const User* user) {
  json body = readJSON(req);
  std::string current = jsonStr(body, "current");
  std::string next = jsonStr(body, "new");
  Pool& db = *ctx.db;
  std::string stored =
      db.queryMap("SELECT pass_hash FROM users WHERE id = ?", {user->id})["pass_hash"]
          .get<std::string>();
  // Knowing the current password is a sign-in: a till left signed in must
  // not let anyone try every PIN.
  startPasswordCheck(limiter, user->id);
  if (!checkPassword(stored, current)) {
    audit(db, user, "user.password_change_failed", user->id, "user");
    throw ApiError(400, "Your current password is wrong.");
  }
  limiter.reset(std::to_string(user->id));
  // Checked only after the reset, so a new password that breaks the rules does not count as a
  // wrong try.
  validPassword(next);
  std::string hash = hashPassword(next);
  withTx(db, [&](Tx& tx) {
    tx.exec("UPDATE users SET pass_hash = ? WHERE id = ?", {hash, user->id});
    audit(tx, user, "user.password_changed", user->id, "user");
  });
  return {};
}

}  // namespace zemora
