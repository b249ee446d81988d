/*
 * Makes Ed25519 keys, signs and verifies through OpenSSL's EVP interface, and builds padded base64
 * on the unpadded functions. Key making and signing throw on failure, while verifying turns it
 * into false. The OpenSSL objects sit in unique_ptr aliases, so they are freed on early returns
 * and throws too.
 */
#include "util/ed25519.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "util/crypto.h"

namespace zemora {

namespace {
using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
}  // namespace

Ed25519Keys ed25519NewKeys() {
  std::string seed = randomBytes(32);
  // The random seed is the private key itself; OpenSSL derives the public key from it.
  PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(seed), seed.size()),
           EVP_PKEY_free);
  if (!key) throw std::runtime_error("cannot make an Ed25519 key");
  std::string pub(32, '\0');
  // `len` goes in as the buffer size and comes back as the bytes written, hence the check for 32.
  size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pub.data()), &len) !=
          1 ||
      len != 32)
    throw std::runtime_error("cannot read the Ed25519 public key");
  return {seed, pub};
}

std::string ed25519Sign(std::string_view privateKey, std::string_view message) {
  PKey key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey), privateKey.size()),
      EVP_PKEY_free);
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing; the message is then
  // signed in one call.
  if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    throw std::runtime_error("bad Ed25519 private key");
  std::string sig(64, '\0');
  size_t len = sig.size();
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, bytes(message),
                     message.size()) != 1 ||
      len != 64)
    throw std::runtime_error("cannot sign");
  return sig;
}

bool ed25519Verify(std::string_view publicKey, std::string_view message,
                   std::string_view signature) {
  if (publicKey.size() != 32 || signature.size() != 64) return false;
  PKey key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()),
      EVP_PKEY_free);
  MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  // A mismatch gives 0 and other errors may give a negative value, so the result is compared with
  // exactly 1.
  return EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message),
                          message.size()) == 1;
}

std::optional<std::string> unbase64Padded(std::string_view text) {
  // At most two "=" are stripped; a third stays in the text and fails in `unbase64Raw`.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  // Text with padding must fill whole groups of four: "TQ==" passes, "TQ=" does not.
  if (pad > 0 && text.size() % 4 != 0) return std::nullopt;
  return unbase64Raw(text.substr(0, text.size() - pad));
}

std::string base64Padded(std::string_view data) {
  std::string out = base64Raw(data);
  while (out.size() % 4 != 0) out += '=';
  return out;
}

}  // namespace zemora
