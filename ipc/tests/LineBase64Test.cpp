#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "ipc/LineBase64.h"

namespace ipc {
namespace {

std::string Repeat(char c, std::size_t count) {
  return std::string(count, c);
}

struct EncodeCase {
  std::string name;
  std::string bytes;
  std::string text;
};

class EncodeBase64LinesTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeBase64LinesTest, BreaksAfterEveryFullLine) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(EncodeBase64Lines(c.bytes), c.text);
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
        EncodeCase{"TwoFullLines", Repeat('a', 114), kFullLine + "\r\n" + kFullLine + "\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(Base64LinesLengthTest, MatchesTheEncodingForEveryLengthAcrossSeveralLines) {
  std::string bytes;
  for (std::size_t length = 0; length <= 600; ++length) {
    ASSERT_EQ(Base64LinesLength(length), EncodeBase64Lines(bytes).size()) << length;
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
    [](const auto& info) { return info.param.name; });

class DecodeBase64LinesErrorTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DecodeBase64LinesErrorTest, RaisesAReadError) {
  EXPECT_THROW(DecodeBase64Lines(GetParam()), base::EReadError);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeBase64LinesErrorTest,
                         ::testing::Values("Y", "YW", "YWJ", "YWJjY\r\n", "=AAA", "A=AA",
                                           "YQ==\r\nY"));

}  // namespace
}  // namespace ipc
