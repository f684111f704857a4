/*
 * Checks Base64Encode and Base64Decode against fixed vectors in both directions. It also checks
 * that every kind of malformed text is refused with the same cipher error message.
 */
#include "cipher/Base64.h"

#include <string>

#include <gtest/gtest.h>

#include "CipherErrorMessage.h"
#include "platform/tests/TestNames.h"

namespace cipher {
namespace {

using testing::CipherErrorMessage;

struct Base64Case {
  std::string bytes;
  std::string text;
  // Prints the bytes quoted, so a failing case names its input readably.
  friend void PrintTo(const Base64Case& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.bytes);
  }
};

class Base64RoundTripTest : public ::testing::TestWithParam<Base64Case> {};

// Checking each vector both ways covers the encoder's padding and the decoder's acceptance of that
// same padding.
TEST_P(Base64RoundTripTest, EncodesAndDecodes) {
  EXPECT_EQ(Base64Encode(GetParam().bytes), GetParam().text);
  EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes);
}

// RFC 4648's vectors, plus bytes that reach both ends of the alphabet.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Base64RoundTripTest,
    ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                      Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                      Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
                      Base64Case{std::string("\xFB\xFF\xBF\x00\x10\x83", 6), "+/+/ABCD"}),
    platform::testing::NameBy([](const Base64Case& c) { return c.bytes; }));

// Example: 100 bytes make 33 full groups of three plus one padded group of one byte, so 34 groups
// of four give 136 characters, all on one line.
TEST(Base64Test, EncodesLongInputWithoutLineBreaks) {
  const std::string bytes(100, 'a');
  const std::string text = Base64Encode(bytes);
  EXPECT_EQ(text.size(), 136u);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(Base64Decode(text), bytes);
}

// A padded group may be followed by another group, and each group decodes on its own.
TEST(Base64Test, DecodesPaddedGroupsOneAfterAnother) {
  EXPECT_EQ(Base64Decode("YQ==YWI=YWJj"), "aababc");
}

struct BadTextCase {
  std::string name;
  std::string text;
  friend void PrintTo(const BadTextCase& c, std::ostream* os) { *os << c.name; }
};

class Base64RejectTest : public ::testing::TestWithParam<BadTextCase> {};

// Every rejected text must give the one message, whatever its defect.
TEST_P(Base64RejectTest, RaisesInvalidCharacter) {
  EXPECT_EQ(CipherErrorMessage([&] { Base64Decode(GetParam().text); }), "Invalid Base64 Character");
}

// Besides characters outside the alphabet, the decoder refuses padding in the first two places of
// a group and data after padding. It also refuses a tail that does not fill a group of four,
// including an unpadded two-character tail.
INSTANTIATE_TEST_SUITE_P(
    BadTexts, Base64RejectTest,
    ::testing::Values(BadTextCase{"LineBreak", "YWJj\r\nYWJj"}, BadTextCase{"Space", "YW Jj"},
                      BadTextCase{"Comma", "YW,j"}, BadTextCase{"Minus", "YW-j"},
                      BadTextCase{"Backslash", "YW\\j"}, BadTextCase{"Backquote", "YW`j"},
                      BadTextCase{"HighByte", "YW\xC3j"},
                      BadTextCase{"Nul", std::string("YW\0j", 4)}, BadTextCase{"PadFirst", "=WJj"},
                      BadTextCase{"PadSecond", "Y=Jj"}, BadTextCase{"DataAfterPad", "YQ=A"},
                      BadTextCase{"OneCharLeft", "YWJjY"}, BadTextCase{"ThreeCharsLeft", "YWJjYWJ"},
                      BadTextCase{"PaddingMissing", "YQ"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace cipher
