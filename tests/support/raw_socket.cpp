/*
 * Speaks HTTP/1.x over a plain loopback socket, so a test decides the exact bytes sent.
 * RawSocket::read gathers bytes through fill into buf_, cuts one answer off its front and leaves
 * the surplus for the next read, so answers can follow each other on one connection. The status is
 * set last: an answer cut short keeps the value it started with.
 */
#include "support/raw_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace zemora::test {

namespace {

// Connects `fd` to 127.0.0.1:port; on failure closes it and gives -1.
int connectOrClose(int fd, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

int connectSmallWindow(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int small = 4096;
  // Set before connecting, since the window is agreed in the handshake. A server sending a large
  // answer then soon has to wait for the reader.
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  timeval tv{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return connectOrClose(fd, port);
}

std::string RawAnswer::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

nlohmann::json RawAnswer::json() const {
  // With exceptions off, a body that is not JSON gives a discarded value, turned into null here.
  auto j = nlohmann::json::parse(body, nullptr, false);
  return j.is_discarded() ? nlohmann::json() : j;
}

RawSocket::RawSocket(int port, std::chrono::milliseconds timeout) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs.
  tv.tv_sec = timeout.count() / 1000;
  tv.tv_usec = (timeout.count() % 1000) * 1000;
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int yes = 1;
  // Sends small pieces at once instead of holding them back to join them with later ones.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  fd_ = connectOrClose(fd_, port);
}

RawSocket::~RawSocket() {
  if (fd_ >= 0) ::close(fd_);
}

RawSocket::RawSocket(RawSocket&& other) noexcept : fd_(other.fd_), buf_(std::move(other.buf_)) {
  // Leaves the descriptor with one owner, so it is closed once.
  other.fd_ = -1;
}

bool RawSocket::send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection into
    // an error instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RawSocket::fill() {
  char chunk[65536];
  while (true) {
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // The end of the connection, an error and a receive timeout all count as no more data.
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<size_t>(n));
    return true;
  }
}

RawAnswer RawSocket::read(bool toHead) {
  RawAnswer a;
  size_t end;
  while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return a;
  // Keeps the line end of the last header, so each line in the loop below has one to find; the
  // erase also drops the blank line.
  std::string head = buf_.substr(0, end + 2);
  buf_.erase(0, end + 4);
  size_t pos = head.find("\r\n");
  std::string status = head.substr(0, pos);
  // "HTTP/1.1 200" has 12 characters, with the code at positions 9 to 11.
  if (status.rfind("HTTP/1.", 0) != 0 || status.size() < 12) return a;
  for (pos += 2; pos < head.size();) {
    size_t nl = head.find("\r\n", pos);
    std::string line = head.substr(pos, nl - pos);
    pos = nl + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    size_t v = line.find_first_not_of(' ', colon + 1);
    a.headers.emplace(name, v == std::string::npos ? "" : line.substr(v));
  }
  std::string declared = a.header("content-length");
  // An answer to HEAD may declare a length but carries no body, so waiting for one would only run
  // into the timeout. Without a declared length the body is left empty.
  size_t length = toHead || declared.empty() ? 0 : std::stoul(declared);
  while (buf_.size() < length)
    if (!fill()) return a;
  a.body = buf_.substr(0, length);
  buf_.erase(0, length);
  a.status = std::stoi(status.substr(9, 3));
  return a;
}

bool RawSocket::closedByServer() {
  char chunk[65536];
  while (true) {
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    // Data still arriving is thrown away; only the end counts. A reset is also a close, while a
    // timeout gives false.
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    return errno == ECONNRESET;
  }
}

RawAnswer rawRequest(int port, const std::string& request) {
  RawSocket s(port);
  if (!s.connected() || !s.send(request)) return {};
  return s.read();
}

}  // namespace zemora::test
