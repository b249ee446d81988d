// Stored passwords: "pbkdf2-sha256$iterations$salt$key" with PBKDF2-HMAC-SHA-256,
// and the rules for new passwords and typed usernames.
#pragma once

#include <string>
#include <string_view>

namespace zemora {

// A new stored text for `password` (fresh salt, 120000 iterations). Throws
// if the secure random source fails.
std::string hashPassword(std::string_view password);

// Whether `password` matches the stored text. A malformed or foreign stored
// text never matches, nor does one whose iteration count lies outside
// 1000..1000000, whose key is not 16 to 32 bytes or whose salt is over 64:
// such a hash (from a restored file) is unusable, an admin sets a new
// password, and it costs no derivation. The keys are compared in constant
// time.
bool checkPassword(const std::string& stored, std::string_view password);

// Throws ApiError 400 when a new password is shorter than 4 or longer than 128
// bytes (UTF-8).
void validPassword(std::string_view password);

// A typed username as stored: every white-space character removed, every
// letter lower-cased ("ÉFUA" is stored as "éfua").
std::string cleanUsername(std::string_view typed);

}  // namespace zemora
