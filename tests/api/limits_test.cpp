// Requests built to cost the server its stack or its memory: deep JSON,
// bodies past their limit with or without a length, endless headers and
// byte ranges. Each is refused cheaply and the server goes on answering.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "api/helpers.h"
#include "support/raw_socket.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::RawAnswer;
using test::RawSocket;
using test::Resp;
using test::TestServer;

// Each test starts its own server inside this process and sends it requests through a client, or
// through a raw socket where the framing itself is tested. The two probe routes raise this shared
// counter when their handlers run, which tells a refusal before the handler from one inside it. It
// is atomic because server threads write it while the test thread reads it. It goes back to zero
// before each test, and again for each table row that checks it. Several tests end by asking for
// /api/ping, to show that the server outlived the refusal.
std::atomic<int> handled{0};

std::vector<Route> probeRoutes() {
  return {
      {"POST", "/api/probe/json", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         // Counted before readJSON, so a body the parser refuses still counts as a call.
         ++handled;
         return json{{"depth", jsonDepth(readJSON(r).dump())}};
       }},
      {"POST", "/api/probe/upload", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         ++handled;
         return json{{"size", r.body().size()}};
       },
       nullptr, kUploadBodyLimit},
  };
}

// The result is 2 * depth + inner.size() bytes long: nested(2, "0") gives "[[0]]".
std::string nested(size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The resident memory of this process (the server runs in it), in bytes.
size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  // The first two fields of statm are the total and the resident size, both in pages. The first is
  // read only to reach the second.
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

class Limits : public ::testing::Test {
 protected:
  void SetUp() override { handled = 0; }
  // Uses a new Client, so the answer does not depend on what a refused request did to the
  // fixture's own client.
  bool pingAnswers() { return Client(server.port()).get("/api/ping").status == 200; }
  // The framing lines must bring their own line ends; the last "\r\n" closes the header block, and
  // the caller sends the body. X-Zemora is included so that a missing header is not the reason for
  // a refusal.
  std::string head(const std::string& path, const std::string& framing) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zemora: 1\r\n" + framing + "\r\n";
  }

  // Must stay above the client: members are built in order of declaration, and the client needs
  // the port.
  TestServer server{probeRoutes()};
  Client client{server.port()};
};

TEST_F(Limits, DeeplyNestedJsonIsRefusedBeforeAnyHandler) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      // Deep, yet within a form's body limit, so that the depth is what
      // refuses them.
      {"30,000 arrays", nested(30000)},
      {"30,000 objects", std::string(30000, '{') + std::string(30000, '}')},
      {"65 levels", nested(65)},
      {"unclosed", std::string(60000, '[')},
  };
  for (const auto& c : cases) ASSERT_LE(c.body.size(), kJsonBodyLimit) << c.name;
  for (const auto& c : cases) {
    // Setup needs no sign-in: anyone can send this.
    Resp r = client.raw("POST", "/api/setup", c.body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << c.name;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the prefix.
    EXPECT_EQ(r.error().rfind("Invalid request: ", 0), 0u) << c.name << ": " << r.error();
    r = client.raw("POST", "/api/probe/json", c.body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << c.name;
    ASSERT_TRUE(pingAnswers()) << c.name;
  }
  EXPECT_EQ(handled, 4);  // the probe reads its body and is refused there
  // Brackets inside strings do not nest anything; 64 levels are fine.
  std::string text = "\"" + std::string(1000, '[') + "\\\"[{\"";
  // The escaped quote in the text must not end the string; if it did, the "[{" after it would
  // count as two more levels. The string lies in the innermost of 64 arrays, the deepest nesting
  // accepted, one less than the refused 65.
  EXPECT_EQ(
      client.raw("POST", "/api/probe/json", nested(64, text), {{"X-Zemora", "1"}}).body["depth"],
      64);
}

// The arrays lie under the body object and the details object, so nested(70) makes 72 levels and
// nested(60) makes 62, either side of the 64 that the JSON probe accepts.
TEST_F(Limits, DeepCartEventDetailsAreRefused) {
  Client cashier = test::signedIn(server, "kofi", "sales");
  for (size_t depth : {size_t{100000}, size_t{70}}) {
    std::string body = "{\"action\":\"clear_cart\",\"details\":{\"a\":" + nested(depth) + "}}";
    Resp r = cashier.raw("POST", "/api/cart-events", body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << depth;
    EXPECT_FALSE(r.error().empty()) << depth;
    ASSERT_TRUE(pingAnswers()) << depth;
  }
  // Details that fit are still taken.
  Resp ok = cashier.post("/api/cart-events",
                         {{"action", "clear_cart"}, {"details", {{"a", json::parse(nested(60))}}}});
  EXPECT_EQ(ok.status, 200) << ok.text;
}

TEST_F(Limits, JsonBodiesHaveALowerLimitThanUploads) {
  struct Case {
    const char* name;
    const char* path;
    size_t size;
    int status;
  } cases[] = {
      {"32 MiB of JSON numbers", "/api/probe/json", 32u << 20, 413},
      {"JSON just past its limit", "/api/probe/json", kJsonBodyLimit + 1, 413},
      {"JSON at its limit", "/api/probe/json", kJsonBodyLimit, 200},
      {"an upload of 20 MiB", "/api/probe/upload", 20u << 20, 200},
      {"an upload past its limit", "/api/probe/upload", kUploadBodyLimit + 1, 413},
  };
  for (const auto& c : cases) {
    // Rows that are accepted raise the counter, so it is cleared for the next one.
    handled = 0;
    // "[0,0,...,0]": the body that costs most to parse for its size.
    std::string body = "[";
    body.reserve(c.size);
    while (body.size() + 4 <= c.size) body += "0,";
    body += "0";
    // Brings the body to exactly c.size bytes. For a size of 10 the loop stops at "[0,0,0,", the
    // last "0" makes 8, one space makes 9 and "]" makes 10. The loop leaves room for two bytes, so
    // this pads and never cuts.
    body.resize(c.size - 1, ' ');
    body += "]";
    Resp r = client.raw("POST", c.path, body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == 413) {
      EXPECT_EQ(r.error(), "The request is too large.") << c.name;
      EXPECT_EQ(handled, 0) << c.name;
    }
  }
}

TEST_F(Limits, ChunkedBodiesAreRefusedWhileTheyArrive) {
  struct Case {
    const char* path;
    size_t limit;
  } cases[] = {{"/api/probe/json", kJsonBodyLimit}, {"/api/probe/upload", kUploadBodyLimit}};
  const size_t total = 40'000'000;
  for (const auto& c : cases) {
    handled = 0;
    RawSocket s(server.port());
    ASSERT_TRUE(s.send(head(c.path, "Transfer-Encoding: chunked\r\n")));
    // Chunk sizes are written in hexadecimal: "10000" announces 0x10000, or 65,536 bytes. If
    // nothing stops the loop, it sends 611 chunks, 40,042,496 bytes.
    std::string chunk = "10000\r\n" + std::string(0x10000, '0') + "\r\n";
    size_t sent = 0;
    while (sent < total && s.send(chunk)) sent += 0x10000;
    // The result is ignored, because the server may already have closed the connection. Its answer
    // must still be readable after that.
    s.send("0\r\n\r\n");
    RawAnswer a = s.read();
    EXPECT_EQ(a.status, 413) << c.path;
    EXPECT_EQ(a.json()["error"], "The request is too large.") << c.path;
    EXPECT_EQ(handled, 0) << c.path;
    // The rest of a refused body may still be on its way and would be taken for the next request
    // if the connection stayed open.
    EXPECT_TRUE(s.closedByServer());
  }
  EXPECT_TRUE(pingAnswers());
}

TEST_F(Limits, AnEndlessChunkedBodyIsNeverHeld) {
  // 300 MiB sent to a public route without a session; the server must
  // neither keep it nor read it all.
  const size_t total = 300u << 20;
  size_t before = residentBytes();
  std::atomic<bool> sending{true};
  // Starts at the first reading and only grows, so the unsigned peak - before cannot wrap around.
  std::atomic<size_t> peak{before};
  // Samples every 5 ms while the body is sent. Use no ASSERT before the join: it would return from
  // the test and destroy a running thread, which ends the process.
  std::thread watch([&] {
    while (sending) {
      size_t now = residentBytes();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  RawSocket s(server.port());
  s.send(head("/api/login", "Transfer-Encoding: chunked\r\n"));
  std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
  size_t sent = 0;
  while (sent < total && s.send(chunk)) sent += 0x100000;
  // Must come before the join, or the watching loop would not end.
  sending = false;
  watch.join();
  // A send has to fail before all 300 chunks of 1 MiB are out, which shows that the server stopped
  // reading.
  EXPECT_LT(sent, total);
  EXPECT_LT(peak - before, size_t{100} << 20);
  EXPECT_TRUE(pingAnswers());
}

TEST_F(Limits, HeadersHaveACountAndSizeLimit) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "X-H" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* name;
    std::string headers;
  } cases[] = {
      {"10,000 headers", many},
      {"a 70 KiB header", "X-Big: " + std::string(70 * 1024, 'a') + "\r\n"},
  };
  for (const auto& c : cases) {
    // No Host header is sent; /api/ping answers without one, so the header limits alone decide the
    // status.
    RawAnswer a =
        test::rawRequest(server.port(), "GET /api/ping HTTP/1.1\r\n" + c.headers + "\r\n");
    EXPECT_EQ(a.status, 431) << c.name;
    EXPECT_FALSE(a.json()["error"].get<std::string>().empty()) << c.name;
  }
  // A hundred headers are fine.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "X-H" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(test::rawRequest(server.port(), "GET /api/ping HTTP/1.1\r\n" + hundred + "\r\n").status,
            200);
}

TEST_F(Limits, ByteRangesNeverMakeAnAnswerLargerThanTheFile) {
  Resp whole = client.get("/app.js");
  ASSERT_EQ(whole.status, 200);
  size_t size = whole.text.size();
  // Grows to 6,002 bytes holding 1,999 ranges, each covering the whole file. Answered one by one,
  // they would send the file 1,999 times.
  std::string overlapping = "bytes=0-";
  while (overlapping.size() < 6000) overlapping += ",0-";
  struct Case {
    std::string range;
    int status;
    std::string text;
  } cases[] = {
      {overlapping, 200, whole.text},
      {"bytes=0-9,20-29", 200, whole.text},
      {"bytes=10-19", 206, whole.text.substr(10, 10)},
      {"bytes=-5", 206, whole.text.substr(size - 5)},
      {"bytes=" + std::to_string(size - 3) + "-", 206, whole.text.substr(size - 3)},
      {"bytes=5-1", 200, whole.text},
      {"lines=1-2", 200, whole.text},
      {"bytes=" + std::to_string(size) + "-", 416, ""},
  };
  // A list of ranges, a reversed range and an unknown unit are ignored and give the whole file
  // with 200. A range that starts at the file's size has no byte to give, hence 416, whose text is
  // not compared.
  for (const auto& c : cases) {
    Resp r = client.get("/app.js", {{"Range", c.range}});
    EXPECT_EQ(r.status, c.status) << c.range.substr(0, 40);
    if (c.status != 416) EXPECT_EQ(r.text, c.text) << c.range.substr(0, 40);
  }
  // Both ends are inclusive, so 10-19 is ten bytes.
  EXPECT_EQ(client.get("/app.js", {{"Range", "bytes=10-19"}}).header("Content-Range"),
            "bytes 10-19/" + std::to_string(size));
}

}  // namespace
}  // namespace zemora
