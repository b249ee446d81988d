// Turning an answer into the bytes sent back, and the answers the server
// gives itself when a request cannot reach the request handler.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

namespace zemora {

// The status line, headers and body of `res` as an answer to a request
// with `method` (a HEAD answer has no body). A content provider, if the
// handler used one, is run to its end first.
std::string answerBytes(const std::string& method, httplib::Response& res, bool keepAlive);

// The rest of an answer's body, pulled from the handler's content provider
// piece by piece while the connection sends it.
class BodyStream {
 public:
  // Takes the provider (and its releaser, run when this ends) from `res`.
  explicit BodyStream(httplib::Response& res);
  ~BodyStream();
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;

  bool done() const { return sent_ == length_; }
  // Appends the next piece, at most `most` bytes; false when the source
  // fails or runs dry early (the connection must then be dropped: the
  // head already promised the length).
  bool next(std::string& out, size_t most);

 private:
  httplib::ContentProvider provider_;
  httplib::ContentProviderResourceReleaser releaser_;
  size_t length_;
  size_t sent_ = 0;
};

// An answer ready for the connection: its first bytes, then a long body
// as the handler made it (sent without a copy), or for a body of known
// length from a content provider (a file) the stream of the rest.
struct OutgoingAnswer {
  std::string bytes;
  std::string body;                  // sent after `bytes`; empty when all is in `bytes`
  std::shared_ptr<BodyStream> rest;  // null when there is no stream
  // The bytes this answer holds in memory until it is sent, a streamed
  // body counted by the piece in flight.
  size_t heldBytes(size_t streamPiece) const;
};
OutgoingAnswer answerParts(const std::string& method, httplib::Response& res, bool keepAlive);

// Headers put on every answer of the server.
httplib::Headers commonHeaders();

// An answer of the server's own: {"error": message} with the headers every
// answer carries.
httplib::Response frameAnswer(int status, const std::string& message);

// The "100 Continue" interim answer.
inline constexpr const char* kContinueBytes = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace zemora
