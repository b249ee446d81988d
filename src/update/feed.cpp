// The feed side: settings, the feed answer and its signature.
#include <stdexcept>

#include "store/context.h"
#include "store/settings.h"
#include "update/feed_override.h"
#include "update/maker_key.h"
#include "update/net.h"
#include "update/update.h"
#include "update/version_text.h"
#include "util/ed25519.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

namespace {

// The maker's feed.
const char* kDefaultFeed = "https://updates.zemorapos.com/update.json";

// A missing member and a null one both give "", while another type throws: a null "notes" is
// accepted, a "notes" of 5 is not.
std::string member(const json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return "";
  if (!it->is_string()) throw std::runtime_error(std::string("\"") + name + "\" is not a text");
  return it->get<std::string>();
}

std::string describe(const UpdateInfo& i) {
  return strf("unusable update info {version:%s url:%s notes:%s sha256:%s size:%lld feed:%s}",
              i.version.c_str(), i.url.c_str(), i.notes.c_str(), i.sha256.c_str(),
              static_cast<long long>(i.size), i.feed.c_str());
}

}  // namespace

// The stored setting wins over the environment, which wins over the built-in address. A null db
// skips the settings, and since just "0" turns automatic updates off, they are then on.
UpdateSettings updateSettings(Querier* db) {
  UpdateSettings s;
  std::string feed, autoFlag;
  if (db) {
    feed = setting(*db, "update_feed");
    autoFlag = setting(*db, "auto_update");
  }
  s.feed = feed;
  if (s.feed.empty()) s.feed = feedFromEnvironment();
  if (s.feed.empty()) s.feed = kDefaultFeed;
  s.autoOn = autoFlag != "0";
  return s;
}

UpdateSettings updateSettings(Context& ctx) {
  // Held for the whole read, because the pointer passed on is merely borrowed from ctx.db.
  std::shared_lock lock(ctx.mu);
  return updateSettings(ctx.db.get());
}

// The signature covers version, size, hash and new feed, not the download address; what that
// address delivers is held to the signed hash instead. A line break inside version could pass for
// the start of the next field, hence the test for one.
bool signedByMaker(const UpdateInfo& info, const std::string& key) {
  if (info.sha256.empty() || info.signature.empty()) return false;
  // One field per line: no field may carry a line of its own.
  for (const std::string* field : {&info.version, &info.feed})
    if (field->find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return false;
  // Text that is not base64 yields no value and counts as a failed signature.
  auto sig = unbase64Padded(trim(info.signature));
  return sig && ed25519Verify(
                    key, signedUpdateText(info.version, info.size, info.sha256, info.feed), *sig);
}

// Returns an update whose url is absolute and whose hash is lower case, or throws. The signature
// is merely carried along here; signedByMaker checks it before a download.
UpdateInfo fetchUpdate(const std::string& feed, std::chrono::milliseconds limit,
                       const std::atomic<bool>* cancel) {
  if (!resolveURL(feed, feed)) throw std::runtime_error("bad feed address " + feed);
  std::string body;
  bool tooLong = false;
  GetResult r = httpGet(
      feed, limit,
      [&](std::string_view piece) {
        // body never grows past kMaxFeedBytes, so this subtraction cannot wrap around.
        size_t room = kMaxFeedBytes - body.size();
        body.append(piece.substr(0, room));
        tooLong = piece.size() > room;
        return !tooLong;  // the rest is never read
      },
      cancel);
  if (r.err) throw std::runtime_error(r.err->text);
  if (r.status != 200) throw std::runtime_error(strf("status %d", r.status));
  UpdateInfo info;
  try {
    json j = json::parse(body);
    if (!j.is_object()) throw std::runtime_error("the answer is not an object");
    info.version = member(j, "version");
    info.url = member(j, "url");
    info.notes = member(j, "notes");
    info.sha256 = member(j, "sha256");
    info.signature = member(j, "signature");
    info.feed = member(j, "feed");
    if (auto it = j.find("size"); it != j.end() && !it->is_null()) {
      if (!it->is_number_integer()) throw std::runtime_error("\"size\" is not a whole number");
      info.size = it->get<int64_t>();
    }
  } catch (const json::exception& e) {
    // Just the JSON library's own errors are reworded; the runtime errors thrown above pass
    // through with their text.
    throw std::runtime_error(std::string("the feed answer is not JSON: ") + e.what());
  }
  // The address may be relative to the feed: "new/app" in a feed at /a/update.json becomes
  // /a/new/app.
  auto url = resolveURL(feed, info.url);
  if (!parseVersion(info.version) || info.url.empty() || !url || !okDownloadURL(*url))
    throw std::runtime_error(describe(info));
  info.url = *url;
  // Lower case is what fileSHA256 and the signed text are compared in.
  info.sha256 = toLower(trim(info.sha256));
  bool hexOk = info.sha256.size() == 64 &&
               info.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
  // An empty hash passes here, so the update can still be announced, but startDownload refuses to
  // fetch it.
  if ((!info.sha256.empty() && !hexOk) || info.size < 0 || info.size > kMaxUpdateBytes)
    throw std::runtime_error(describe(info));
  return info;
}

// Stores the address that updateSettings looks at first. An unusable address leaves the setting
// alone, and a failed write is logged rather than thrown.
void moveFeed(Pool& db, const std::string& feed) {
  if (!resolveURL(feed, feed) || !okDownloadURL(feed)) return;
  try {
    withTx(db, [&](Tx& tx) { setSettings(tx, json{{"update_feed", feed}}); });
    logLine("update feed moved to " + feed);
  } catch (const std::exception& e) {
    logLine(std::string("update feed: ") + e.what());
  }
}

}  // namespace zemora
