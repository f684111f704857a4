/*
 * Exercises the numeric helpers through parameter tables and direct cases: integer parsing with
 * its prefixes and range, rounding to a signed count of decimal digits with halves going to even,
 * checked integer and float division that throw typed exceptions with fixed messages, and
 * FreeAndNilQuiet. Each parameter struct gives gtest a PrintTo. NameBy or TextName derives each
 * test name from the case text, so a failing row can be told from the others.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>

#include "base/Exceptions.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

// One StrToIntEx input with its expected result. PrintTo quotes the text so that an empty input,
// or one that starts with blanks, still shows in gtest output.
struct IntCase {
  const char* text;
  int value;
  friend void PrintTo(const IntCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class StrToIntExTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntExTest, Reads) {
  EXPECT_EQ(StrToIntEx(GetParam().text), GetParam().value);
}

// The table pins the accepted forms. An empty text reads as 0, and a sign, the 0x, 0X and $ hex
// prefixes and leading blanks are all taken. Hex up to 0xFFFFFFFF wraps into the negative range
// and gives -1, while a sign before hex negates it, so -0x10 gives -16.
INSTANTIATE_TEST_SUITE_P(Cases, StrToIntExTest,
                         ::testing::Values(IntCase{"", 0}, IntCase{"42", 42}, IntCase{"+42", 42},
                                           IntCase{"-42", -42}, IntCase{"-0x10", -16},
                                           IntCase{"0X1f", 31}, IntCase{"$FF", 255},
                                           IntCase{"  7", 7}, IntCase{"2147483647", INT_MAX},
                                           IntCase{"-2147483648", INT_MIN},
                                           IntCase{"0xFFFFFFFF", -1}),
                         platform::testing::NameBy([](const IntCase& c) { return c.text; }));

class StrToIntExRejects : public ::testing::TestWithParam<const char*> {};

// Each rejected text must throw EConvertError, and its message must quote the input exactly. If
// the call returns instead, FAIL ends the test.
TEST_P(StrToIntExRejects, WithConversionError) {
  try {
    StrToIntEx(GetParam());
    FAIL() << GetParam();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + std::string(GetParam()) + "' is not a valid integer value");
  }
}

// A trailing blank is refused even though leading blanks pass. Decimal text one past INT_MAX or
// INT_MIN is refused, and so is hex past 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, StrToIntExRejects,
                         ::testing::Values("abc", "12x", "-", "0x", "1 ", "1.5", "2147483648",
                                           "-2147483649", "0x100000000", "--1"),
                         platform::testing::TextName());

struct RoundCase {
  long double x;
  int digits;
  long double expected;
  // The same text serves both PrintTo and the generated test name.
  std::string Describe() const {
    std::ostringstream text;
    text << x << " to " << digits << " digits";
    return text.str();
  }
  friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.Describe(); }
};

class RoundToDigitsTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToDigitsTest, HalvesGoToEven) {
  EXPECT_EQ(RoundToDigits(GetParam().x, GetParam().digits), GetParam().expected)
      << static_cast<double>(GetParam().x) << " to " << GetParam().digits;
}

// Negative digits round to tens and hundreds: 25 at -1 gives 20, 35 gives 40, and 1250 at -2 gives
// 1200, each half going to the even digit. 0.125 and 0.375 are exact in binary, so they are true
// halves and go to 0.12 and 0.38. 1e30 at 2 digits stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToDigitsTest,
    ::testing::Values(RoundCase{2.5L, 0, 2}, RoundCase{3.5L, 0, 4}, RoundCase{-2.5L, 0, -2},
                      RoundCase{0.125L, 2, 0.12L}, RoundCase{0.375L, 2, 0.38L},
                      RoundCase{1.23456L, 3, 1.235L}, RoundCase{25, -1, 20}, RoundCase{35, -1, 40},
                      RoundCase{1234, -2, 1200}, RoundCase{1250, -2, 1200}, RoundCase{7, 0, 7},
                      RoundCase{1e30L, 2, 1e30L}),
    platform::testing::NameBy([](const RoundCase& c) { return c.Describe(); }));

// Division truncates toward zero, so -7/2 gives -3, not -4.
TEST(IntDivCheckedTest, DividesTowardZero) {
  EXPECT_EQ(IntDivChecked(7, 2), 3);
  EXPECT_EQ(IntDivChecked(-7, 2), -3);
}

// A zero divisor throws EDivByZero, and its message carries both operands. INT_MIN / -1 has no int
// result and throws EIntOverflow.
TEST(IntDivCheckedTest, ZeroDivisorRaisesWithTheDividend) {
  try {
    IntDivChecked(7, 0);
    FAIL();
  } catch (const EDivByZero& e) {
    EXPECT_EQ(e.Message(), "被0除iDiv(7,0)");
  }
  EXPECT_THROW(IntDivChecked(INT_MIN, -1), EIntOverflow);
}

TEST(FloatDivCheckedTest, Divides) {
  EXPECT_EQ(FloatDivChecked(7, 2), 3.5L);
  EXPECT_EQ(FloatDivChecked(1, 1e-18L), 1e18L);
}

// 1e-20 and -1e-19 count as zero divisors, while 1e-18 divides normally, so the limit lies between
// them in magnitude. The message prints operands with two decimals, which shows 1e-20 as 0.00.
TEST(FloatDivCheckedTest, TinyDivisorRaisesZeroDivide) {
  try {
    FloatDivChecked(7, 1e-20L);
    FAIL();
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(e.Message(), "被0除fDiv(7.00,0.00)");
  }
  EXPECT_THROW(FloatDivChecked(1, -1e-19L), EZeroDivide);
}

// The quotient 2e4932 is past the long double range expected here, so EOverflow is raised. The
// message prints the dividend in exponent form and the divisor with two decimals.
TEST(FloatDivCheckedTest, QuotientPastTheRangeRaisesOverflow) {
  try {
    FloatDivChecked(1e4932L, 0.5L);
    FAIL();
  } catch (const EOverflow& e) {
    EXPECT_EQ(e.Message(), "浮点数上溢fDiv(1E4932,0.50)");
  }
}

// Declared noexcept(false) so that its throw reaches the caller instead of ending the program.
struct ThrowingDestructor {
  ~ThrowingDestructor() noexcept(false) { throw EInvalidOperation("destructor failed"); }
};

// FreeAndNilQuiet must destroy the object, swallow the EInvalidOperation its destructor throws,
// and leave the pointer null. The custom-deleter half shows that destruction goes through the
// unique_ptr's own deleter.
TEST(FreeAndNilQuietTest, ClearsAndSwallowsDestructorErrors) {
  auto object = std::make_unique<ThrowingDestructor>();
  EXPECT_NO_THROW(FreeAndNilQuiet(object));
  EXPECT_EQ(object, nullptr);
  FreeAndNilQuiet(object);  // a second call on the empty pointer does nothing

  bool destroyed = false;
  auto deleter = [&destroyed](int* p) {
    destroyed = true;
    delete p;
  };
  std::unique_ptr<int, decltype(deleter)> custom(new int(1), deleter);
  FreeAndNilQuiet(custom);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(custom, nullptr);
}

}  // namespace
}  // namespace base
