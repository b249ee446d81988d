// One HTTP call to the online service, with the shop's credential, and the
// mapping of its failures to what the shop staff read.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace zemora {

using json = nlohmann::json;

// The text of every failure to reach the service.
inline constexpr const char* kOnlineUnreachable =
    "Could not reach the Zemora POS server. Sales stay on this computer and are sent when the "
    "internet is back.";

struct OnlineRequest {
  std::string method = "POST";
  std::string path;  // "/v1/online/sync"
  std::string token;
  // The body: `body` as it is, or the file `bodyFile` streamed from disk.
  std::string body;
  std::string bodyFile;
  bool hasBody = false;
  std::map<std::string, std::string> headers;
  std::chrono::seconds timeout{20};
  // Where a 200 answer goes: parsed into `json` (first 4 MiB) when set, or
  // streamed into the file `answerFile` (at most `answerFileLimit` bytes).
  json* answer = nullptr;
  std::string answerFile;
  uint64_t answerFileLimit = 0;
};

// Sends the request to `base` + path. Throws std::runtime_error with
// kOnlineUnreachable when no answer came, ApiError for any status but 200
// (the service's 4xx as it is, anything else 502; code "online:" + the
// service's code), and std::runtime_error when the answer cannot be read.
void onlineCall(const std::string& base, const OnlineRequest& r);

}  // namespace zemora
