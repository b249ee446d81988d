// What the server asks of the program about each request: how large a body
// it may read, and the answer.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace zemora {

class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // The largest body the server reads for a request to that method and
  // path, known before the body is read.
  virtual size_t bodyLimit(const std::string& method, const std::string& path) const = 0;
  // Answers one request (any method, any path). Runs on several threads at
  // once.
  virtual void handle(const httplib::Request& req, httplib::Response& res) const = 0;
};

}  // namespace zemora
