// Every access level of the route table, with real sessions.
#include <gtest/gtest.h>

#include <regex>

#include "app/routes.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

Resp call(Client& c, const Route& r) {
  // Any id will do: the access check comes before the handler.
  std::string path = std::regex_replace(r.path, std::regex(R"(\{[^/]+\})"), "1");
  if (r.method == "GET") return c.get(path);
  if (r.method == "POST") return c.post(path);
  if (r.method == "PUT") return c.put(path);
  // A route with any other method goes out as DELETE.
  return c.del(path);
}

class Access : public ::testing::Test {
 protected:
  // Members are built in the order written, so the server must stand before the clients that take
  // its port or sign in on it.
  TestServer server;
  Client anonymous{server.port()};
  Client cashier = test::signedIn(server, "kofi", "sales");
  Client admin = test::signedIn(server, "ama", "admin");
};

// Walks the route table itself, so a route added later is checked without a change here. Raw and
// public routes are passed over.
TEST_F(Access, SignedInAndAdminRoutesNeedASession) {
  int checked = 0;
  for (const Route& r : apiRoutes(server.app())) {
    if (r.raw || r.access == kPublic) continue;
    Resp resp = call(anonymous, r);
    EXPECT_EQ(resp.status, 401) << r.method << " " << r.path;
    EXPECT_EQ(resp.body, json({{"error", "Please log in again."}, {"code", "auth"}}))
        << r.method << " " << r.path;
    ++checked;
  }
  // Without a lower bound, a table that is empty or whose routes were all skipped would pass
  // unnoticed.
  EXPECT_GE(checked, 6);
}

TEST_F(Access, AdminRoutesRefuseACashier) {
  int checked = 0;
  for (const Route& r : apiRoutes(server.app())) {
    if (r.raw || r.access != kAdmin) continue;
    Resp resp = call(cashier, r);
    // 403 rather than 401: the cashier's session is valid, but the role is not enough.
    EXPECT_EQ(resp.status, 403) << r.method << " " << r.path;
    EXPECT_EQ(resp.body, json({{"error", "Only an admin can do this."}}))
        << r.method << " " << r.path;
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

TEST_F(Access, SignedInRoutesServeEveryRole) {
  for (Client* c : {&cashier, &admin}) EXPECT_EQ(c->get("/api/me").status, 200);
  EXPECT_EQ(admin.get("/api/users").status, 200);
  EXPECT_EQ(admin.put("/api/settings", json::object()).status, 200);
}

TEST_F(Access, PublicRoutesRunWithAndWithoutASession) {
  Resp none = anonymous.get("/api/status");
  EXPECT_EQ(none.status, 200);
  EXPECT_FALSE(none.body.contains("user"));
  Resp some = cashier.get("/api/status");
  EXPECT_EQ(some.status, 200);
  EXPECT_EQ(some.body["user"]["username"], "kofi");

  // Sign-in answers its own refusal, never "auth".
  Resp login = anonymous.post("/api/login", {{"username", "nobody"}, {"password", "1234"}});
  EXPECT_EQ(login.status, 401);
  // Both refusals are 401; the missing code tells a failed sign-in from a request that lacks a
  // session.
  EXPECT_FALSE(login.body.contains("code"));
  // Signing in is accepted on top of kofi's running session, here as another user.
  EXPECT_EQ(cashier.post("/api/login", {{"username", "ama"}, {"password", "1234"}}).status, 200);

  // Logging out is public too and answers 200 with no session to end.
  EXPECT_EQ(anonymous.post("/api/logout").status, 200);
  EXPECT_EQ(admin.post("/api/logout").status, 200);

  // Public writes still need the anti-forgery header.
  Resp bare = anonymous.raw("POST", "/api/login", R"({"username":"ama","password":"1234"})", {});
  // The name and PIN are the ones accepted above and the header list is empty, so the refusal
  // comes from the missing header alone.
  EXPECT_EQ(bare.status, 403);
  EXPECT_EQ(bare.error(), "missing request header");
}

}  // namespace
}  // namespace zemora
