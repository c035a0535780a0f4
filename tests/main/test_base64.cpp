/*
 * Checks that decoder_base64 takes the standard alphabet, tolerates missing padding, skips spaces,
 * tabs, form feeds and line breaks, and stops at padding. URL-safe and other characters are
 * rejected with one fixed message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base64.h"

namespace {

struct Cas {
  std::string entree;
  std::optional<std::string> attendu;
};

TEST(DecoderBase64, AlphabetStandardEtTolerances) {
  // "T" carries only six bits, less than a byte, so it decodes to nothing. " TW\tFu\f\n" still
  // yields "Man" because the whitespace is skipped. Text after "=" is ignored even when it is not
  // base64.
  const Cas cas[] = {
      {"", std::string()},
      {"TWFu", std::string("Man")},
      {"TWE=", std::string("Ma")},
      {"TWE", std::string("Ma")},  // missing padding
      {"TQ", std::string("M")},    // missing padding
      {"TQ==", std::string("M")},
      {"T", std::string()},  // incomplete bits dropped
      {"TW\r\nFu\r\nTWFu", std::string("ManMan")},
      {" TW\tFu\f\n", std::string("ManMan").substr(0, 3)},
      {"TWE=ignoré après", std::string("Ma")},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"-_-_", std::nullopt},  // URL-safe alphabet
      {"TW-u", std::nullopt},
      {"TW_u", std::nullopt},
      {"TW\vu", std::nullopt},  // vertical tab is not skipped
      {"TWé", std::nullopt},
      {"AAEC", std::string("\x00\x01\x02", 3)},
  };
  for (const auto& c : cas) {
    const auto decode = velmor::decoder_base64(c.entree);
    if (c.attendu) {
      ASSERT_TRUE(decode) << "entrée : " << c.entree;
      EXPECT_EQ(*decode, *c.attendu) << "entrée : " << c.entree;
    } else {
      ASSERT_FALSE(decode) << "entrée : " << c.entree;
      EXPECT_EQ(decode.erreur().message, "Caractère base64 invalide");
    }
  }
}

}  // namespace
