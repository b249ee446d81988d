/*
 * Stores, serves and removes the one shop logo, and builds the raster that receipts print from it.
 * The picture is row 1 of shop_logo, and the logo_version setting names its current state: it is
 * the ETag for browsers and part of the raster cache key. An upload thus needs no cache clearing,
 * since a new version leads to a new key. The cache is shared, so its map is touched only under
 * logos.mu.
 */
#include "printing/logo_api.h"

#include <chrono>

#include "printing/logo.h"
#include "printing/print_settings.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/log.h"

namespace zemora {
namespace {

constexpr size_t kCacheEntries = 4;

}  // namespace

std::string logoCacheKey(const std::string& version, int dots) {
  return version + "/" + std::to_string(dots);
}

// Digits are put in front, so the highest comes first: 35 gives "z" and 36 gives "10". A negative
// time counts as 0, and the do-while still writes one digit for it.
std::string logoVersionAt(int64_t nanos) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t v = nanos < 0 ? 0 : static_cast<uint64_t>(nanos);
  std::string out;
  do {
    out.insert(out.begin(), digits[v % 36]);
    v /= 36;
  } while (v > 0);
  return out;
}

std::string receiptLogo(Context& ctx, LogoCache& logos, const json& settings, int receiptWidth) {
  std::string version = settingText(settings, "logo_version");
  if (version.empty() || settingText(settings, "receipt_logo") != "1") return {};
  std::string key = logoCacheKey(version, paperDots(receiptWidth));

  // A cached empty raster is a logo that could not be built: it is not
  // decoded again for every receipt.
  std::lock_guard lock(logos.mu);
  if (auto it = logos.rasters.find(key); it != logos.rasters.end()) return it->second;
  std::optional<std::string> png;
  try {
    png = ctx.db->queryText("SELECT png FROM shop_logo WHERE id = 1");
  } catch (const std::exception& e) {
    logLine(std::string("logo: ") + e.what());
    // Returned without caching, unlike a failed build below: the next receipt asks the database
    // again.
    return {};
  }
  if (!png) return {};
  std::string raster;
  try {
    raster = logoRaster(*png, paperDots(receiptWidth));
  } catch (const std::exception& e) {
    logLine(std::string("logo raster: ") + e.what());
    raster.clear();
  }
  // Empties the whole map instead of picking a victim; entries of replaced versions go with it,
  // and a current one is rebuilt when next needed.
  if (logos.rasters.size() >= kCacheEntries) logos.rasters.clear();
  logos.rasters[key] = raster;
  return raster;
}

// The hook has two stages, and only the inner function, called with the Pool, clears the cache.
// Both hold `logos` by reference, so it must outlive the hook.
RestoreHook forgetLogosOnRestore(LogoCache& logos) {
  return [&logos](Querier*) {
    return [&logos](Pool&) {
      std::lock_guard lock(logos.mu);
      logos.rasters.clear();
    };
  };
}

Reply getLogo(Context& ctx, Request& req, const User*) {
  std::optional<std::string> png = ctx.db->queryText("SELECT png FROM shop_logo WHERE id = 1");
  if (!png) throw ApiError(404, "Logo not found");
  std::string etag = "\"" + setting(*ctx.db, "logo_version") + "\"";
  req.res.set_header("ETag", etag);
  // Lets a browser keep the picture but makes it ask each time. An unchanged version is answered
  // with 304 and no body.
  req.res.set_header("Cache-Control", "no-cache");
  if (req.http.get_header_value("If-None-Match") == etag) {
    req.res.status = 304;
    return Reply::written();
  }
  req.res.status = 200;
  req.res.set_content(*png, "image/png");
  return Reply::written();
}

Reply uploadLogo(Context& ctx, Request& req, const User* user) {
  // Checked and scaled before the transaction starts, so a refused picture throws before anything
  // is written.
  NormalLogo logo = processLogo(req.body());
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::string version = logoVersionAt(nanos);
  // Picture, version and audit entry go through one transaction, since receipts and browsers take
  // the version as the name of the stored picture.
  withTx(*ctx.db, [&](Tx& tx) {
    tx.exec(
        "INSERT OR REPLACE INTO shop_logo(id, png, width, height, updated_at) "
        "VALUES(1, ?, ?, ?, ?)",
        {json::binary(std::vector<uint8_t>(logo.png.begin(), logo.png.end())), logo.width,
         logo.height, nowStr()});
    setSettings(tx, {{"logo_version", version}});
    audit(tx, user, "settings.logo", 0, "",
          {{"action", "set"}, {"width", logo.width}, {"height", logo.height}});
  });
  return json{{"logo_version", version}, {"width", logo.width}, {"height", logo.height}};
}

Reply deleteLogo(Context& ctx, Request&, const User* user) {
  withTx(*ctx.db, [&](Tx& tx) {
    tx.exec("DELETE FROM shop_logo WHERE id = 1");
    // With an empty version receiptLogo returns before it looks in the cache, so rasters still
    // held there are not printed.
    setSettings(tx, {{"logo_version", ""}});
    audit(tx, user, "settings.logo", 0, "", {{"action", "remove"}});
  });
  return json{{"logo_version", ""}};
}

}  // namespace zemora
