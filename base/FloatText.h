// Floating-point values as text by the class library's rules (its FloatToStrF):
// the general, exponent, fixed, number and currency formats that Format's
// %g %e %f %n %m build on.
#pragma once

#include <string>

#include "base/FormatSettings.h"

namespace base {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Precision is the number of significant digits (clamped to 2..18, the digits an
// extended real holds). Digits is the minimum exponent width (0..4) for ffGeneral
// and ffExponent, and the number of decimals (at most 18) for the other formats.
// A value with more integer digits than Precision falls back to ffGeneral, as the
// class library does. Infinities and NaN give "INF", "-INF" and "NAN".
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings = FormatSettings());

}  // namespace base
