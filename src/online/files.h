// File helpers of the online backups: hashing and gzip.
#pragma once

#include <cstdint>
#include <string>

namespace zemora {

// SHA-256 of a file's content as 64 lower-case hex digits; throws
// std::runtime_error when the file cannot be read.
std::string hashFileSha256(const std::string& path);

// Compresses `from` into `to` (gzip, default level). Throws on any error.
void gzipFile(const std::string& from, const std::string& to);

// Unpacks the gzip file `from` into `to`, at most `limit` bytes. A file that
// is not gzip, breaks off or unpacks past the limit throws apiErr 400 (the
// half-written `to` is deleted); other errors throw std::runtime_error.
void gunzipFile(const std::string& from, const std::string& to, uint64_t limit);

}  // namespace zemora
