// Reading requests from a connection's bytes: heads, bodies, limits.
#include "http/http_reader.h"

#include <gtest/gtest.h>

namespace zemora {
namespace {

using Step = RequestReader::Step;
using namespace std::string_literals;

// Body limit in bytes for each path but /upload, which gets ten times as much (10000). It is small
// so that a case can pass it by exactly one: Content-Length 1001, or the chunk size 3e9, which is
// hexadecimal for 1001.
constexpr size_t kLimit = 1000;

// The body limit comes from a callback that looks at the request's path, so the reader can ask for
// it only once the head has been parsed.
RequestReader makeReader(ReaderLimits limits = {}) {
  return RequestReader(
      limits, [](const httplib::Request& r) { return r.path == "/upload" ? 10 * kLimit : kLimit; });
}

// Feeds `bytes` in pieces of `piece` bytes; the step after the last piece
// (or the first that is not More).
Step feedInPieces(RequestReader& r, const std::string& bytes, size_t piece) {
  Step step = Step::More;
  // The step is checked before each piece, so bytes after a Done or a Fault are never fed. The
  // last piece is cut to what is left: 5 bytes in pieces of 3 go in as 3 and 2. Empty input feeds
  // nothing and returns More.
  for (size_t i = 0; i < bytes.size() && step == Step::More; i += piece)
    step = r.feed(bytes.data() + i, std::min(piece, bytes.size() - i));
  return step;
}

TEST(RequestReader, ReadsHeadsAndBodiesInAnyPieces) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string method, path, body;
  } cases[] = {
      {"no body", "GET /api/ping HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/api/ping", ""},
      {"bare line feeds", "GET /a HTTP/1.1\nHost: x\n\n", "GET", "/a", ""},
      {"blank lines before", "\r\n\r\nGET /a HTTP/1.1\r\n\r\n", "GET", "/a", ""},
      {"length", "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "POST", "/a", "hello"},
      {"chunked",
       "PUT /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"
       "6;ext=1\r\n world\r\n0\r\nTrailer: x\r\n\r\n",
       "PUT", "/a", "hello world"},
      {"escaped path", "GET /api/products/%31?q=a%20b HTTP/1.1\r\n\r\n", "GET", "/api/products/1",
       ""},
  };
  for (const auto& c : cases) {
    // One byte at a time splits every line end and chunk size line, three bytes split them at
    // shifting places, and the full size delivers everything in one call. The result must not
    // depend on where the connection happened to cut the bytes.
    for (size_t piece : {size_t{1}, size_t{3}, c.bytes.size()}) {
      RequestReader r = makeReader();
      ASSERT_EQ(feedInPieces(r, c.bytes, piece), Step::Done) << c.name << " in " << piece;
      httplib::Request req = r.take();
      EXPECT_EQ(req.method, c.method) << c.name;
      EXPECT_EQ(req.path, c.path) << c.name;
      EXPECT_EQ(req.body, c.body) << c.name;
    }
  }
  RequestReader r = makeReader();
  // Parameters come out decoded while target keeps the escapes as they were sent, so both forms
  // stay available to the caller.
  std::string q = "GET /x?q=a%20b&n=1 HTTP/1.1\r\n\r\n";
  ASSERT_EQ(r.feed(q.data(), q.size()), Step::Done);
  httplib::Request req = r.take();
  EXPECT_EQ(req.get_param_value("q"), "a b");
  EXPECT_EQ(req.get_param_value("n"), "1");
  EXPECT_EQ(req.target, "/x?q=a%20b&n=1");
}

TEST(RequestReader, RefusesWhatItCannotOrMustNotRead) {
  std::string manyHeaders = "GET / HTTP/1.1\r\n";
  // These 101 headers come to about 900 bytes, so their case turns on the number of headers, while
  // the 70000 byte cases below turn on size.
  for (int i = 0; i < 101; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  // Several cases stop early on purpose: the declared lengths past the limit have no body, and the
  // endless line has no line end, so the reader must refuse them without waiting for more. The NUL
  // case needs the s suffix, since a plain literal would end the string at the NUL.
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"garbage", "HELLO\r\n\r\n", 400},
      {"no target", "GET HTTP/1.1\r\n\r\n", 400},
      {"absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
      {"two blanks", "GET  / HTTP/1.1\r\n\r\n", 400},
      {"folded header", "GET / HTTP/1.1\r\nA: 1\r\n b\r\n\r\n", 400},
      {"blank before colon", "GET / HTTP/1.1\r\nA : 1\r\n\r\n", 400},
      {"bare CR", "GET / HTTP/1.1\r\nA: 1\r2\r\n\r\n", 400},
      {"NUL in value", "GET / HTTP/1.1\r\nA: 1\0 2\r\n\r\n"s, 400},
      {"TRACE", "TRACE / HTTP/1.1\r\n\r\n", 405},
      {"CONNECT", "CONNECT x:443 HTTP/1.1\r\n\r\n", 400},
      {"other version", "GET / HTTP/2.0\r\n\r\n", 505},
      {"gzip body", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"chunked twice", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, chunked\r\n\r\n", 501},
      {"both framings",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
      {"bad length", "POST / HTTP/1.1\r\nContent-Length: 3x\r\n\r\n", 400},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400},
      {"length past the limit", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413},
      {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
      {"chunk past the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n", 413},
      {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"chunk without its end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab",
       400},
      {"too many headers", manyHeaders + "\r\n", 431},
      {"head too large", "GET / HTTP/1.1\r\nA: " + std::string(70000, 'a') + "\r\n\r\n", 431},
      {"endless head line", "GET /" + std::string(70000, 'a'), 431},
  };
  for (const auto& c : cases) {
    RequestReader r = makeReader();
    EXPECT_EQ(feedInPieces(r, c.bytes, 4096), Step::Fault) << c.name;
    EXPECT_EQ(r.fault().status, c.status) << c.name;
    EXPECT_FALSE(r.fault().message.empty()) << c.name;
    // After a fault nobody can tell where the next request would begin, so the connection must not
    // be used again.
    EXPECT_FALSE(r.keepAlive()) << c.name;
  }
}

TEST(RequestReader, AChunkedBodyIsRefusedOnceItPassesTheLimit) {
  RequestReader r = makeReader();
  std::string head = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  ASSERT_EQ(r.feed(head.data(), head.size()), Step::More);
  // 64 is hexadecimal for 100, so each chunk is 4 + 100 + 2 = 106 bytes on the wire and adds 100
  // to the body.
  std::string chunk = "64\r\n" + std::string(100, 'x') + "\r\n";
  Step step = Step::More;
  int sent = 0;
  // The count only ends the loop if the reader never refuses; the test expects to leave it through
  // the Fault.
  while (step == Step::More && sent < 1000) {
    step = r.feed(chunk.data(), chunk.size());
    ++sent;
    // What is held stays within the limit plus one chunk as sent, 1106 bytes, however long the
    // client keeps sending.
    EXPECT_LE(r.held(), kLimit + chunk.size());
  }
  EXPECT_EQ(step, Step::Fault);
  EXPECT_EQ(r.fault().status, 413);
  EXPECT_EQ(sent, 11);  // ten chunks fill the limit; the eleventh passes it
  // A route that takes uploads allows more.
  RequestReader up = makeReader();
  std::string upHead = "POST /upload HTTP/1.1\r\nContent-Length: 5000\r\n\r\n";
  // 5000 is past kLimit but within the 10000 for /upload, so the reader waits for the body instead
  // of refusing.
  EXPECT_EQ(up.feed(upHead.data(), upHead.size()), Step::More);
}

// Reading stays linear in the body's size however small its chunks: a
// million one-byte chunks arriving together are read at once (taking each
// off the front of the buffer one by one would take hours here).
TEST(RequestReader, ManySmallChunksAreReadInOnePass) {
  const size_t chunks = 1'000'000;
  std::string bytes = "POST /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string want;
  for (size_t i = 0; i < chunks; ++i) {
    // The letters run through a to z in turn, so a lost, doubled or swapped byte shows in the
    // comparison with want.
    char c = static_cast<char>('a' + i % 26);
    // The s suffix makes a std::string, so adding c appends the letter. With a plain literal it
    // would be pointer arithmetic.
    bytes += "1\r\n"s + c + "\r\n";
    want += c;
  }
  bytes += "0\r\n\r\n";
  // Each chunk takes 6 bytes and 65536 is no multiple of 6, so the second round also breaks in the
  // middle of chunks.
  for (size_t piece : {bytes.size(), size_t{65536}}) {
    // A reader of its own, because makeReader() allows /upload only 10000 bytes. The body is
    // exactly as long as this limit, which must still be accepted.
    RequestReader r(ReaderLimits{}, [&](const httplib::Request&) { return chunks; });
    ASSERT_EQ(feedInPieces(r, bytes, piece), Step::Done) << piece;
    // Must be asked before take(), while the reader still has the body.
    EXPECT_EQ(r.held(), want.size()) << piece;  // the framing is not kept
    EXPECT_EQ(r.take().body, want) << piece;
  }
}

TEST(RequestReader, KeepAliveFollowsTheVersionAndConnectionHeader) {
  // Without the header, 1.1 keeps the connection and 1.0 closes it. The header's value is read as
  // a list and without regard to case, so "Upgrade, Close" counts as close.
  struct Case {
    const char* head;
    bool keepAlive;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    RequestReader r = makeReader();
    std::string bytes = c.head;
    ASSERT_EQ(r.feed(bytes.data(), bytes.size()), Step::Done) << c.head;
    EXPECT_EQ(r.keepAlive(), c.keepAlive) << c.head;
  }
}

TEST(RequestReader, PipelinedRequestsWaitTheirTurn) {
  RequestReader r = makeReader();
  std::string bytes =
      "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiGET /b HTTP/1.1\r\n\r\nGET /c HTTP/1.1\r\n";
  // Done is for the first request alone; the bytes after its two body bytes stay in the reader.
  ASSERT_EQ(r.feed(bytes.data(), bytes.size()), Step::Done);
  EXPECT_EQ(r.take().body, "hi");
  // next() works on bytes already held, with no new feed. Without it a complete second request
  // would wait until the client sent something more.
  ASSERT_EQ(r.next(), Step::Done);
  EXPECT_EQ(r.take().path, "/b");
  // The third request has its first line but not the blank line that ends the head, so it counts
  // as started and still in its head.
  EXPECT_EQ(r.next(), Step::More);
  EXPECT_TRUE(r.started());
  EXPECT_TRUE(r.inHead());
  ASSERT_EQ(r.feed("\r\n", 2), Step::Done);
  EXPECT_EQ(r.take().path, "/c");
  EXPECT_EQ(r.next(), Step::More);
  // With nothing held the connection is idle, which started() tells apart from a request that
  // stopped halfway.
  EXPECT_FALSE(r.started());
}

TEST(RequestReader, AsksForTheBodyOnlyWhenTheClientWaits) {
  RequestReader r = makeReader();
  std::string head = "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n";
  ASSERT_EQ(r.feed(head.data(), head.size()), Step::More);
  EXPECT_TRUE(r.takeContinue());
  // Asking takes the flag away, so a caller that polls after each feed sends the interim answer
  // once.
  EXPECT_FALSE(r.takeContinue());
  EXPECT_FALSE(r.inHead());
  ASSERT_EQ(r.feed("abc", 3), Step::Done);
  EXPECT_EQ(r.take().body, "abc");
}

}  // namespace
}  // namespace zemora
