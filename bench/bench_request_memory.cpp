// What one request, or many together, can make the server spend: a body of
// millions of tiny chunks, anonymous sign-ins of megabytes, long answers
// that nobody reads, and hostile logo pictures. Prints each figure beside
// its goal.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "../tests/printing/jpeg_fixture.h"
#include "printing/image_codec.h"
#include "support/memory_use.h"
#include "support/raw_socket.h"
#include "support/server.h"

using namespace zemora;
using namespace zemora::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::vector<Route> probeRoutes() {
  return {
      {"POST", "/api/probe/upload", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         return json{{"size", r.body().size()}};
       },
       nullptr, kLargeJsonBody},
      {"GET", "/api/probe/long", kPublic,
       [](Context&, Request& r, const User*) -> Reply {
         r.res.status = 200;
         r.res.set_content(std::string(20u << 20, 'x'), "application/json");
         return Reply::written();
       }},
  };
}

void chunkedBody(TestServer& server) {
  const size_t chunks = 4'000'000;
  std::string body;
  body.reserve(chunks * 6 + 200);
  body =
      "POST /api/probe/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zemora: 1\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  for (size_t i = 0; i < chunks; ++i) body += "1\r\nx\r\n";
  body += "0\r\n\r\n";
  RawSocket s(server.port(), std::chrono::seconds(120));
  Clock::time_point t = Clock::now();
  s.send(body);
  RawAnswer a = s.read();
  double took = secondsSince(t);
  std::printf("4,000,000 one-byte chunks read: %.2f s (status %d; goal <= 1.00 s)\n", took,
              a.status);
}

// The clients send one request text made before the count starts, so that
// the peak is the server's: an HTTP client of its own would copy each body
// a few times on this side of the socket, in the same process.
void anonymousSignIns(TestServer& server) {
  std::string body = "[";
  while (body.size() < (4u << 20)) body += "{},";
  body.back() = ']';
  const std::string request =
      "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zemora: 1\r\n"
      "Content-Type: application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  body = std::string();
  resetPeakResident();
  size_t before = residentNow();
  std::vector<std::future<int>> all;
  for (int i = 0; i < 8; ++i)
    all.push_back(std::async(std::launch::async, [&] {
      RawSocket s(server.port());
      s.send(request);  // the server may answer and close before the body's end
      return s.read().status;
    }));
  int status = 0;
  for (auto& f : all) status = f.get();
  std::printf("8 anonymous 4 MiB sign-ins at once: peak +%.1f MiB (status %d; goal <= 64 MiB)\n",
              (peakResident() - before) / kMiB, status);
}

// Asks for a 20 MB answer on a connection with a tiny window and never
// reads past its status line.
int stuckReader(int port, std::vector<int>& fds) {
  int fd = connectSmallWindow(port);
  if (fd < 0) return 0;
  fds.push_back(fd);
  std::string req = "GET /api/probe/long HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) < 0) return 0;
  char status[13] = {};
  if (::recv(fd, status, 12, MSG_WAITALL) != 12) return 0;
  return std::atoi(status + 9);
}

void slowReaders(TestServer& server) {
  size_t before = heapInUse();
  std::vector<int> fds;
  int ok = 0;
  for (int i = 0; i < 50; ++i) ok += stuckReader(server.port(), fds) == 200;
  size_t held = heapInUse() - before;
  std::printf(
      "50 readers that never read a 20 MB answer: %d answered, %.1f MiB held by the server "
      "(peak %.1f MiB; goal <= 256 MiB)\n",
      ok, held / kMiB, server.http().peakHeldBytes() / kMiB);
  for (int fd : fds) ::close(fd);
}

void hostileLogos() {
  std::string progressive = makeJpegFile(
      {512, 512, JCS_RGB, JCS_YCbCr, true},
      [](int x, int y, int c) { return static_cast<uint8_t>((x * 7 + y * 3 + c * 50) % 256); });
  JpegSpec every{2048, 2048, JCS_RGB, JCS_YCbCr};
  every.scanPerCoefficient = true;
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"a 2048 x 2048 JPEG of 190 valid scans",
       makeJpegFile(every, [](int x, int y, int c) { return static_cast<uint8_t>(x ^ y ^ c); })},
      {"a progressive JPEG with its last scan repeated 3,000 times",
       repeatLastScan(progressive, 3000)},
      {"a cut-short progressive JPEG whose header says 6000 x 6000",
       withFrameSize(progressive, 6000, 6000).substr(0, 2000)},
  };
  for (const auto& c : cases) {
    resetPeakResident();
    size_t before = residentNow();
    Clock::time_point t = Clock::now();
    try {
      decodeImage(c.file);
    } catch (const ImageError&) {
    }
    std::printf("%s: %.2f s, peak +%.1f MiB (goal <= 3 s, <= 32 MiB)\n", c.name, secondsSince(t),
                (peakResident() - before) / kMiB);
  }
}

}  // namespace

int main() {
  TestServer server(probeRoutes());
  chunkedBody(server);
  anonymousSignIns(server);
  slowReaders(server);
  hostileLogos();
  return 0;
}
