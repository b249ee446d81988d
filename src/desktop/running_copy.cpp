/*
 * Asks an address over HTTP which program is there, and accepts only a JSON object whose "app" is
 * kJoinedName.
 */
#include "desktop/running_copy.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "util/version.h"

namespace zemora {

bool alreadyRunning(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  int port = std::atoi(address.c_str() + colon + 1);
  httplib::Client cli(address.substr(0, colon), port);
  cli.set_connection_timeout(std::chrono::seconds(2));
  cli.set_read_timeout(std::chrono::seconds(2));
  cli.set_write_timeout(std::chrono::seconds(2));
  std::string body;
  auto res = cli.Get("/api/ping", [&](const char* data, size_t len) {
    // At most 4096 bytes are kept, and returning false at that size cancels the transfer, so a
    // long reply from some other service is cut off.
    body.append(data, std::min(len, 4096 - body.size()));
    return body.size() < 4096;
  });
  if (body.empty()) return false;
  try {
    auto j = nlohmann::json::parse(body);
    // value throws when "app" is not a string; the catch turns that into false, as it does text
    // that is not JSON.
    return j.is_object() && j.value("app", "") == kJoinedName;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zemora
