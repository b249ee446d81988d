// What a JSON body may cost once parsed: a value costs many times its text,
// so bodies are held to their route's size and count of values before
// anything is built, and the memory a large one took is handed back.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "api/helpers.h"
#include "platform/allocator.h"
#include "support/memory_use.h"
#include "support/raw_socket.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

std::atomic<int> parsed{0};

Reply countValues(Context&, Request& r, const User*) {
  json body = readJSON(r);
  ++parsed;
  return json{{"items", body.is_array() ? body.size() : 0}};
}

std::vector<Route> probeRoutes() {
  return {
      {"POST", "/api/probe/list", kPublic, countValues, nullptr, kImportBody},
      {"POST", "/api/probe/import", kPublic, countValues, nullptr, kImportBody, kImportValues},
  };
}

// `n` copies of `item` in a JSON array.
std::string arrayOf(const std::string& item, size_t n) {
  std::string out = "[";
  out.reserve(n * (item.size() + 1) + 2);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ',';
    out += item;
  }
  return out + "]";
}

// An object of `n` members.
std::string objectOf(size_t n) {
  std::string out = "{";
  for (size_t i = 0; i < n; ++i) out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
  return out + "}";
}

class JsonValues : public ::testing::Test {
 protected:
  void SetUp() override { parsed = 0; }
  Resp post(const std::string& path, const std::string& body) {
    return client.raw("POST", path, body, {{"X-Zemora", "1"}});
  }
  TestServer server{probeRoutes()};
  Client client{server.port()};
};

TEST_F(JsonValues, ABodyIsCountedBeforeAnythingIsBuilt) {
  const std::string tooMany = "Invalid request: the JSON holds too many values";
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    int status;
  } cases[] = {
      // The array and its items: exactly the limit, and one more.
      {"at the limit", "/api/probe/list", arrayOf("0", kJsonValueLimit - 1), 200},
      {"one value more", "/api/probe/list", arrayOf("0", kJsonValueLimit), 400},
      {"empty objects", "/api/probe/list", arrayOf("{}", 1'000'000), 400},
      {"an object's members", "/api/probe/list", objectOf(kJsonValueLimit), 400},
      {"an import's worth", "/api/probe/import", arrayOf("{}", 999'999), 200},
      {"past an import's worth", "/api/probe/import", arrayOf("{}", 1'000'000), 400},
  };
  for (const auto& c : cases) {
    parsed = 0;
    Resp r = post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text.substr(0, 200);
    if (c.status == 400) {
      EXPECT_EQ(r.error(), tooMany) << c.name;
      EXPECT_EQ(parsed, 0) << c.name;
    }
  }
}

// Anonymous sign-ins of 4 MiB of empty objects, eight at once: refused
// before their bodies are read, they cost the server nothing to speak of.
// (Parsed, each would take some 130 MB.)
TEST_F(JsonValues, AnonymousBodiesAreSmall) {
  std::string request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zemora: 1\r\n";
  std::string body = arrayOf("{}", (4u << 20) / 3);
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  test::resetPeakResident();
  size_t before = test::residentNow();
  std::vector<std::future<test::RawAnswer>> logins;
  for (int i = 0; i < 8; ++i)
    logins.push_back(std::async(std::launch::async, [&] {
      test::RawSocket s(server.port(), std::chrono::seconds(60));
      s.send(request);  // the server may stop reading and answer first
      return s.read();
    }));
  for (auto& l : logins) {
    test::RawAnswer a = l.get();
    EXPECT_EQ(a.status, 413) << a.body.substr(0, 200);
    EXPECT_EQ(a.json()["error"], "The request is too large.");
  }
  EXPECT_LT(test::peakResident() - before, size_t{32} << 20);
}

// A large body is parsed into many small blocks, which the allocator would
// keep after the request; they go back to the system.
TEST_F(JsonValues, MemoryIsHandedBackAfterALargeRequest) {
  if (!test::plainAllocator())
    GTEST_SKIP() << "the sanitizers' allocator keeps freed memory aside";
  platform::tuneAllocator();  // as the program does at start
  std::string body = arrayOf(R"({"name":"Milo 400g tin","sell_price":1250})", 300'000);
  size_t before = test::residentNow();
  Resp r = post("/api/probe/import", body);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["items"], 300'000);
  size_t after = test::residentNow();
  EXPECT_LT(after > before ? after - before : 0, size_t{16} << 20);
}

}  // namespace
}  // namespace zemora
