// Requests refused before they reach the router still get the JSON error
// and the headers of every other answer.
#include <gtest/gtest.h>

#include "api/helpers.h"
#include "support/raw_socket.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::RawAnswer;
using test::TestServer;

// Raw request texts are written to a running test server and the answer is checked for its status,
// its JSON error text and the headers that all answers share. The table mixes requests whose
// framing is refused, which expect a fixed text, with two that reach the one probe route, where
// readJSON finds the fault in the body. Nothing is shared between the cases but the server, so the
// last request of the test shows that it outlived them all.
std::vector<Route> probeRoutes() {
  return {{"POST", "/api/probe/json", kPublic, [](Context&, Request& r, const User*) -> Reply {
             return json{{"got", readJSON(r)}};
           }}};
}

// The case name goes into each expectation because one loop runs them all. The content security
// policy only has to be present, so its wording can change without touching this test.
void expectFrameHeaders(const RawAnswer& a, const std::string& name) {
  EXPECT_EQ(a.header("content-type"), "application/json; charset=utf-8") << name;
  EXPECT_EQ(a.header("x-content-type-options"), "nosniff") << name;
  EXPECT_EQ(a.header("x-frame-options"), "SAMEORIGIN") << name;
  EXPECT_EQ(a.header("referrer-policy"), "no-referrer") << name;
  EXPECT_FALSE(a.header("content-security-policy").empty()) << name;
}

TEST(FrameAnswers, RefusedRequestsGetAJsonError) {
  TestServer server{probeRoutes()};
  // Stops after the last header line, without the blank line that ends the headers: each case
  // appends its own headers and must close them itself.
  const std::string post = "POST /api/probe/json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zemora: 1\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
    const char* error;  // "" when any text will do
  } cases[] = {
      {"TRACE", "TRACE / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, "That method is not allowed."},
      {"made-up method", "BREW /api/ping HTTP/1.1\r\n\r\n", 405, "That method is not allowed."},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400, "The request could not be read."},
      {"binary", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400,
       "The request could not be read."},
      {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505, "Only HTTP/1.1 is supported."},
      {"compressed body", post + "Transfer-Encoding: gzip\r\n\r\n", 501,
       "That transfer coding is not supported."},
      {"bad length", post + "Content-Length: ten\r\n\r\n", 400, "The request could not be read."},
      {"too large", post + "Content-Length: 4294967296\r\n\r\n", 413, "The request is too large."},
      {"too large, chunked", post + "Transfer-Encoding: chunked\r\n\r\n7fffffff\r\n", 413,
       "The request is too large."},
      // These reach the route, whose body reader says what is wrong.
      {"POST without a body", post + "\r\n", 400, ""},
      {"form body over 8 KiB",
       post + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 10000\r\n\r\n" +
           std::string(10000, 'a'),
       400, ""},
  };
  for (const auto& c : cases) {
    RawAnswer a = test::rawRequest(server.port(), c.request);
    EXPECT_EQ(a.status, c.status) << c.name;
    // Stops the test when there is no error text, since converting any other JSON kind to a string
    // on the next line would throw.
    ASSERT_TRUE(a.json()["error"].is_string()) << c.name << ": " << a.body;
    std::string error = a.json()["error"];
    // An empty expected text still demands the prefix "Invalid request: ", which tells a refusal
    // by the body reader from one made earlier.
    if (*c.error)
      EXPECT_EQ(error, c.error) << c.name;
    else
      EXPECT_EQ(error.rfind("Invalid request: ", 0), 0u) << c.name << ": " << error;
    expectFrameHeaders(a, c.name);
  }
  EXPECT_EQ(test::rawRequest(server.port(), "GET /api/ping HTTP/1.1\r\n\r\n").status, 200);
}

}  // namespace
}  // namespace zemora
