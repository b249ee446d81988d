// Stored passwords, the rules for new ones, and typed usernames.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "accounts/password.h"
#include "util/crypto.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

// A stored text made by hand, to test texts hashPassword would never make.
std::string storedWith(const std::string& password, int iterations, size_t keyLen = 32,
                       const std::string& salt = "0123456789abcdef") {
  // The buffer needs its full size before the call, because PKCS5_PBKDF2_HMAC writes keyLen bytes
  // straight into it.
  std::string key(keyLen, '\0');
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()),
                    static_cast<int>(salt.size()), iterations, EVP_sha256(),
                    static_cast<int>(keyLen), reinterpret_cast<unsigned char*>(key.data()));
  // Four parts joined by "$": scheme, iterations, salt, key. Both byte strings are base64 without
  // "=" padding, so the default 16-byte salt takes 22 characters.
  return strf("pbkdf2-sha256$%d$%s$%s", iterations, base64Raw(salt).c_str(),
              base64Raw(key).c_str());
}

TEST(HashPassword, MakesTheStoredFormAndMatchesOnlyItsPassword) {
  std::string stored = hashPassword("4821");
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // check.
  ASSERT_EQ(stored.rfind("pbkdf2-sha256$120000$", 0), 0u) << stored;
  std::string rest = stored.substr(std::string("pbkdf2-sha256$120000$").size());
  size_t dollar = rest.find('$');
  // The lengths below are computed from this position, so the test has to stop here if the second
  // "$" is missing.
  ASSERT_NE(dollar, std::string::npos);
  // Unpadded base64 carries 6 bits a character: 16 bytes are 128 bits, which need 22 characters,
  // and 32 bytes are 256 bits, which need 43.
  EXPECT_EQ(dollar, 22u);                    // 16-byte salt
  EXPECT_EQ(rest.size() - dollar - 1, 43u);  // 32-byte key
  EXPECT_EQ(rest.find('='), std::string::npos);

  EXPECT_TRUE(checkPassword(stored, "4821"));
  // Near misses on purpose: nothing, a prefix, one digit more, a changed last digit and a leading
  // blank. A check that trimmed or cut the typed text would let one of them through.
  for (const char* other : {"", "482", "48210", "4822", " 4821"})
    EXPECT_FALSE(checkPassword(stored, other)) << other;
  EXPECT_NE(hashPassword("4821"), stored);  // a new salt each time
}

// Stored texts come back from restored files too: only a bounded amount of
// work is ever spent on one, and one outside the bounds never matches, even
// for its own password.
TEST(CheckPassword, OnlyBoundedParametersAreAccepted) {
  // The cases sit on both sides of each limit: 1000 to 1000000 iterations, a key of 16 to 32
  // bytes, and a salt of at most 64 bytes, which may also be empty.
  struct Case {
    const char* name;
    int iterations;
    size_t keyLen;
    std::string salt;
    bool accepted;
  } cases[] = {
      {"the fewest iterations", 1000, 32, "0123456789abcdef", true},
      {"too few iterations", 999, 32, "0123456789abcdef", false},
      {"the most iterations", 1000000, 32, "0123456789abcdef", true},
      {"too many iterations", 1000001, 32, "0123456789abcdef", false},
      {"a shorter key, as stored", 4096, 20, "0123456789abcdef", true},
      {"the shortest key", 1000, 16, "0123456789abcdef", true},
      {"too short a key", 1000, 15, "0123456789abcdef", false},
      {"a key over one block", 1000, 33, "0123456789abcdef", false},
      {"no salt", 1000, 32, "", true},
      {"the longest salt", 1000, 32, std::string(64, 's'), true},
      {"too long a salt", 1000, 32, std::string(65, 's'), false},
  };
  // storedWith derives the correct key for "pass" with the parameters of the case, so a refusal
  // can come only from the limits and not from a wrong key.
  for (const auto& c : cases)
    EXPECT_EQ(checkPassword(storedWith("pass", c.iterations, c.keyLen, c.salt), "pass"), c.accepted)
        << c.name;
}

TEST(CheckPassword, MalformedOrForeignTextsNeverMatch) {
  std::string good = storedWith("pass", 1000);
  // "pbkdf2-sha256$" is 14 characters long, so the search starts at the iterations and finds the
  // "$" after "1000", at 18. The salt is then the 22 characters from 19 on.
  std::string salt = good.substr(good.find("$", 14) + 1, 22);
  std::string key = good.substr(good.rfind('$') + 1);
  // The first eight texts are built from the good parts with one thing spoiled, so a match would
  // mean that this part was ignored. 99999999999 is also beyond a 32-bit int, which reaches only
  // 2147483647.
  struct Case {
    const char* name;
    std::string stored;
  } cases[] = {
      {"three parts", "pbkdf2-sha256$1000$" + salt},
      {"five parts", good + "$extra"},
      {"other scheme", "pbkdf2-sha1$1000$" + salt + "$" + key},
      {"iterations not a number", "pbkdf2-sha256$many$" + salt + "$" + key},
      {"iterations too many to derive", "pbkdf2-sha256$99999999999$" + salt + "$" + key},
      {"salt not base64", "pbkdf2-sha256$1000$***$" + key},
      {"key padded", "pbkdf2-sha256$1000$" + salt + "$" + key + "="},
      {"empty key", "pbkdf2-sha256$1000$" + salt + "$"},
      {"empty", ""},
      {"plain text", "pass"},
  };
  for (const auto& c : cases) EXPECT_FALSE(checkPassword(c.stored, "pass")) << c.name;
}

// Accepted lengths are 4 to 128 bytes, both ends included. Two accented letters pass because each
// takes two bytes, while "a" and one accented letter make only three.
TEST(ValidPassword, CountsBytesOfUtf8) {
  struct Case {
    std::string password;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"123", "The password or PIN must be at least 4 characters."},
      {"", "The password or PIN must be at least 4 characters."},
      {"a\xC3\xA9", "The password or PIN must be at least 4 characters."},  // 2 letters, 3 bytes
      {"1234", nullptr},
      {"\xC3\xA9\xC3\xA9", nullptr},  // 2 letters, 4 bytes
      {std::string(128, 'x'), nullptr},
      {std::string(129, 'x'), "The password is too long."},
  };
  for (const auto& c : cases) {
    // An accepted password has no exception to look at, so its case ends here, before the block
    // that expects one.
    if (!c.error) {
      EXPECT_NO_THROW(validPassword(c.password)) << c.password.size();
      continue;
    }
    try {
      validPassword(c.password);
      // Reached only if nothing was thrown. Without it, a password wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "accepted " << c.password.size() << " bytes";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_EQ(e.msg, c.error);
    }
  }
}

TEST(CleanUsername, RemovesEveryBlankAndLowersTheCase) {
  // Blanks go from the middle as well as from the ends, so two spellings of a name that differ
  // only in blanks or case give the same username.
  struct Case {
    const char* typed;
    const char* want;
  } cases[] = {
      {"Ama Mensah", "amamensah"},
      {"  AMA\tMENSAH \n", "amamensah"},
      {"kofi", "kofi"},
      {"ko fi_2", "kofi_2"},
      {"Ama\xC2\xA0Mensah", "amamensah"},  // no-break space
      {"   ", ""},
      {"", ""},
      // Every letter, not only ASCII ones, by Unicode's simple case mapping.
      {"ÉFUA", "éfua"},
      {"Éfua", "éfua"},
      {"éfua", "éfua"},
      {"ÀÔ Ü", "àôü"},
      {"ƐSƆ", "ɛsɔ"},  // letters of Akan
      {"ΣΑΣ", "σασ"},  // one letter for one: no final form
      {"ДОМ", "дом"},
      {"İ", "i"},    // one letter, not "i" with a dot above
      {"𐐀", "𐐨"},    // four bytes of UTF-8
      {"李", "李"},  // no case: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(cleanUsername(c.typed), c.want) << c.typed;
}

// Invalid bytes are copied through as they are, and the letters after them are still lowered, so a
// bad sequence must not stop the scan or swallow the next character.
TEST(LowerCase, KeepsBytesThatAreNotUtf8) {
  struct Case {
    const char* name;
    // Held as std::string because one case has a NUL inside: its length, 4, is given explicitly,
    // where a plain C string would end after the "A".
    std::string text;
    std::string want;
  } cases[] = {
      {"lone continuation byte", "A\x80Z", "a\x80z"},
      {"cut-off character", "A\xC3", "a\xC3"},
      {"overlong slash", "\xC0\xAFX", "\xC0\xAFx"},
      {"surrogate", "\xED\xA0\x80Z", "\xED\xA0\x80z"},
      {"past U+10FFFF", "\xF4\x90\x80\x80Q", "\xF4\x90\x80\x80q"},
      {"NUL inside", std::string("A\0\xC3\x89", 4), std::string("a\0\xC3\xA9", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(lowerCase(c.text), c.want) << c.name;
}

}  // namespace
}  // namespace zemora
