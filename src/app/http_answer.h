// Turning an answer into the bytes sent back, and the answers the server
// gives itself when a request cannot reach the router.
#pragma once

#include <httplib.h>

#include <string>

namespace zemora {

// The status line, headers and body of `res` as an answer to a request
// with `method` (a HEAD answer has no body). A content provider, if the
// handler used one, is run to its end first.
std::string answerBytes(const std::string& method, httplib::Response& res, bool keepAlive);

// An answer of the server's own: {"error": message} with the headers every
// answer carries.
httplib::Response frameAnswer(int status, const std::string& message);

// The "100 Continue" interim answer.
inline constexpr const char* kContinueBytes = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace zemora
