/*
 * Checks the line-broken Base64 codec. EncodeBase64Lines writes four characters per three bytes
 * and ends every 76-character line with CR LF, including a full last line. Base64LinesLength
 * predicts the encoded size from the byte count alone, and DecodeBase64Lines reverses the
 * encoding. Table cases pin the line boundaries, and a reference encoder written from the rule
 * checks many lengths. The decoder is shown to skip every character outside the alphabet and to
 * raise EReadError on an incomplete group or on padding in the wrong place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "ipc/LineBase64.h"
#include "platform/tests/TestNames.h"

namespace ipc {
namespace {

std::string Repeat(char c, std::size_t count) {
  return std::string(count, c);
}

struct EncodeCase {
  std::string name;
  std::string bytes;
  std::string text;
  friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class EncodeBase64LinesTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeBase64LinesTest, BreaksAfterEveryFullLine) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(EncodeBase64Lines(c.bytes), c.text);
  // Checking the length against the expected text shows that the encoded size is known before
  // encoding.
  EXPECT_EQ(Base64LinesLength(c.bytes.size()), c.text.size());
  EXPECT_EQ(DecodeBase64Lines(c.text), c.bytes);
}

// 57 bytes of "a" are 19 groups "YWFh", one full line.
const std::string kFullLine = [] {
  std::string line;
  for (int i = 0; i < 19; ++i) {
    line += "YWFh";
  }
  return line;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeBase64LinesTest,
    ::testing::Values(
        EncodeCase{"Empty", "", ""}, EncodeCase{"ThreeBytes", "abc", "YWJj"},
        EncodeCase{"TwoBytes", "ab", "YWI="}, EncodeCase{"OneByte", "a", "YQ=="},
        EncodeCase{"AllByteValues", std::string("\x00\xff\xfe\x80", 4), "AP/+gA=="},
        EncodeCase{"ExactlyOneLine", Repeat('a', 57), kFullLine + "\r\n"},
        EncodeCase{"OneByteIntoTheSecondLine", Repeat('a', 58), kFullLine + "\r\nYQ=="},
        // 55 and 56 bytes also make 19 groups, the last one padded: the line is full.
        EncodeCase{"FullLineEndingInTwoPads", Repeat('a', 55),
                   kFullLine.substr(0, 72) + "YQ==\r\n"},
        EncodeCase{"FullLineEndingInOnePad", Repeat('a', 56), kFullLine.substr(0, 72) + "YWE=\r\n"},
        EncodeCase{"TwoFullLines", Repeat('a', 114), kFullLine + "\r\n" + kFullLine + "\r\n"}),
    platform::testing::CaseName());

// Written from the rule, group by group: four characters per three bytes, and CR LF
// whenever the characters on the line reach 76, whether or not the group was padded.
std::string ReferenceBase64Lines(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t onLine = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    // count is 3 except in the final group, which holds 1 or 2 bytes and is filled out with zero
    // bits.
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    unsigned group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (std::size_t i = 0; i < 4; ++i) {
      // A group of count bytes yields count + 1 real characters: one byte gives two characters and
      // two "=", and two bytes give three characters and one "=", as in "YQ==" and "YWI=".
      text += i <= count ? kAlphabet[(group >> (18 - 6 * i)) & 63] : '=';
    }
    onLine += 4;
    // Nineteen groups make 76 characters, so the break follows every 19th group, padded or not.
    // For example, 58 bytes give 19 full groups, CR LF, then "YQ==" with no break after it.
    if (onLine > 75) {
      text += "\r\n";
      onLine = 0;
    }
  }
  return text;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

TEST(EncodeBase64LinesRuleTest, MatchesTheRuleForEveryShortLengthAndSomeLongOnes) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 200; ++length) {
    lengths.push_back(length);
  }
  // 1140 bytes fill exactly twenty lines, and 1138 and 1139 end the twentieth line with a padded
  // group.
  for (std::size_t length : {1138u, 1139u, 1140u, 16384u, 65506u, 65507u}) {
    lengths.push_back(length);
  }
  for (std::size_t length : lengths) {
    // Seeding with the length keeps each length's bytes the same from run to run.
    const std::string bytes = RandomBytes(length, static_cast<unsigned>(length));
    const std::string expected = ReferenceBase64Lines(bytes);
    ASSERT_EQ(EncodeBase64Lines(bytes), expected) << length;
    ASSERT_EQ(Base64LinesLength(length), expected.size()) << length;
    ASSERT_EQ(DecodeBase64Lines(expected), bytes) << length;
  }
}

// Older copies end a full last line that holds "=" without CR LF; what they send must
// still decode.
TEST(DecodeBase64LinesTest, AcceptsAFullPaddedLastLineWithOrWithoutItsLineBreak) {
  // 55 and 56 bytes fill one line that ends in padding; 112 and 113 are a full line of 57 bytes
  // followed by one such line.
  for (std::size_t length : {55u, 56u, 112u, 113u}) {
    const std::string bytes = RandomBytes(length, 9);
    std::string text = EncodeBase64Lines(bytes);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << length;
    EXPECT_EQ(DecodeBase64Lines(text), bytes) << length;
    text.resize(text.size() - 2);
    EXPECT_EQ(DecodeBase64Lines(text), bytes) << length;
  }
}

TEST(Base64LinesLengthTest, MatchesTheEncodingForEveryLengthAcrossSeveralLines) {
  std::string bytes;
  for (std::size_t length = 0; length <= 600; ++length) {
    ASSERT_EQ(Base64LinesLength(length), EncodeBase64Lines(bytes).size()) << length;
    // Growing the input one byte at a time checks every length from 0 to 600, with varied byte
    // values.
    bytes += static_cast<char>(length * 37);
  }
}

TEST(DecodeBase64LinesTest, RoundTripsEveryByteValueAcrossChunkBoundaries) {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) {
    bytes += static_cast<char>(i * 7 + i / 256);
  }
  EXPECT_EQ(DecodeBase64Lines(EncodeBase64Lines(bytes)), bytes);
}

struct DecodeCase {
  std::string name;
  std::string text;
  std::string bytes;
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class DecodeBase64LinesTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBase64LinesTest, SkipsEverythingOutsideTheAlphabet) {
  EXPECT_EQ(DecodeBase64Lines(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64LinesTest,
    ::testing::Values(DecodeCase{"Nothing", "", ""}, DecodeCase{"OnlyLineBreaks", "\r\n\r\n", ""},
                      DecodeCase{"LineBreaksInsideGroups", "YW\r\nJj\r\n", "abc"},
                      DecodeCase{"SpacesTabsAndPunctuation", " Y W\tJ-j.!*", "abc"},
                      DecodeCase{"BytesAboveAscii", "Y\xc3\xa4WJj\x80", "abc"},
                      DecodeCase{"PaddedGroupsOneAfterAnother", "YQ==YWI=YWJj", "aababc"}),
    platform::testing::CaseName());

class DecodeBase64LinesErrorTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DecodeBase64LinesErrorTest, RaisesAReadError) {
  EXPECT_THROW(DecodeBase64Lines(GetParam()), base::EReadError);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeBase64LinesErrorTest,
                         ::testing::Values("Y", "YW", "YWJ", "YWJjY\r\n", "=AAA", "A=AA",
                                           "YQ==\r\nY"),
                         platform::testing::TextName());

}  // namespace
}  // namespace ipc
