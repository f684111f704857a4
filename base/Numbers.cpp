/*
 * Parses integers with the class library's hexadecimal prefixes, rounds to a number of decimal
 * digits, and divides while raising exceptions for a zero or overflowing divisor, with messages
 * built through Format.
 */
#include "base/Numbers.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/LocalText.h"

namespace base {
namespace {

[[noreturn]] void NotAnInteger(std::string_view text) {
  throw EConvertError(Format("'%s' is not a valid integer value", {text}));
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  // 99 exceeds every base, so any non-digit fails the digit >= base test below.
  return 99;
}

}  // namespace

int StrToIntEx(std::string_view text) {
  // Empty text gives 0, while text of only spaces or a sign raises.
  if (text.empty())
    return 0;
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ')
    rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    rest.remove_prefix(2);
  } else if (rest.starts_with('$')) {
    base = 16;
    rest.remove_prefix(1);
  }
  if (rest.empty())
    NotAnInteger(text);
  // Decimal texts must fit a signed 32-bit integer; hexadecimal ones may use all
  // 32 bits.
  const std::uint64_t limit = base == 16 ? UINT32_MAX : (negative ? 0x80000000ULL : INT32_MAX);
  std::uint64_t value = 0;
  for (char c : rest) {
    const int digit = DigitValue(c);
    if (digit >= base)
      NotAnInteger(text);
    value = value * base + digit;
    // Checked after every digit, value stays within 32 bits before the next multiply, so the
    // 64-bit sum cannot overflow.
    if (value > limit)
      NotAnInteger(text);
  }
  // Unsigned negation, then reinterpretation: "-2147483648" becomes 0x80000000, INT_MIN, and
  // "$FFFFFFFF" gives -1.
  const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
  return static_cast<int>(bits);
}

long double RoundToDigits(long double x, int n) {
  if (!std::isfinite(x))
    return x;
  const long double scale = std::pow(10.0L, std::abs(n));
  // Dividing by 10^k rather than multiplying by 1/10^k keeps halves such as 25 at
  // tens exact.
  const long double scaled = n >= 0 ? x * scale : x / scale;
  // Scaled values this large are returned as x unrounded, which also covers overflow in the
  // scaling; RoundToDigits(2.5, 0) gives 2, and (3.5, 0) gives 4.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 0x1p63L)
    return x;
  const long double whole = std::nearbyint(scaled);  // the default mode: halves to even
  return n >= 0 ? whole / scale : whole * scale;
}

int IntDivChecked(int a, int b) {
  if (b == 0)
    throw EDivByZero(Format(LocalText("被0除iDiv(%d,0)"), {a}));
  // INT_MIN / -1 does not fit in an int.
  if (a == INT_MIN && b == -1)
    throw EIntOverflow("Integer overflow");
  return a / b;
}

long double FloatDivChecked(long double x, long double y) {
  // Divisors no larger than 1e-19 in size count as zero, not only an exact 0.
  if (std::fabs(y) <= 1e-19L)
    throw EZeroDivide(Format(LocalText("被0除fDiv(%f,%f)"), {x, y}));
  // Raises once the quotient's size would reach 1.1e4932; only a divisor below 1 can enlarge x, so
  // others skip the test.
  if (std::fabs(y) < 1 && std::fabs(y) * 1.1e4932L <= std::fabs(x)) {
    throw EOverflow(Format(LocalText("浮点数上溢fDiv(%f,%f)"), {x, y}));
  }
  return x / y;
}

}  // namespace base
