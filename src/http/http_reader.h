// Reads HTTP/1.1 requests from the bytes of one connection as they arrive:
// the head under a size and header-count limit, then the body (by
// Content-Length or chunked) under the limit its route allows. Nothing past
// a limit is ever held; the reader stops with the answer to give instead.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>

namespace zemora {

struct ReaderLimits {
  size_t maxHeadBytes = 64 * 1024;  // request line, headers and chunk trailers
  size_t maxHeaders = 100;
};

// Why a request cannot be read; the connection is answered and closed.
struct HttpFault {
  int status = 400;
  std::string message;
};

class RequestReader {
 public:
  // The largest body the request's route takes, asked once its head is in.
  using BodyLimit = std::function<size_t(const httplib::Request&)>;

  RequestReader(ReaderLimits limits, BodyLimit bodyLimit);

  enum class Step { More, Done, Fault };

  // Adds bytes from the connection and reads as far as they go. After Done,
  // later bytes are only held until the next request is asked for.
  Step feed(const char* data, size_t size);
  // After take(): starts on the next request with the bytes already held.
  Step next();

  // Some byte of the current request has arrived.
  bool started() const { return state_ != State::Head || !buf_.empty(); }
  bool inHead() const { return state_ == State::Head; }
  // True once when the client waits for "100 Continue" before its body.
  bool takeContinue();
  // Bytes held for the request being read and any that follow it.
  size_t held() const { return buf_.size() + req_.body.size(); }

  // The complete request (after Done), and whether the connection may
  // carry another one after it.
  httplib::Request take();
  // Lets go of everything held; the reader is not used again.
  void drop();
  bool keepAlive() const { return keepAlive_; }
  const HttpFault& fault() const { return fault_; }

 private:
  enum class State { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

  Step run();
  Step fail(int status, std::string message);
  Step readHead();
  Step parseHead(std::string_view head);
  Step readLength();
  Step readChunks();

  ReaderLimits limits_;
  BodyLimit bodyLimit_;
  State state_ = State::Head;
  std::string buf_;     // bytes not used yet
  size_t scanned_ = 0;  // of buf_, already searched for the end of the head
  httplib::Request req_;
  size_t bodyLimitNow_ = 0;
  size_t remaining_ = 0;  // of the body, or of the current chunk
  size_t trailerBytes_ = 0;
  bool keepAlive_ = true;
  bool wantsContinue_ = false;
  HttpFault fault_;
};

}  // namespace zemora
