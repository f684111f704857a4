// The arithmetic the operators do on 80-bit reals, shared by their Calc and by the
// evaluation of whole arithmetic trees, which must give exactly the same results.
#pragma once

#include <cmath>

namespace expr {

// Largest magnitude the power operator gives instead of overflowing.
constexpr long double kHugeMagnitude = 1.1e4932L;
// Reals closer than this are equal; a divisor this close to zero gives 0.
constexpr long double kEqualTolerance = 1e-19L;

// A quotient that is 0 instead of infinite or undefined.
inline long double RealQuotient(long double dividend, long double divisor) {
  long double quotient = std::fabs(divisor) <= kEqualTolerance ? 0 : dividend / divisor;
  return std::isfinite(quotient) ? quotient : 0;
}

// y when it is a whole number of at most 64, for the exact product.
inline bool SmallWholeExponent(long double y, int& n) {
  if (!(y >= -64 && y <= 64) || y != std::trunc(y))
    return false;
  n = static_cast<int>(y);
  return true;
}

inline long double WholePower(long double x, int n) {
  // The square, the usual case, needs neither the loop nor the sign.
  if (n == 2) {
    long double square = x * x;
    return square < kHugeMagnitude ? square : kHugeMagnitude;
  }
  if (x == 0)
    return n > 0 ? 0.0L : n == 0 ? 1.0L : kHugeMagnitude;
  unsigned count = n < 0 ? -n : n;
  long double base = std::fabs(x), magnitude = 1;
  for (; count > 0; count >>= 1, base *= base)
    if (count & 1)
      magnitude *= base;
  if (n < 0)
    magnitude = 1 / magnitude;
  if (!(magnitude < kHugeMagnitude))
    magnitude = kHugeMagnitude;
  return x < 0 && (n & 1) != 0 ? -magnitude : magnitude;
}

// The power rule: whole exponents up to 64 multiply exactly, others go through
// e^(y·ln|x|), and magnitudes stop at kHugeMagnitude.
long double PowerOf(long double x, long double y);

}  // namespace expr
