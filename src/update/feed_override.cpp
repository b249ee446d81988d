/*
 * Turns the environment variable into a feed address, or "" for one okDownloadURL refuses. The
 * value is kept in a static, so later changes to the environment have no effect.
 */
#include "update/feed_override.h"

#include <cstdlib>

#include "update/net.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

std::string feedOverride(const char* value) {
  std::string given = trim(value ? value : "");
  if (given.empty() || okDownloadURL(given)) return given;
  logLine("update: ignoring the feed address " + given + " (https only, or the loopback)");
  return "";
}

const std::string& feedFromEnvironment() {
  static const std::string feed = feedOverride(std::getenv("ZEMORA_UPDATE_FEED"));
  return feed;
}

}  // namespace zemora
