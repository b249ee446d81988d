/*
 * Supplies the key and the exact text that signedByMaker hands to the Ed25519 check.
 */
#include "update/maker_key.h"

#include <cstdlib>

#include "util/ed25519.h"
#include "util/log.h"
#include "util/text.h"

#ifndef ZEMORA_UPDATE_PUBLIC_KEY
#define ZEMORA_UPDATE_PUBLIC_KEY ""
#endif

namespace zemora {

std::string makerPublicKey() {
  const char* env = std::getenv("ZEMORA_UPDATE_PUBLIC_KEY");
  // A variable that is set but empty counts as unset, leaving the build's key in force.
  bool fromEnv = env && *env;
  std::string text = trim(fromEnv ? env : ZEMORA_UPDATE_PUBLIC_KEY);
  if (fromEnv) logLine("update key: taken from ZEMORA_UPDATE_PUBLIC_KEY");
  auto raw = unbase64Padded(text);
  if (raw && raw->size() == 32) return *raw;
  logLine("update key: not a usable Ed25519 public key; no download will be installed");
  return "";
}

std::string signedUpdateText(const std::string& version, long long size, const std::string& sha256,
                             const std::string& feed) {
  // Signer and program must build identical bytes, down to the final line break, or verification
  // fails.
  return "zemora-pos-update-v1\n" + version + "\n" + std::to_string(size) + "\n" + sha256 + "\n" +
         feed + "\n";
}

}  // namespace zemora
