#include "accounts/password.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#include "util/crypto.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kIterations = 120000;
// Stored hashes come back in restored files too: a count past this bound
// would let one anonymous wrong sign-in hold a worker for seconds.
constexpr int64_t kMinIterations = 1000;
constexpr int64_t kMaxIterations = 1000000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kMaxSaltBytes = 64;
constexpr size_t kKeyBytes = 32;
constexpr size_t kMinKeyBytes = 16;  // one SHA-256 block at most: the work stays bounded

std::string derive(std::string_view password, const std::string& salt, int iterations,
                   size_t keyLen) {
  std::string key(keyLen, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(keyLen),
                        reinterpret_cast<unsigned char*>(key.data())) != 1)
    throw std::runtime_error("password hashing failed");
  return key;
}

std::vector<std::string> splitDollar(const std::string& s) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t end = s.find('$', pos);
    parts.push_back(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return parts;
}

// Length in bytes of a Unicode white-space character at `s[i]` (UTF-8), or 0.
size_t spaceAt(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;  // NEL, no-break space
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;    // ogham space
  if (c == 0xE2 && at(1) == 0x80) {
    unsigned d = at(2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // medium mathematical space
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // ideographic space
  return 0;
}

}  // namespace

std::string hashPassword(std::string_view password) {
  std::string salt = randomBytes(kSaltBytes);
  std::string key = derive(password, salt, kIterations, kKeyBytes);
  return strf("%s$%d$%s$%s", kScheme, kIterations, base64Raw(salt).c_str(), base64Raw(key).c_str());
}

bool checkPassword(const std::string& stored, std::string_view password) {
  auto parts = splitDollar(stored);
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  auto iterations = parseInt64(parts[1]);
  if (!iterations || *iterations < kMinIterations || *iterations > kMaxIterations) return false;
  // Lengths are checked before decoding, so that a stored text of any length
  // costs no more than this. A key longer than one SHA-256 block would
  // multiply the work; an empty one would match every password.
  if (parts[2].size() > (kMaxSaltBytes * 4 + 2) / 3 || parts[3].size() > (kKeyBytes * 4 + 2) / 3)
    return false;
  auto salt = unbase64Raw(parts[2]);
  auto key = unbase64Raw(parts[3]);
  if (!salt || !key || key->size() < kMinKeyBytes || key->size() > kKeyBytes) return false;
  std::string derived;
  try {
    derived = derive(password, *salt, static_cast<int>(*iterations), key->size());
  } catch (const std::exception&) {
    return false;
  }
  unsigned char diff = 0;
  for (size_t i = 0; i < key->size(); ++i)
    diff |= static_cast<unsigned char>(derived[i] ^ (*key)[i]);
  return diff == 0;
}

void validPassword(std::string_view password) {
  if (password.size() < 4)
    throw ApiError(400, "The password or PIN must be at least 4 characters.");
  if (password.size() > 128) throw ApiError(400, "The password is too long.");
}

std::string cleanUsername(std::string_view typed) {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    if (size_t n = spaceAt(typed, i)) {
      i += n;
      continue;
    }
    out += typed[i++];
  }
  return lowerCase(out);
}

}  // namespace zemora
