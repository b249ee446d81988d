/*
 * Turns a finished httplib response into the bytes of an answer, either whole or as a head plus a
 * body pulled later. answerParts picks the path: content of known, non-zero length keeps its
 * provider in a BodyStream, and other answers go through wholeAnswer, which first runs a provider
 * to its end. Both paths build the head in headBytes, which writes the framing headers itself from
 * the body size it is given. On the streamed path the length is promised before any data is
 * pulled, so a later failure can no longer become an error answer.
 */
#include "http/http_answer.h"

#include <strings.h>

#include <algorithm>

#include "http/json_answer.h"

namespace zemora {
namespace {

const char* reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

// Runs a handler's content provider and keeps what it writes as the body.
bool pullContent(httplib::Response& res) {
  std::string body;
  bool done = false;
  httplib::DataSink sink;
  sink.write = [&](const char* data, size_t size) {
    body.append(data, size);
    return true;
  };
  sink.done = [&] { done = true; };
  sink.is_writable = [] { return true; };
  // With a known length the provider is asked again from the current offset until the body is
  // full, and a call that adds nothing fails instead of looping forever. For length 10 and two
  // writes of 6, the second call asks for 4 bytes at offset 6, and the resize cuts the 12 bytes to
  // 10.
  if (res.content_length_ > 0) {
    while (body.size() < res.content_length_) {
      size_t before = body.size();
      if (!res.content_provider_(before, res.content_length_ - before, sink)) return false;
      if (body.size() == before) return false;
    }
    body.resize(res.content_length_);
  } else {
    while (!done)
      if (!res.content_provider_(body.size(), 0, sink)) return false;
  }
  res.body = std::move(body);
  res.content_provider_ = nullptr;
  res.content_provider_success_ = true;
  return true;
}

// Headers the server writes itself, and any that would break the answer's lines.
bool skipHeader(const std::string& name, const std::string& value) {
  // Header names ignore case, so a handler's "content-length" is dropped too and cannot contradict
  // the one headBytes writes.
  for (const char* own : {"Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive"})
    if (strcasecmp(name.c_str(), own) == 0) return true;
  return name.find_first_of("\r\n") != std::string::npos ||
         value.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

httplib::Headers commonHeaders() {
  return {
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "SAMEORIGIN"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' data: blob:; object-src 'none'; "
       "frame-ancestors 'self'"},
  };
}

httplib::Response frameAnswer(int status, const std::string& message) {
  httplib::Response res;
  res.headers = commonHeaders();
  writeJSON(res, status, {{"error", message}});
  return res;
}

namespace {

std::string headBytes(const httplib::Response& res, size_t bodySize, bool keepAlive) {
  bool bodyless = res.status < 200 || res.status == 204 || res.status == 304;
  // "Content-Length: 0" on a 304 too: clients that read to the end of the
  // connection without it would wait for the keep-alive to run out.
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reasonOf(res.status) + "\r\n";
  for (const auto& [name, value] : res.headers) {
    if (skipHeader(name, value)) continue;
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  if (res.status >= 200)
    out += "Content-Length: " + std::to_string(bodyless ? 0 : bodySize) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return out;
}

bool isBodyless(int status) {
  return status < 200 || status == 204 || status == 304;
}

}  // namespace

BodyStream::BodyStream(httplib::Response& res)
    : provider_(std::move(res.content_provider_)),
      releaser_(std::move(res.content_provider_resource_releaser_)),
      length_(res.content_length_) {
  // A moved-from std::function may still hold its target, so both are cleared: otherwise the
  // response could run the releaser a second time when it is destroyed.
  res.content_provider_ = nullptr;
  res.content_provider_resource_releaser_ = nullptr;
}

BodyStream::~BodyStream() {
  // The releaser learns whether the whole length was handed out; it gets false for a HEAD answer,
  // where next() is never called.
  if (releaser_) releaser_(sent_ == length_);
}

bool BodyStream::next(std::string& out, size_t most) {
  if (done()) return true;
  size_t want = std::min(most, length_ - sent_);
  size_t before = out.size();
  httplib::DataSink sink;
  sink.write = [&](const char* data, size_t size) {
    out.append(data, size);
    return true;
  };
  sink.done = [] {};
  sink.is_writable = [] { return true; };
  if (!provider_(sent_, want, sink)) return false;
  size_t got = out.size() - before;
  // An empty piece before the end counts as failure, because a caller looping until done() would
  // otherwise spin.
  if (got == 0) return false;
  // A provider may write past what was asked; the body ends at its length.
  if (got > length_ - sent_) {
    out.resize(before + (length_ - sent_));
    got = length_ - sent_;
  }
  sent_ += got;
  return true;
}

size_t OutgoingAnswer::heldBytes(size_t streamPiece) const {
  return bytes.size() + body.size() + (rest ? streamPiece : 0);
}

namespace {

// Bodies up to this size go out in one piece with the head.
constexpr size_t kJoinedBody = 16 * 1024;

OutgoingAnswer wholeAnswer(const std::string& method, httplib::Response& res, bool keepAlive) {
  if (res.content_provider_ && !pullContent(res)) {
    // Nothing has been sent yet, so a failed provider can still be replaced by a complete 500
    // answer.
    res = frameAnswer(500, "Something went wrong inside the app. Please try again.");
  }
  if (res.status == -1) res.status = 200;
  OutgoingAnswer out;
  out.bytes = headBytes(res, res.body.size(), keepAlive);
  // The head is built before this return, so a HEAD answer still states the size of the body it
  // leaves out.
  if (isBodyless(res.status) || method == "HEAD") return out;
  if (res.body.size() <= kJoinedBody)
    out.bytes += res.body;
  else
    out.body = std::move(res.body);
  return out;
}

}  // namespace

OutgoingAnswer answerParts(const std::string& method, httplib::Response& res, bool keepAlive) {
  // httplib leaves the status at -1 when the handler sets none. This must come before isBodyless,
  // which would take -1 for a status below 200 and drop the body.
  if (res.status == -1) res.status = 200;
  bool stream = res.content_provider_ && res.content_length_ > 0 && !isBodyless(res.status);
  if (!stream) return wholeAnswer(method, res, keepAlive);
  OutgoingAnswer out;
  out.bytes = headBytes(res, res.content_length_, keepAlive);
  auto rest = std::make_shared<BodyStream>(res);
  // A HEAD answer tells the length and sends nothing; the source is let go.
  if (method != "HEAD") out.rest = std::move(rest);
  return out;
}

std::string answerBytes(const std::string& method, httplib::Response& res, bool keepAlive) {
  OutgoingAnswer out = wholeAnswer(method, res, keepAlive);
  return out.bytes + out.body;
}

}  // namespace zemora
