/*
 * Picks the online service's base address from the environment or the build, trims it, and returns
 * it only if its scheme and host pass the check; otherwise the result is empty.
 */
#include "online/address.h"

#include <cstdlib>

#include "util/log.h"
#include "util/text.h"

#ifndef ZEMORA_ONLINE_BASE
#define ZEMORA_ONLINE_BASE ""
#endif

namespace zemora {

namespace {

// The host part of "scheme://host[:port][/path]", lower-cased.
std::string hostOf(const std::string& rest) {
  size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  if (authority.find('@') != std::string::npos) return "";  // no user info in the address
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    // The brackets stay, so "[::1]:8080" gives "[::1]", the form the loopback comparison expects;
    // an unclosed bracket gives no host.
    return close == std::string::npos ? "" : toLower(authority.substr(0, close + 1));
  }
  return toLower(authority.substr(0, authority.find(':')));
}

}  // namespace

bool acceptableOnlineBase(const std::string& base) {
  std::string lower = toLower(base);
  if (lower.rfind("https://", 0) == 0) return !hostOf(base.substr(8)).empty();
  if (lower.rfind("http://", 0) == 0) {
    // The host is compared whole, so "localhost.example.com" does not pass as "localhost".
    std::string host = hostOf(base.substr(7));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  }
  return false;
}

std::string onlineBaseAddress() {
  const char* env = std::getenv("ZEMORA_ONLINE_URL");
  // An empty variable counts as unset, but one holding only blanks still overrides the build's
  // address and ends up as "".
  std::string base = trim(env && *env ? env : ZEMORA_ONLINE_BASE);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) return "";
  if (!acceptableOnlineBase(base)) {
    logLine("online: ignoring the service address " + base + " (https only, or the loopback)");
    return "";
  }
  return base;
}

}  // namespace zemora
