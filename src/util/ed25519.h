// Ed25519 signatures through OpenSSL, on raw 32-byte keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zemora {

struct Ed25519Keys {
  std::string privateKey;  // 32 raw bytes (the seed)
  std::string publicKey;   // 32 raw bytes
};

// A new key pair from the secure random source; throws if OpenSSL fails.
Ed25519Keys ed25519NewKeys();

// The 64-byte signature of `message`; throws on a bad key.
std::string ed25519Sign(std::string_view privateKey, std::string_view message);

// True only when `signature` (64 bytes) is `publicKey`'s (32 bytes) over
// `message`; any malformed input is simply false.
bool ed25519Verify(std::string_view publicKey, std::string_view message,
                   std::string_view signature);

// Standard base64 with or without "=" padding; nullopt when malformed.
std::optional<std::string> unbase64Padded(std::string_view text);
// Standard base64 with "=" padding.
std::string base64Padded(std::string_view data);

}  // namespace zemora
