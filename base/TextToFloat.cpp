/*
 * Checks the text and at the same time rebuilds the number in C syntax, turning the settings'
 * decimal separator into '.'. That rebuilt text is read by strtold_l in a fixed C locale.
 * TextToFloat returns false on any rejected or out-of-range text, and StrToFloat turns that false
 * into an exception.
 */
#include "base/TextToFloat.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/Exceptions.h"

namespace base {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The C library reads numbers by the process locale, which a GUI may have set to a
// comma; the normalised text is always read in the C locale.
locale_t CLocale() {
  // Created on the first call and kept for the rest of the process, so each conversion reuses one
  // locale object.
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return locale;
}

}  // namespace

bool TextToFloat(std::string_view text, long double& value, const TFormatSettings& settings) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ')
      ++i;
  };
  skipBlanks();
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    number += text[i++];
  // Integer and fraction digits are counted together. So "5." and ".5" are accepted, but a lone
  // separator or a bare sign is rejected.
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
    number += text[i];
  if (i < text.size() && text[i] == settings.DecimalSeparator) {
    number += '.';
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
      number += text[i];
  }
  if (digits == 0)
    return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      number += text[i++];
    // An 'e' needs at least one digit after its optional sign. "1e" and "1e+" are rejected rather
    // than read as 1.
    if (i >= text.size() || !IsDigit(text[i]))
      return false;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      number += text[i];
  }
  skipBlanks();
  if (i != text.size())
    return false;
  long double result = strtold_l(number.c_str(), nullptr, CLocale());
  // Overflow comes back as infinity and is rejected as out of range. Values that underflow toward
  // zero are accepted as returned.
  if (std::isinf(result))
    return false;
  value = result;
  return true;
}

long double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  long double value = 0;
  if (!TextToFloat(text, value, settings))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

}  // namespace base
