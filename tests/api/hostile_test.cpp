// A standing guard: every route of the real table, as anonymous, cashier and
// admin, against a fixed corpus of hostile bodies, path ids and queries. No
// answer may be a server fault (5xx), and the server still answers after.
// New routes join by being in the table.
#include <gtest/gtest.h>

#include <regex>

#include "app/routes.h"
#include "store/clock.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

// Members that the program's request bodies carry, by kind.
const char* const kTextKeys[] = {"name",
                                 "barcode",
                                 "category_name",
                                 "unit",
                                 "reason",
                                 "piece_name",
                                 "pack_name",
                                 "client_ref",
                                 "momo_ref",
                                 "customer_name",
                                 "note",
                                 "label",
                                 "payload",
                                 "action",
                                 "method",
                                 "spent_on",
                                 "category",
                                 "description",
                                 "phone",
                                 "full_name",
                                 "username",
                                 "password",
                                 "role",
                                 "current",
                                 "new",
                                 "shop_name",
                                 "shop_address",
                                 "receipt_footer",
                                 "receipt_start_no",
                                 "receipt_width",
                                 "print_copies",
                                 "backup_dir",
                                 "currency",
                                 "require_shift"};
// Kept apart from the text members so that a body can have its numbers made hostile while its
// texts stay well formed, and the other way round.
const char* const kNumberKeys[] = {
    "id",       "category_id",  "cost_price",  "sell_price",     "stock",         "reorder_level",
    "per_pack", "piece_price",  "half_price",  "discount",       "cash_given",    "momo",
    "card",     "credit",       "customer_id", "expected_total", "opening_float", "counted_cash",
    "amount",   "credit_limit", "user_id",     "product_id",     "pack_id",       "qty"};
// Arrays, objects and a flag. These are replaced only in the bodies where every member gets the
// same value; the variants of the plausible body leave them alone.
const char* const kOtherKeys[] = {"items", "packs", "details", "shop", "active"};

// A body that most handlers would take: every member well formed.
json plausibleBody() {
  // The bill line asks for one of product 1, which seed inserts at a price of 150, so
  // expected_total agrees with it. Keep the two in step, or this body no longer describes a bill
  // that adds up.
  return {{"name", "Hostile Milo"},
          {"barcode", ""},
          {"category_id", 0},
          {"category_name", "Drinks"},
          {"unit", "pc"},
          {"cost_price", 100},
          {"sell_price", 150},
          {"stock", 5},
          {"reorder_level", 1},
          {"active", true},
          {"reason", "Checking the till"},
          {"packs", {{{"id", 0}, {"name", "Box"}, {"qty", 10}, {"sell_price", 1200}}}},
          {"per_pack", 10},
          {"piece_name", "sachet"},
          {"piece_price", 20},
          {"pack_name", "Pack"},
          {"half_price", 0},
          {"items", {{{"product_id", 1}, {"pack_id", 0}, {"qty", 1}}}},
          {"discount", 0},
          {"cash_given", 1000},
          {"momo", 0},
          {"card", 0},
          {"credit", 0},
          {"customer_id", 0},
          {"expected_total", 150},
          {"label", "Kwame"},
          {"payload", R"({"lines":[]})"},
          {"action", "clear_cart"},
          {"details", {{"lines", 1}}},
          {"opening_float", 100},
          {"counted_cash", 100},
          {"amount", 100},
          {"method", "cash"},
          {"spent_on", "2026-01-01"},
          {"category", "Rent"},
          {"credit_limit", 0},
          {"full_name", "Hostile Person"},
          // Too short to be taken: no account or password changes, no slow hashing.
          {"username", "hostile"},
          {"password", "12"},
          {"current", "12"},
          {"new", "12"},
          {"role", "sales"},
          {"user_id", 0},
          {"shop", {{"shop_name", "Hostile Shop"}}}};
}

// Sets every member named in `keys` to `v`, in the body and in its nested
// objects (bill lines, packs, shop).
template <class Keys>
json withEvery(json body, const Keys& keys, const json& v) {
  // Indexing a JSON object adds a member that is missing, so this also fills an empty object, and
  // gives each nested object every key in the list, not just those it had.
  auto set = [&](json& obj) {
    for (const char* k : keys) obj[k] = v;
  };
  set(body);
  // This runs after the top level was set, so items, packs and shop may themselves have been
  // replaced by the value. Their kind is checked first, because indexing a number or a text by a
  // key would throw.
  for (const char* nested : {"items", "packs"})
    if (body[nested].is_array())
      for (json& item : body[nested])
        if (item.is_object()) set(item);
  if (body["shop"].is_object()) set(body["shop"]);
  return body;
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The text is sent exactly as it stands and need not be JSON; the label names it in the list of
// faults.
struct Body {
  std::string label;
  std::string text;
};

std::vector<Body> hostileBodies() {
  std::vector<Body> out;
  auto add = [&](std::string label, std::string text) {
    out.push_back({std::move(label), std::move(text)});
  };
  // Not an object, or not JSON at all. A deep value is written by hand: the
  // library would recurse building or printing it.
  const size_t deep = 100000;
  std::string deepArrays = repeat("[", deep) + repeat("]", deep);
  add("empty", "");
  add("cut off", "{\"name\":");
  for (const char* t : {"null", "[]", "1e400"}) add(t, t);
  // Three ways to break UTF-8: bytes that never occur in it, a two-byte character cut after its
  // first byte, and a surrogate encoded as three bytes.
  add("invalid UTF-8", "{\"name\":\"\xff\xfe\",\"note\":\"\xc3\",\"label\":\"\xed\xa0\x80\"}");
  // Plain ASCII as sent; the trouble is in the escapes, each of which names half of a surrogate
  // pair without its partner.
  add("lone surrogate", R"({"name":"\udc00x","note":"\ud800"})");
  add("deep arrays", deepArrays);
  // Well-formed JSON with a number at its core, so only its depth is hostile.
  add("deep objects", repeat("{\"a\":", deep) + "1" + repeat("}", deep));
  // From here the depth sits inside one member of an ordinary-looking object, not at the top of
  // the body.
  add("deep details", R"({"action":"clear_cart","details":{"a":)" + deepArrays + "}}");
  add("deep shop",
      R"({"full_name":"A","username":"a","password":"1234","shop":)" + deepArrays + "}");
  add("deep member", R"({"name":"Milo","items":)" + deepArrays + R"(,"packs":)" + deepArrays + "}");

  // Every member of one wrong kind or out-of-range value at once.
  std::vector<const char*> all;
  for (const char* k : kTextKeys) all.push_back(k);
  for (const char* k : kNumberKeys) all.push_back(k);
  for (const char* k : kOtherKeys) all.push_back(k);
  // Each value is the wrong kind for at least some of the members. UINT64_MAX is a whole number
  // that JSON can carry but int64_t cannot hold.
  const json values[] = {
      nullptr, true, 1e300, INT64_MIN, UINT64_MAX, "", json::array({1, "x", nullptr}), {{"a", 1}}};
  for (const json& v : values)
    add("every member " + v.dump(), withEvery(json::object(), all, v).dump());

  // A well-formed body, then with its numbers or texts made hostile.
  json base = plausibleBody();
  add("plausible", base.dump());
  const json numbers[] = {INT64_MAX, INT64_MIN, 1000000000001, 1.5, "5"};
  // The texts keep their plausible values, so that a handler can get past them to the numbers.
  for (const json& n : numbers) add("numbers " + n.dump(), withEvery(base, kNumberKeys, n).dump());
  // The length is given because a string built from the literal alone would end at the zero byte
  // and hold just "a".
  std::string nul = std::string("a\0b", 3);
  // The second text is 1001 characters in 2002 bytes, the third is INT64_MAX written as text, and
  // the last has the shape of a date but names no real day.
  const json texts[] = {nul, repeat("\xC9\x9B", 1001), "9223372036854775807", "2026-02-30"};
  for (const json& t : texts)
    add("texts " + t.dump().substr(0, 20), withEvery(base, kTextKeys, t).dump());
  json longTexts = withEvery(base, kTextKeys, std::string(4 * 1024, 'x'));
  // Set after withEvery, which would otherwise overwrite it, since payload is one of the text
  // keys.
  longTexts["payload"] = std::string(1 << 20, 'p');
  add("long texts", longTexts.dump());
  json longest = base;
  longest["name"] = longest["note"] = std::string(1 << 20, 'n');
  add("1 MiB texts", longest.dump());
  return out;
}

// Path ids for every wildcard.
const char* const kIds[] = {"1",   "0",   "-1",  "999999999", "9223372036854775807",
                            "abc", "1.5", "%00", "%FF"};

// Queries for the lists and reports.
std::vector<std::string> hostileQueries() {
  // The empty query is the plain request. The others bring days that do not exist, zero and
  // invalid UTF-8 bytes, numbers at or past the 64-bit range, and names given twice. The first
  // search text decodes to percent, underscore, both quotes and a backslash, which have a meaning
  // in SQL patterns or strings, followed by the two bad bytes.
  return {"",
          "?from=2026-13-45&to=0000-00-00",
          "?from=0001-01-01&to=9999-12-31",
          "?from=%00&to=%FF",
          "?q=%25%5F%27%22%5C%00%FF",
          "?q=" + std::string(4000, 'q'),
          "?limit=-1&offset=-9223372036854775808&page=99999999999999999999",
          "?status=all&low=1&owing=1&method=credit&category_id=abc&user_id=-1",
          "?user_id=9223372036854775807&category_id=9223372036854775807&status=inactive",
          "?from=2026-01-01&from=bad&q=a&q=%00&%FF=%FF"};
}

class Hostile : public ::testing::Test {
 protected:
  TestServer server;
  Pool& db() { return server.db(); }

  // Rows with id 1 in every table that a path id can name.
  void seed() {
    // Rows are added after the rows they name: the category before the product, the product before
    // its pack, the shift and customer before the sale, the sale before its line. The ids written
    // as 1 rely on these tables being empty when this runs.
    User owner = test::addUser(db(), "owner", "admin");
    User seller = test::addUser(db(), "seller", "sales");
    std::string now = nowStr();
    db().exec("INSERT INTO categories(name) VALUES('Drinks')");
    db().exec(
        "INSERT INTO products(name, category_id, sell_price, cost_price, stock, created_at, "
        "updated_at) VALUES('Milo', 1, 150, 100, 50, ?, ?)",
        {now, now});
    db().exec(
        "INSERT INTO product_packs(product_id, name, qty, sell_price, created_at, updated_at) "
        "VALUES(1, 'Box', 10, 1200, ?, ?)",
        {now, now});
    db().exec(
        "INSERT INTO customers(name, balance, credit_limit, created_at) VALUES('Abena', "
        "5000, 100000, ?)",
        {now});
    db().exec("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?, ?, 1000)",
              {seller.id, now});
    // The figures agree with the sale line below: 2 at 150 make the total of 300, 2 at a cost of
    // 100 make 200, and 100 in cash plus 200 on credit pay it in full.
    db().exec(
        "INSERT INTO sales(receipt_no, created_at, user_id, shift_id, customer_id, subtotal, "
        "total, cost_total, paid_cash, paid_credit, amount_given) "
        "VALUES(1, ?, ?, 1, 1, 300, 300, 200, 100, 200, 100)",
        {now, seller.id});
    db().exec(
        "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, "
        "line_total, pack_qty) VALUES(1, 1, 'Milo', 2, 150, 100, 300, 1)");
    db().exec("INSERT INTO held_sales(user_id, created_at, label, payload) VALUES(?, ?, 'A', '{}')",
              {seller.id, now});
    db().exec(
        "INSERT INTO expenses(spent_on, category, amount, method, shift_id, user_id, "
        "created_at) VALUES(?, 'Rent', 100, 'drawer', 1, ?, ?)",
        {todayStr(), seller.id, now});
    (void)owner;
  }
};

// No print service runs beside this test: the printer routes then give
// their own defined answers for an unreachable printer, which are not faults
// of input handling.
bool printServiceAbsent(const Resp& resp) {
  // Looking up a member by name throws on JSON that is not an object, so those answers are turned
  // away first.
  if (!resp.body.is_object()) return false;
  std::string error = resp.body.value("error", "");
  // Status and opening words must both match, so that another 502 or 500 from the same routes
  // still counts as a fault.
  return (resp.status == 502 && error.rfind("Printing failed: ", 0) == 0) ||
         (resp.status == 500 &&
          error.rfind("Could not complete that: could not list printers: ", 0) == 0);
}

TEST_F(Hostile, NoRouteAnswersAServerFaultToHostileInput) {
  // Seeded once for the whole run. What one route changes or deletes stays so for the routes after
  // it, so the order of the table decides which rows a later route finds.
  seed();
  const std::vector<Body> bodies = hostileBodies();
  const std::vector<std::string> queries = hostileQueries();
  // Matches a placeholder within one path segment: /a/{id}/b becomes /a/1/b.
  const std::regex wildcard(R"(\{[^/]+\})");
  std::vector<std::string> faults;
  int sent = 0, routeNo = 0;

  for (const Route& route : apiRoutes(server.app())) {
    ++routeNo;
    // Fresh accounts for each route: a route may sign its caller out.
    struct Role {
      const char* name;
      // An empty role means no account: the user id stays 0 and the token empty, and both are
      // relied on below.
      std::string role;
      int64_t userId = 0;
      std::string token;
    } roles[] = {{"anonymous", ""}, {"cashier", "sales"}, {"admin", "admin"}};
    for (Role& r : roles) {
      if (r.role.empty()) continue;
      // The route number keeps the names apart, as in cashier7 and admin7, because the accounts of
      // earlier routes are still in the database.
      r.userId = test::addUser(db(), std::string(r.name) + std::to_string(routeNo), r.role).id;
      r.token = test::openSession(db(), r.userId);
    }
    bool hasId = std::regex_search(route.path, wildcard);
    // Id 1 is the one that seed created, so the hostile bodies and queries are aimed at a row that
    // was there at the start.
    std::string first = std::regex_replace(route.path, wildcard, "1");

    for (Role& r : roles) {
      Client c(server.port());
      // Sends one request, a second time if the caller turns out to be signed out, and notes a
      // fault instead of failing at once, so that one run shows them all.
      auto call = [&](const std::string& path, const std::string& body, const std::string& what) {
        Resp resp;
        for (int attempt = 0; attempt < 2; ++attempt) {
          // Set on each attempt, because the token may have been replaced after the one before.
          c.session = r.token;
          httplib::Headers h = {{"X-Zemora", "1"}};
          resp = c.raw(route.method, path, body, h);
          ++sent;
          // A route that signed this caller out: sign in again and repeat.
          bool lost = resp.status == 401 && resp.body.is_object() &&
                      resp.body.value("code", "") == "auth" && r.userId != 0;
          // The user id check in the condition above keeps the anonymous caller out of this: a 401
          // is a proper answer for it, and it has no account to sign in again.
          if (!lost) break;
          // The new token is stored in the role, so later calls for this route use it too.
          r.token = test::openSession(db(), r.userId);
        }
        // Any 4xx is a good answer to hostile input. A status below 200 is no final answer and
        // counts as a fault as well.
        if ((resp.status < 200 || resp.status >= 500) && !printServiceAbsent(resp))
          faults.push_back(std::to_string(resp.status) + " " + route.method + " " +
                           path.substr(0, 80) + " as " + r.name + " with " + what + ": " +
                           resp.text.substr(0, 160));
      };

      // A GET route gets the 10 queries and any other route the 32 bodies, once for each of the
      // three roles: 30 or 96 requests, before the path ids and any repeats.
      if (route.method == "GET") {
        for (const std::string& q : queries) call(first + q, "", "query " + q.substr(0, 40));
      } else {
        for (const Body& b : bodies) call(first, b.text, b.label);
      }
      if (hasId) {
        // The body is the plausible one, so that the id is the only hostile part. Nine ids for
        // three roles add 27 requests to a route with a placeholder.
        std::string body = route.method == "GET" ? "" : plausibleBody().dump();
        for (const char* id : kIds)
          call(std::regex_replace(route.path, wildcard, id), body, std::string("id ") + id);
      }
    }
  }

  EXPECT_TRUE(faults.empty()) << faults.size() << " server faults, the first ones:\n"
                              << [&] {
                                   std::string s;
                                   // Lists no more than 40 faults, as one broken helper could fail
                                   // on nearly every route. The text is built only when the check
                                   // fails.
                                   for (size_t i = 0; i < faults.size() && i < 40; ++i)
                                     s += faults[i] + "\n";
                                   return s;
                                 }();
  // Without this floor an empty or cut-down route table would pass, having found no faults.
  EXPECT_GE(routeNo, 40);
  RecordProperty("requests", sent);
  EXPECT_LT(sent, 9000);  // the corpus stays small enough to run often
  // A new client, so the answer does not depend on a connection used for the hostile requests.
  Client after(server.port());
  Resp ping = after.get("/api/ping");
  EXPECT_EQ(ping.status, 200) << ping.text;
}

}  // namespace
}  // namespace zemora
