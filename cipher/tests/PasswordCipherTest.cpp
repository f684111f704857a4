/*
 * Fixes the stored form of passwords to known texts. It also checks CipherPassword's output
 * lengths, its repeatability, its handling of every byte value and its errors, and runs
 * CipherString under a key other than the pass-phrase key.
 */
#include "cipher/PasswordCipher.h"

#include <string>

#include <gtest/gtest.h>

#include "CipherErrorMessage.h"
#include "cipher/CipherString.h"
#include "platform/tests/TestNames.h"

namespace cipher {
namespace {

using testing::CipherErrorMessage;

struct StoredCase {
  std::string password;
  std::string stored;
  friend void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.password);
  }
};

class StoredPasswordTest : public ::testing::TestWithParam<StoredCase> {};

// Settings files written by other copies hold exactly these texts. The values
// come from an independent implementation of the same steps.
TEST_P(StoredPasswordTest, EnciphersToTheStoredTextAndBack) {
  // CipherPassword's flag means decipher, so false enciphers and true deciphers.
  EXPECT_EQ(CipherPassword(GetParam().password, false), GetParam().stored);
  EXPECT_EQ(CipherPassword(GetParam().stored, true), GetParam().password);
}

// Blocks are enciphered independently, so equal blocks give equal bytes. Both 8-byte passwords end
// in the same enciphered count-0 block, and that block is also the whole of the empty password's
// stored bytes.
INSTANTIATE_TEST_SUITE_P(
    Passwords, StoredPasswordTest,
    ::testing::Values(StoredCase{"", "WPlO3mlBvUo="}, StoredCase{"a", "OflO3mlBvUs="},
                      StoredCase{"1234567", "act96lx3ik0="},
                      StoredCase{"12345678", "act96lx3inJY+U7eaUG9Sg=="},
                      StoredCase{"password", "KJn5cF1awi6B+L4qcHG0Zw=="},
                      StoredCase{"0123456789abcdef", "aMh87V10i31gwC+8CiXYLFj5Tt5pQb1K"},
                      StoredCase{"0123456789abcdefg", "aMh87V10i31gwC+8CiXYLD/5Tt5pQb1L"},
                      // GBK bytes pass through untouched.
                      StoredCase{"\xC4\xE3\xBA\xC3", "nBr0HWlBvU4="},
                      StoredCase{
                          "The quick brown fox jumps over the lazy dog",
                          "DJEr/hg01Ckz2SysBjbTaj6WNv4DNNA6K9khqAwznT4wnG6yCDvEajyWKd5pQb1J"}),
    platform::testing::NameBy([](const StoredCase& c) { return c.password; }));

// Example: 24 bytes become four blocks, 32 bytes, which Base64 writes as 11 groups, 44 characters.
TEST(PasswordCipherTest, TextLengthFollowsWholeBlocks) {
  struct LengthCase {
    std::size_t password, stored;
  };
  for (const auto& c : {LengthCase{0, 12}, LengthCase{7, 12}, LengthCase{8, 24}, LengthCase{15, 24},
                        LengthCase{16, 32}, LengthCase{24, 44}}) {
    EXPECT_EQ(CipherPassword(std::string(c.password, 'x'), false).size(), c.stored) << c.password;
  }
}

// The stored form has no random part, so equal passwords give equal texts.
TEST(PasswordCipherTest, SameTextEnciphersTheSameWay) {
  EXPECT_EQ(CipherPassword("secret", false), CipherPassword("secret", false));
}

// All 256 byte values survive, the zero byte among them, because the framing counts bytes instead
// of stopping at a terminator.
TEST(PasswordCipherTest, RoundTripsEveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(CipherPassword(CipherPassword(all, false), true), all);
}

struct BadStoredCase {
  std::string name;
  std::string stored;
  std::string message;
  friend void PrintTo(const BadStoredCase& c, std::ostream* os) { *os << c.name; }
};

class BadStoredPasswordTest : public ::testing::TestWithParam<BadStoredCase> {};

TEST_P(BadStoredPasswordTest, RaisesTheCipherError) {
  EXPECT_EQ(CipherErrorMessage([&] { CipherPassword(GetParam().stored, true); }),
            GetParam().message);
}

// The empty value decodes as Base64 to no bytes without error, and then fails the block-length
// check. A value too short for a block fails the same way, while stray line breaks and an
// incomplete group of four fail in Base64.
INSTANTIATE_TEST_SUITE_P(
    BadValues, BadStoredPasswordTest,
    ::testing::Values(BadStoredCase{"Empty", "", "Invalid file format"},
                      BadStoredCase{"ShortOfABlock", "YWJj", "Invalid file format"},
                      BadStoredCase{"LineBreak", "WPlO3mlB\nvUo=", "Invalid Base64 Character"},
                      BadStoredCase{"TrailingLineBreak", "WPlO3mlBvUo=\r\n",
                                    "Invalid Base64 Character"},
                      BadStoredCase{"Truncated", "WPlO3mlBvUo", "Invalid Base64 Character"},
                      // Deciphers to a count byte of 0x58 ('X' over the empty text's block).
                      BadStoredCase{"CountAboveSeven", "WPlO3mlBvRI=", "Invalid file format"}),
    platform::testing::CaseName());

// Checks a round trip under a key other than the pass-phrase key, and that the two keys encipher
// the same text differently.
TEST(CipherStringTest, DependsOnTheKey) {
  CipherKey zero{};
  EXPECT_EQ(CipherString("abc", zero, true), "HBzWaSRp540=");
  EXPECT_EQ(CipherString("HBzWaSRp540=", zero, false), "abc");
  EXPECT_NE(CipherString("abc", zero, true), CipherPassword("abc", false));
}

}  // namespace
}  // namespace cipher
