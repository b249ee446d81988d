// Hashes, randomness and base64 through OpenSSL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zemora {

// Bytes as lower-case hex digits, two per byte.
std::string hexText(const unsigned char* bytes, size_t n);

// SHA-256 of `data` as 64 lower-case hex digits.
std::string sha256Hex(std::string_view data);

// `n` bytes from the secure random source; throws if it fails.
std::string randomBytes(size_t n);

// Standard and URL-safe base64, both without padding.
std::string base64Raw(std::string_view data);
std::string base64UrlRaw(std::string_view data);
// Decodes standard base64 without padding; nullopt when malformed.
std::optional<std::string> unbase64Raw(std::string_view text);

}  // namespace zemora
