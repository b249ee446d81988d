// The shop logo over the API (GET, POST, DELETE /api/logo) and the raster
// that receipts print, cached per logo version and paper width.
#pragma once

#include <cstddef>
#include <string>

#include "api/request.h"
#include "backup/backups.h"
#include "printing/logo.h"
#include "printing/logo_cache.h"

namespace zemora {

// The ESC/POS raster of the logo for a receipt `receiptWidth` characters
// wide; empty when no logo is to be printed. Never fails: problems are
// logged and the receipt prints without the logo. `settings` are the
// merged settings (all values are texts).
std::string receiptLogo(Context& ctx, LogoCache& logos, const json& settings, int receiptWidth);

// Empties the cache after a restore: logo versions come from the data, and
// the restored file may carry another picture under a version already cached.
RestoreHook forgetLogosOnRestore(LogoCache& logos);

// Cache key of a raster: the logo version and the paper width in dots.
std::string logoCacheKey(const std::string& version, int dots);

// The logo version for an upload at `nanos` since 1970 UTC: base 36.
std::string logoVersionAt(int64_t nanos);

Reply getLogo(Context& ctx, Request& req, const User* user);
Reply uploadLogo(Context& ctx, Request& req, const User* user);
Reply deleteLogo(Context& ctx, Request& req, const User* user);

}  // namespace zemora
