// File helpers of the online backups: gzip (the hash is the updater's
// fileSHA256).
#pragma once

#include <cstdint>
#include <string>

namespace zemora {

// Compresses `from` into `to` (gzip, default level). Throws on any error.
void gzipFile(const std::string& from, const std::string& to);

// Unpacks the gzip file `from` into `to`, at most `limit` bytes. A file that
// is not gzip, breaks off or unpacks past the limit throws ApiError 400 (the
// half-written `to` is deleted); other errors throw std::runtime_error.
void gunzipFile(const std::string& from, const std::string& to, uint64_t limit);

}  // namespace zemora
