// Answers whose body comes from a file or a long text are sent piece by
// piece as the client takes them, never built whole in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "api/file_answer.h"
#include "support/raw_socket.h"
#include "support/server.h"
#include "support/wait.h"

namespace zemora {
namespace {

using namespace std::chrono_literals;
using test::Client;
using test::RawSocket;
using test::TempDir;
using test::TestServer;

constexpr size_t kBig = 64u << 20;

std::atomic<size_t> pulled{0};
std::atomic<int> released{0};
TempDir* files = nullptr;

// A body of kBig bytes made up as it is asked for; counts what was taken.
Reply madeUpBody(Context&, Request& req, const User*) {
  req.res.set_content_provider(
      kBig, "application/octet-stream",
      [](size_t offset, size_t length, httplib::DataSink& sink) {
        std::string piece(std::min<size_t>(length, 64 * 1024), 'z');
        pulled = offset + piece.size();
        return sink.write(piece.data(), piece.size());
      },
      [](bool) { ++released; });
  return Reply::written();
}

Reply fileBody(Context&, Request& req, const User*) {
  if (!sendFile(req.res, *files / req.param("name"), "application/octet-stream"))
    return json{{"missing", true}};
  return Reply::written();
}

class FileAnswer : public ::testing::Test {
 protected:
  FileAnswer() {
    files = &dir;
    pulled = 0;
    released = 0;
  }
  ~FileAnswer() override { files = nullptr; }
  TempDir dir;
  TestServer server{{{"GET", "/api/test/made-up", kPublic, madeUpBody},
                     {"GET", "/api/test/file/{name}", kPublic, fileBody}}};
  std::string request(const std::string& method, const std::string& path) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  }
};

TEST_F(FileAnswer, AFileComesWholeAndExact) {
  std::string bytes(5 * 1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) % 256);
  std::ofstream(dir / "data.bin", std::ios::binary) << bytes;
  std::ofstream(dir / "empty.bin", std::ios::binary).flush();
  Client c(server.port());
  test::Resp r = c.get("/api/test/file/data.bin");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.text.size(), bytes.size());
  EXPECT_TRUE(r.text == bytes);
  EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(c.get("/api/test/file/empty.bin").text, "");
  EXPECT_EQ(c.get("/api/test/file/none.bin").body["missing"], true);
  // The same connection serves the next request after a streamed body.
  EXPECT_EQ(c.get("/api/ping").status, 200);
}

TEST_F(FileAnswer, TheBodyIsReadOnlyAsFastAsTheClientTakesIt) {
  std::optional<RawSocket> s;
  s.emplace(server.port());
  ASSERT_TRUE(s->send(request("GET", "/api/test/made-up")));
  test::RawAnswer head = s->read(true);
  ASSERT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(kBig));
  // The client reads nothing more: what was pulled comes to rest well short
  // of the whole (socket buffers and one piece in hand).
  size_t last = SIZE_MAX;
  for (int i = 0; i < 50 && pulled != last; ++i) {
    last = pulled;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_LT(pulled.load(), kBig / 2);
  EXPECT_EQ(released, 0);
  // A client that walks away lets the source go.
  s.reset();
  EXPECT_TRUE(test::waitUntil([] { return released == 1; }));
}

TEST_F(FileAnswer, HeadTellsTheLengthAndSendsNoBody) {
  RawSocket s(server.port());
  ASSERT_TRUE(s.send(request("HEAD", "/api/test/made-up")));
  test::RawAnswer head = s.read(true);
  ASSERT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(kBig));
  EXPECT_TRUE(test::waitUntil([] { return released == 1; }));
  EXPECT_EQ(pulled, 0u);
  ASSERT_TRUE(s.send(request("GET", "/api/ping")));
  EXPECT_EQ(s.read().status, 200);
}

TEST_F(FileAnswer, AFileThatShrinksEndsTheConnection) {
  std::string path = dir / "shrinks.bin";
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kBig)), 0);
    ::close(fd);
  }
  RawSocket s(server.port());
  ASSERT_TRUE(s.send(request("GET", "/api/test/file/shrinks.bin")));
  ASSERT_EQ(s.read(true).status, 200);
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  EXPECT_TRUE(s.closedByServer());
  Client c(server.port());
  EXPECT_EQ(c.get("/api/ping").status, 200);
}

}  // namespace
}  // namespace zemora
