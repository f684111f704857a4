/*
 * Tests the money formatter. MoneyInWords turns an amount into text by a format string whose codes
 * select a reading with units (&&), a unit after each digit (&), the digit style (@n), a currency
 * sign ($), padding (#), grouping (,), decimals (.), and a single digit (^). Text outside the
 * codes and quoted text stay in place. TRenMinBi is also checked on its own: its parsed settings,
 * its amount text set directly without rounding, the clamping of sizes, and output in a changed
 * system code page.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/Exceptions.h"
#include "exp/OrvMoney.h"
#include "platform/CodePage.h"

namespace expr {
namespace {

struct MoneyCase {
  std::string format;
  long double amount;
  std::string expected;
};

void PrintTo(const MoneyCase& c, std::ostream* out) {
  *out << c.format << " of " << static_cast<double>(c.amount);
}

class MoneyWordsTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(MoneyWordsTest, WritesTheAmountAsTheFormatAsks) {
  EXPECT_EQ(MoneyInWords(GetParam().format, GetParam().amount), GetParam().expected);
}

// && reads the amount out with place units and collapses runs of zeros into one 零, so 10010000
// becomes 壹仟零壹万圆. ~ appends 整 unless the fen place is present (100.05 ends in 分), and a quoted
// text after ~ replaces 整. @2 and @3 choose the digit style. Text before the codes, such as 合计, is
// kept.
INSTANTIATE_TEST_SUITE_P(
    ReadingOut, MoneyWordsTest,
    ::testing::Values(
        MoneyCase{"&&@3~", 10010000, "壹仟零壹万圆整"},
        MoneyCase{"&&@3~", 10000001, "壹仟万零壹圆整"}, MoneyCase{"&&@3~", 1.5L, "壹圆伍角整"},
        MoneyCase{"&&@3~", 0.5L, "伍角整"}, MoneyCase{"&&@3~", 1, "壹圆整"},
        MoneyCase{"&&@3~", 100.05L, "壹佰圆零伍分"}, MoneyCase{"&&@3~", 1000000, "壹佰万圆整"},
        MoneyCase{"&&@3~", 0, "整"}, MoneyCase{"&&@2", 1010, "一千零一十元"},
        MoneyCase{"&&@3", 100000000, "壹亿圆"}, MoneyCase{"&&@3", 120000000.3L, "壹亿贰仟万圆叁角"},
        MoneyCase{"&&@3", 1000000000000, "壹万亿圆"}, MoneyCase{"&&@3~", 10.01L, "壹拾圆零壹分"},
        MoneyCase{"合计&&@3", 5, "合计伍圆"}, MoneyCase{"&&@3~'正'", 7, "柒圆正"}));

// A single & writes a unit after every digit, zeros included. A quoted text replaces each unit,
// and an empty quoted text removes units and the decimal point. A . code writes the decimal point
// where the units would have it, and a quoted text after it replaces the point.
INSTANTIATE_TEST_SUITE_P(
    UnitPerDigit, MoneyWordsTest,
    ::testing::Values(MoneyCase{"&@3", 1020.5L, "壹仟零佰贰拾零圆伍角零分"},
                      MoneyCase{"&", 12, "1十2元0角0分"}, MoneyCase{"&'|'", 12, "1|2|0|0|"},
                      // An empty unit text switches units off, and the point with them.
                      MoneyCase{"&''", 12, "1200"}, MoneyCase{"&.", 12.5L, "1十2.50"},
                      MoneyCase{"&&.@3", 10.5L, "壹拾点伍零"},
                      MoneyCase{"&&.'元'@3", 10.5L, "壹拾元伍零"}, MoneyCase{"&#.0", 7, "7元"}));

// With no digit style the digits stay ASCII. ,# groups by three by default, and ,4' ' groups by
// four with a space. Width 8 pads with the quoted '*', or with zero digits under @3. $ writes ￥
// unless a quoted sign follows it. 9.999 rounds to 10.00, and @7 prints plain digits.
INSTANTIATE_TEST_SUITE_P(
    PlainDigits, MoneyWordsTest,
    ::testing::Values(MoneyCase{"@2", 12.5L, "一二点五○"}, MoneyCase{"@1", 3.25L, "３。２５"},
                      MoneyCase{"", 3.25L, "3.25"}, MoneyCase{",#.2", 1234567.891L, "1,234,567.89"},
                      MoneyCase{",#.2", -1234567.891L, "-1,234,567.89"},
                      MoneyCase{",4' '#.0", 1234567, "123 4567."}, MoneyCase{"#.0,", 123, "123."},
                      MoneyCase{"$#.0", 12, "￥12."}, MoneyCase{"$'US$'", 1.5L, "US$1.50"},
                      MoneyCase{"#'*'8", 12.5L, "***12.50"},
                      MoneyCase{"#8@3", 12.5L, "零零零壹贰点伍零"}, MoneyCase{"@7", 1, "1.00"},
                      MoneyCase{"@2", -3, "负三点○○"},
                      MoneyCase{"Total: $#.2 only", 9.999L, "Total: ￥10.00 only"}));

// ^n keeps only the digit n places left of the units digit, and a negative n goes into the
// decimals. For 1234.56: ^3 gives 1, ^-2 gives 6, and ^8, beyond the number, gives empty text.
INSTANTIATE_TEST_SUITE_P(OneDigit, MoneyWordsTest,
                         ::testing::Values(MoneyCase{"^0", 1234.56L, "4."},
                                           MoneyCase{"^3@3", 1234.56L, "壹"},
                                           MoneyCase{"^-2", 1234.56L, "6"},
                                           MoneyCase{"^8", 1234.56L, ""},
                                           MoneyCase{"&^1@3", 1234.56L, "叁拾"}));

struct TextCase {
  std::string format, digits, amountText, expected;
};

void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.format << " of '" << c.digits << "'";
}

class MoneyTextTest : public ::testing::TestWithParam<TextCase> {};

// SetAmountText cuts extra decimals instead of rounding them (1.239 becomes 1.23) and pads missing
// ones (1.2 becomes 1.20). Width padding shows as spaces in AmountText and as zeros in the words.
// Non-digit characters such as ab pass through.
TEST_P(MoneyTextTest, NormalisesTheDigitTextWithoutRounding) {
  TRenMinBi money(GetParam().format, 0);
  money.SetAmountText(GetParam().digits);
  EXPECT_EQ(money.AmountText(), GetParam().amountText);
  EXPECT_EQ(money.AmountInWords(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyTextTest,
    ::testing::Values(
        TextCase{"$#.0", "123", "123", "￥123."}, TextCase{"", "1.239", "1.23", "1.23"},
        TextCase{"", "1.2", "1.20", "1.20"}, TextCase{"", "1.25", "1.25", "1.25"},
        TextCase{"#.0", "1.99", "1", "1."}, TextCase{"#.0", "12", "12", "12."},
        // Two digits and two decimals: still a whole number.
        TextCase{"", "12", "12.00", "12.00"}, TextCase{"#6", "1.5", "  1.50", "001.50"},
        TextCase{"&&@3~", "98765432101234.5", "98765432101234.50",
                 "玖拾捌万柒仟陆佰伍拾肆亿叁仟贰佰壹拾万零壹仟贰佰叁拾肆圆伍角整"},
        TextCase{"&&@3~", "", ".00", "整"}, TextCase{"@3", "12ab", "12ab.00", "壹贰ab点零零"}));

// Each code is cut from the template and its output goes in as %s, while the literals x, y and z
// stay. The parsed values follow the codes: ,4 gives group size 4, #'-'12.3 gives width 12 and 3
// decimals, and ^-1 gives digit position -1.
TEST(MoneyFormat, ParsesCodesWithTheirTextsAndNumbers) {
  TRenMinBi money("x&&@3~y,4'.'#'-'12.3^-1z", 0);
  EXPECT_EQ(money.Template(), "x%syz");
  EXPECT_TRUE(money.UnitMode());
  EXPECT_TRUE(money.ReadingMode());
  EXPECT_FALSE(money.PointAsUnit());
  EXPECT_EQ(money.Style(), 3);
  EXPECT_EQ(money.GroupSize(), 4);
  EXPECT_EQ(money.Width(), 12);
  EXPECT_EQ(money.Decimals(), 3);
  EXPECT_TRUE(money.DigitSelect());
  EXPECT_EQ(money.DigitPosition(), -1);
}

// Codes inside quotes are literal, and the quote marks stay in the template. Only the unquoted @2
// and & take effect.
TEST(MoneyFormat, QuotedLiteralsKeepCodesAndQuotes) {
  TRenMinBi money("'#@'@2\"~\"&", 0);
  EXPECT_EQ(money.Template(), "'#@'%s\"~\"");
  EXPECT_TRUE(money.UnitMode());
  EXPECT_EQ(money.Style(), 2);
}

// Oversized width and decimals are clamped to the class limits, and the amount text takes exactly
// kMaxWidth characters. Negative numbers become 0, so the amount 1 prints as 1.
TEST(MoneyFormat, ClampsWidthAndDecimalsThatWouldSizeAllocations) {
  TRenMinBi money("#99999999999.99999999", 1);
  EXPECT_EQ(money.Width(), TRenMinBi::kMaxWidth);
  EXPECT_EQ(money.Decimals(), TRenMinBi::kMaxDecimals);
  EXPECT_EQ(money.AmountText().size(), static_cast<std::size_t>(TRenMinBi::kMaxWidth));
  TRenMinBi negative("#-5.-3", 1);
  EXPECT_EQ(negative.Width(), 0);
  EXPECT_EQ(negative.Decimals(), 0);
  EXPECT_EQ(negative.AmountText(), "1");
}

// The literal text serves as a format string. %d or an extra %s raises EConvertError, while %%
// gives one %.
TEST(MoneyFormat, PercentInTheLiteralTextRaisesTheFormatError) {
  EXPECT_THROW(MoneyInWords("%d&&@3", 5), base::EConvertError);
  EXPECT_THROW(MoneyInWords("&&@3%s", 5), base::EConvertError);
  EXPECT_EQ(MoneyInWords("&&@3%%", 5), "伍圆%");
}

// Switches the system code page for one test and back at its end.
class CodePageScope {
 public:
  // The destructor restores the default code page even when an ASSERT ends the test early.
  explicit CodePageScope(const char* name) { ok_ = platform::SetSystemCodePage(name); }
  ~CodePageScope() { platform::SetSystemCodePage(""); }
  bool ok() const { return ok_; }

 private:
  // Whether switching to the requested code page succeeded. The test checks it before relying on
  // the new page.
  bool ok_;
};

// Format and output are in GBK bytes and are converted to UTF-8 to compare. The last case shows
// that an @ byte inside a double-byte character is not read as a code.
TEST(MoneyFormat, WritesWordsInTheSystemCodePage) {
  CodePageScope gbk("GBK");
  ASSERT_TRUE(gbk.ok());
  std::string words = MoneyInWords(*platform::FromUtf8("合计&&@3~"), 10010000);
  EXPECT_EQ(platform::ToUtf8(words).value_or("<invalid>"), "合计壹仟零壹万圆整");
  EXPECT_EQ(platform::ToUtf8(MoneyInWords("$@2", 1)).value_or("<invalid>"), "￥一点○○");
  // In GBK the trail byte of 丂 is "@", which must not start a style code.
  EXPECT_EQ(platform::ToUtf8(MoneyInWords(*platform::FromUtf8("丂&&@3"), 5)).value_or(""),
            "丂伍圆");
}

}  // namespace
}  // namespace expr
