/*
 * Tests TextToFloat, which converts a whole text to a long double or reports failure and leaves
 * the output untouched. Blanks around the number are accepted; anything else beyond the number is
 * not. Further tests check that the decimal separator comes from TFormatSettings and that
 * StrToFloat raises EConvertError quoting the text.
 */
#include "base/TextToFloat.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

struct FloatCase {
  const char* text;
  bool converts;
  long double value;
  friend void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class TextToFloatCases : public ::testing::TestWithParam<FloatCase> {};

TEST_P(TextToFloatCases, ReadsTheWholeTextOrNothing) {
  const FloatCase& c = GetParam();
  long double value = -99;
  ASSERT_EQ(TextToFloat(c.text, value), c.converts) << c.text;
  EXPECT_EQ(value, c.converts ? c.value : -99) << c.text;
}

// "  -2.25  " passes, but "1 2" fails, so only outer blanks are skipped. "1e4000" fits long
// double's extended exponent range, while "1e5000" overflows and is rejected. "1,5" fails here
// because the default separator is '.'.
INSTANTIATE_TEST_SUITE_P(Texts, TextToFloatCases,
                         ::testing::Values(FloatCase{"1.5", true, 1.5L},
                                           FloatCase{"  -2.25  ", true, -2.25L},
                                           FloatCase{"+7", true, 7}, FloatCase{".5", true, 0.5L},
                                           FloatCase{"5.", true, 5}, FloatCase{"1e3", true, 1000},
                                           FloatCase{"2.5E-1", true, 0.25L},
                                           FloatCase{"1e4000", true, 1e4000L},
                                           // Not numbers, or not only a number.
                                           FloatCase{"", false, 0}, FloatCase{" ", false, 0},
                                           FloatCase{".", false, 0}, FloatCase{"-", false, 0},
                                           FloatCase{"1.5x", false, 0}, FloatCase{"1e", false, 0},
                                           FloatCase{"1e+", false, 0}, FloatCase{"1 2", false, 0},
                                           FloatCase{"1,5", false, 0}, FloatCase{"0x10", false, 0},
                                           // Beyond the extended range.
                                           FloatCase{"1e5000", false, 0}),
                         platform::testing::NameBy([](const FloatCase& c) { return c.text; }));

TEST(TextToFloat, FollowsTheDecimalSeparatorOfTheSettings) {
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  long double value = 0;
  EXPECT_TRUE(TextToFloat("1,5", value, comma));
  EXPECT_EQ(value, 1.5L);
  // Setting ',' replaces the separator rather than adding one, so "1.5" is then rejected.
  EXPECT_FALSE(TextToFloat("1.5", value, comma));
}

TEST(StrToFloat, RaisesTheConversionErrorWithTheText) {
  EXPECT_EQ(StrToFloat("3.75"), 3.75L);
  try {
    StrToFloat("abc");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The message embeds the original text in single quotes.
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
}

}  // namespace
}  // namespace base
