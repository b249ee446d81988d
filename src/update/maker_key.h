// The maker's Ed25519 public key, which decides which downloads may replace
// the program. It comes from the build, never from the shop's database: a
// restored backup must not choose what runs here.
#pragma once

#include <string>

namespace zemora {

// The raw 32-byte key: the build's (the CMake setting
// ZEMORA_UPDATE_PUBLIC_KEY), or, for tests, the environment variable of the
// same name. Read once, at start-up. "" when the text is not a usable key
// (logged), which makes every signature fail.
std::string makerPublicKey();

// The text every feed signature covers: a fixed first line, then the
// version, the size (0 when not given), the SHA-256 and the new feed address
// (empty when none), each on a line of its own.
std::string signedUpdateText(const std::string& version, long long size, const std::string& sha256,
                             const std::string& feed);

}  // namespace zemora
