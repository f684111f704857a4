/*
 * Tests Format, which fills a printf-like template from a vector of TFormatArg, against the
 * results the class library gives. The cases cover integers, strings, reals, argument indexes and
 * '*' widths, plus separators and currency taken from a TFormatSettings. Bad templates must raise
 * EConvertError with the class library's message. SafeFormat is expected to return that message
 * with the template appended in parentheses instead of throwing.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/Exceptions.h"

namespace base {
namespace {

struct FormatCase {
  const char* format;
  // Holds mixed argument types through TFormatArg: int, int64, unsigned, uint64, double, float,
  // long double, char, const char* and nullptr.
  std::vector<TFormatArg> args;
  const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << '"' << c.format << '"';
}

class FormatAgreesWithClassLibrary : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatAgreesWithClassLibrary, Text) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(Format(c.format, c.args), c.expected);
}

// A width pads the text and never truncates it; '-' left-aligns. Precision sets the minimum digit
// count after the sign. Hex is upper case for both %x and %X, with 8 digits for a negative int and
// 16 for a negative int64. %u reads -5 as 32 bits: 4294967296 - 5 = 4294967291.
INSTANTIATE_TEST_SUITE_P(
    Integers, FormatAgreesWithClassLibrary,
    ::testing::Values(FormatCase{"%d", {42}, "42"}, FormatCase{"%d", {-42}, "-42"},
                      FormatCase{"[%5d]", {42}, "[   42]"}, FormatCase{"[%-5d]", {42}, "[42   ]"},
                      FormatCase{"[%2d]", {12345}, "[12345]"}, FormatCase{"%.3d", {5}, "005"},
                      FormatCase{"%.3d", {-5}, "-005"}, FormatCase{"[%5.3d]", {7}, "[  007]"},
                      FormatCase{"%D", {7}, "7"}, FormatCase{"%x", {255}, "FF"},
                      FormatCase{"%X", {255}, "FF"}, FormatCase{"%.4x", {255}, "00FF"},
                      FormatCase{"%x", {-1}, "FFFFFFFF"},
                      FormatCase{"%x", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
                      FormatCase{"%u", {-5}, "4294967291"},
                      FormatCase{"%d", {std::int64_t{9000000000}}, "9000000000"},
                      FormatCase{"%d", {INT64_MIN}, "-9223372036854775808"},
                      FormatCase{"%u", {UINT64_MAX}, "18446744073709551615"},
                      FormatCase{"%d", {4000000000u}, "4000000000"}));

// Precision cuts strings (%.2s of "abc" gives "ab") but never pads them. A char prints as a
// one-character string, a null const char* prints as "", and %p of nullptr prints 16 hex zeros.
INSTANTIATE_TEST_SUITE_P(
    Strings, FormatAgreesWithClassLibrary,
    ::testing::Values(FormatCase{"%s", {"abc"}, "abc"}, FormatCase{"[%5s]", {"abc"}, "[  abc]"},
                      FormatCase{"[%-5s]", {"abc"}, "[abc  ]"}, FormatCase{"%.2s", {"abc"}, "ab"},
                      FormatCase{"[%5.2s]", {"abc"}, "[   ab]"}, FormatCase{"%.5s", {"abc"}, "abc"},
                      FormatCase{"%s", {'x'}, "x"},
                      FormatCase{"%s", {static_cast<const char*>(nullptr)}, ""},
                      FormatCase{"%d of %s", {3, "ten"}, "3 of ten"},
                      FormatCase{"100%%", {}, "100%"}, FormatCase{"%%d", {}, "%d"},
                      FormatCase{"%p", {nullptr}, "0000000000000000"}));

INSTANTIATE_TEST_SUITE_P(
    Reals, FormatAgreesWithClassLibrary,
    ::testing::Values(
        FormatCase{"%f", {1234.5}, "1234.50"}, FormatCase{"%.2f", {3.14159}, "3.14"},
        FormatCase{"%.0f", {2.5}, "3"}, FormatCase{"%.1f", {-1.25}, "-1.3"},
        FormatCase{"%.2f", {2.675}, "2.67"},  // the double lies just below the half
        FormatCase{"%.3f", {12.0}, "12.000"}, FormatCase{"%f", {0.001}, "0.00"},
        FormatCase{"%.8f", {1.1e-3}, "0.00110000"},
        FormatCase{"%e", {1000.0}, "1.00000000000000E+003"},
        FormatCase{"%e", {0.0}, "0.00000000000000E+000"},
        FormatCase{"%.3e", {-0.001234}, "-1.23E-003"}, FormatCase{"%1.1e", {12.0}, "1.2E+001"},
        FormatCase{"%g", {0.5}, "0.5"}, FormatCase{"%g", {100000.0}, "100000"},
        FormatCase{"%g", {123456789012345.0}, "123456789012345"}, FormatCase{"%g", {1e15}, "1E015"},
        FormatCase{"%g", {1e20}, "1E020"}, FormatCase{"%g", {1.0 / 3}, "0.333333333333333"},
        FormatCase{"%g", {-0.0001}, "-0.0001"}, FormatCase{"%g", {0.00001}, "1E-005"},
        FormatCase{"%g", {0.0}, "0"}, FormatCase{"%g", {2.0f}, "2"},
        FormatCase{"%g", {1234567890123456.0}, "1.23456789012346E015"},
        FormatCase{"%.3g", {0.0012345}, "0.00123"}, FormatCase{"%g", {3.0L}, "3"},
        FormatCase{"%n", {1234567.891}, "1,234,567.89"}, FormatCase{"%n", {-1234.5}, "-1,234.50"},
        FormatCase{"%.0n", {999.5}, "1,000"}, FormatCase{"%n", {0.5}, "0.50"},
        FormatCase{"%m", {1234.5}, "$1,234.50"}, FormatCase{"%m", {-1234.5}, "($1,234.50)"},
        FormatCase{"%.0m", {12.0}, "$12"}, FormatCase{"[%10.1f]", {-2.25}, "[      -2.3]"}));

INSTANTIATE_TEST_SUITE_P(
    IndexesAndStars, FormatAgreesWithClassLibrary,
    ::testing::Values(
        FormatCase{"%1:s %0:s", {"a", "b"}, "b a"}, FormatCase{"%1:s %0:s %s", {"a", "b"}, "b a b"},
        FormatCase{"%2:d-%0:d-%d", {10, 20, 30}, "30-10-20"},
        FormatCase{"%0:s%0:s", {"ab"}, "abab"}, FormatCase{"[%1:-4d]", {1, 2}, "[2   ]"},
        FormatCase{"[%*d]", {5, 42}, "[   42]"}, FormatCase{"[%-*.*f]", {8, 1, 2.25}, "[2.3     ]"},
        FormatCase{"x=%.*f", {5, 12.0}, "x=12.00000"},
        FormatCase{"%s", {"used", "extra arguments are ignored"}, "used"}));

TEST(FormatSettingsTest, SeparatorsAndCurrencyComeFromTheSettings) {
  TFormatSettings settings;
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  settings.CurrencyString = "EUR";
  settings.CurrencyFormat = 3;
  settings.NegCurrFormat = 8;
  settings.CurrencyDecimals = 1;
  const std::vector<TFormatArg> positive{1234.5};
  const std::vector<TFormatArg> negative{-1234.5};
  // The settings' separators apply to %n, %f, %g and %e. CurrencyDecimals of 1 affects only %m, so
  // %n still shows two decimals. With these format codes the currency follows the number after a
  // space, and a negative keeps a leading '-'.
  EXPECT_EQ(Format(settings, "%n", positive), "1.234,50");
  EXPECT_EQ(Format(settings, "%f|%g|%e", std::vector<TFormatArg>{0.5, 0.5, 0.5}),
            "0,50|0,5|5,00000000000000E-001");
  EXPECT_EQ(Format(settings, "%m", positive), "1.234,5 EUR");
  EXPECT_EQ(Format(settings, "%m", negative), "-1.234,5 EUR");
}

TEST(FormatSettingsTest, NoThousandSeparatorLeavesDigitsTogether) {
  TFormatSettings settings;
  settings.ThousandSeparator = '\0';
  // A '\0' separator means no thousand separator is inserted at all.
  EXPECT_EQ(Format(settings, "%n", std::vector<TFormatArg>{1234567.0}), "1234567.00");
}

struct ErrorCase {
  const char* format;
  std::vector<TFormatArg> args;
  // The exact EConvertError text the case expects.
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << '"' << c.format << '"';
}

class FormatRejects : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FormatRejects, WithTheClassLibraryMessage) {
  const ErrorCase& c = GetParam();
  try {
    Format(c.format, c.args);
    // FAIL here catches a case that does not throw. An exception of any other type escapes the
    // catch and also fails the test.
    FAIL() << "no error for " << c.format;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
}

// Type mismatches, unknown letters including %i, a trailing '%', a width with no letter, '-' after
// the width, and a width too large all give the "invalid" message. A missing argument, an index
// past the end, or '*' with nothing left for the value gives "No argument". The message quotes at
// most 31 bytes of the format: 26 letters plus "01234".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRejects,
    ::testing::Values(
        ErrorCase{"%d", {"x"}, "Format '%d' invalid or incompatible with argument"},
        ErrorCase{"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        ErrorCase{"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        ErrorCase{"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        ErrorCase{"%x", {'c'}, "Format '%x' invalid or incompatible with argument"},
        ErrorCase{"%p", {1}, "Format '%p' invalid or incompatible with argument"},
        ErrorCase{"%*d", {"5", 1}, "Format '%*d' invalid or incompatible with argument"},
        ErrorCase{"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        ErrorCase{"%i", {1}, "Format '%i' invalid or incompatible with argument"},
        ErrorCase{"50%", {}, "Format '50%' invalid or incompatible with argument"},
        ErrorCase{"%5", {1}, "Format '%5' invalid or incompatible with argument"},
        ErrorCase{"%5-d", {1}, "Format '%5-d' invalid or incompatible with argument"},
        ErrorCase{
            "%99999999999d", {1}, "Format '%99999999999d' invalid or incompatible with argument"},
        ErrorCase{"%d %d", {1}, "No argument for format '%d %d'"},
        ErrorCase{"%2:d", {1, 2}, "No argument for format '%2:d'"},
        ErrorCase{"%*d", {5}, "No argument for format '%*d'"},
        ErrorCase{"abcdefghijklmnopqrstuvwxyz0123456789%q",
                  {},
                  "Format 'abcdefghijklmnopqrstuvwxyz01234' invalid or incompatible with "
                  "argument"},
        // The quoted cut never splits a character: 29 bytes, then a 3-byte one.
        ErrorCase{"abcdefghijklmnopqrstuvwxyz012\xE4\xB8\x80%q",
                  {},
                  "Format 'abcdefghijklmnopqrstuvwxyz012' invalid or incompatible with "
                  "argument"}));

TEST(SafeFormatTest, BadFormatGivesMessageAndFormat) {
  // The format is appended in parentheses after the message that Format would have thrown.
  EXPECT_EQ(SafeFormat("%d", {"x"}), "Format '%d' invalid or incompatible with argument(%d)");
  EXPECT_EQ(SafeFormat("%d %d", {1}), "No argument for format '%d %d'(%d %d)");
}

TEST(SafeFormatTest, GoodFormatFormats) {
  EXPECT_EQ(SafeFormat("%g", {2.5}), "2.5");
}

}  // namespace
}  // namespace base
