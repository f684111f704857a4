/*
 * Formats a long double in the class library's float formats. Decompose prints the magnitude with
 * 18 significant digits, takes the digits and the decimal exponent, rounds at the last kept place
 * and trims trailing zeros. AppendGeneral, AppendScientific, NumberText and AppendCurrency lay
 * those digits out, reading them through DigitReader, which pads with zeros past the last digit.
 * FloatToStrF handles NaN and infinity, clamps precision, picks how many decimals to keep and
 * switches to ffGeneral when the whole part has more digits than precision.
 */
#include "base/FloatText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace base {
namespace {

// The significant digits an 80-bit extended real carries; the class library never
// shows more.
constexpr int kMaxDigits = 18;
// Stands for "no limit on decimals" when rounding to significant digits only.
constexpr int kAnyDecimals = 9999;

// value = 0.D1D2D3... * 10^Exponent, the digits rounded as the class library does
// (to 18 significant digits first, then half away from zero at the requested place).
struct DecimalDigits {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;  // no trailing zeros; empty for zero
};

DecimalDigits Decompose(long double value, int precision, int decimals) {
  DecimalDigits result;
  if (value == 0)
    return result;
  char text[64];
  // This gives "d.ddddddddddddddddde±XX", 18 significant digits with one before the point.
  std::snprintf(text, sizeof text, "%.*Le", kMaxDigits - 1, std::fabs(value));
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.')
      digits += *p;
  }
  // Plus one turns d.ddd × 10^e into the 0.ddd form: 1234.5 prints "e+03", giving Exponent 4.
  int exponent = std::atoi(p + 1) + 1;

  // Keeps whichever limit comes first, precision digits or decimals places after the point.
  // 1234.5678 with precision 15 and 2 decimals gives exponent 4 and keep 6: "123456" followed by
  // '7' rounds to "123457", which is 1234.57. A negative keep means the value lies wholly below
  // the last decimal place and becomes zero.
  const int keep = std::min(precision, exponent + decimals);
  if (keep < 0)
    return result;
  if (keep < static_cast<int>(digits.size())) {
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    // Rounding acts on the magnitude, so halves go away from zero. A carry through all nines adds
    // a digit: 9.996 with 2 decimals turns "999" into "1000" with Exponent 2, which is 10.00. keep
    // 0 works the same way: 0.006 with 2 decimals becomes "1" with Exponent -1, which is 0.01.
    if (roundUp) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits.insert(digits.begin(), '1');
        ++exponent;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  // A value that rounds away entirely returns the zero result, whose Negative is false, so -0.001
  // with 2 decimals shows no minus sign.
  if (digits.empty())
    return result;
  result.Negative = std::signbit(value);
  result.Exponent = exponent;
  result.Digits = std::move(digits);
  return result;
}

class DigitReader {
 public:
  explicit DigitReader(const std::string& digits) : digits_(digits) {}
  char Next() { return next_ < digits_.size() ? digits_[next_++] : '0'; }
  bool AtEnd() const { return next_ >= digits_.size(); }

 private:
  // A reference: the reader must not outlive the DecimalDigits it reads.
  const std::string& digits_;
  std::size_t next_ = 0;
};

void AppendExponent(std::string& out, const DecimalDigits& d, TFloatFormat format, int minDigits) {
  out += 'E';
  // The shown exponent belongs to the d.ddd form, one less than Exponent; zero shows as 0.
  int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
  if (exponent < 0) {
    out += '-';
    exponent = -exponent;
  } else if (format != TFloatFormat::ffGeneral) {
    out += '+';
  }
  const std::string text = std::to_string(exponent);
  // minDigits pads with zeros: exponent 5 with minDigits 3 gives "005". Above 4 there is no
  // padding.
  const int width = minDigits > 4 ? 0 : minDigits;
  if (static_cast<int>(text.size()) < width)
    out.append(width - text.size(), '0');
  out += text;
}

void AppendGeneral(std::string& out, const DecimalDigits& d, const TFormatSettings& settings,
                   int precision, int minDigits) {
  if (d.Negative)
    out += '-';
  DigitReader reader(d.Digits);
  int whole = d.Exponent;
  // Exponent -3 is still plain, so 0.0001 shows as "0.0001" and 0.00001 switches to scientific.
  const bool scientific = whole > precision || whole < -3;
  if (scientific)
    whole = 1;
  if (whole > 0) {
    for (; whole > 0; --whole)
      out += reader.Next();
    if (!reader.AtEnd()) {
      out += settings.DecimalSeparator;
      while (!reader.AtEnd())
        out += reader.Next();
    }
    if (scientific)
      AppendExponent(out, d, TFloatFormat::ffGeneral, minDigits);
    return;
  }
  out += '0';
  if (d.Digits.empty())
    return;
  out += settings.DecimalSeparator;
  // Zeros between the point and the first digit: Exponent -2 gives "0.00" and then the digits.
  out.append(-whole, '0');
  while (!reader.AtEnd())
    out += reader.Next();
}

void AppendScientific(std::string& out, const DecimalDigits& d, const TFormatSettings& settings,
                      int precision, int minDigits) {
  if (d.Negative)
    out += '-';
  DigitReader reader(d.Digits);
  out += reader.Next();
  out += settings.DecimalSeparator;
  // Exactly precision digits in all, with zeros past the last stored digit.
  for (int i = 1; i < precision; ++i)
    out += reader.Next();
  AppendExponent(out, d, TFloatFormat::ffExponent, minDigits);
}

// The digits without sign, for ffFixed, ffNumber and ffCurrency.
std::string NumberText(const DecimalDigits& d, const TFormatSettings& settings, bool grouped,
                       int decimals) {
  std::string out;
  DigitReader reader(d.Digits);
  int whole = d.Exponent;
  if (whole > 0) {
    // The first group takes what is left over from threes: whole 7 gives 1, so "1,234,567".
    // Ungrouped it starts at 0, and the decrement then never reaches 0.
    int untilSeparator = grouped ? (whole - 1) % 3 + 1 : 0;
    while (whole > 0) {
      out += reader.Next();
      --whole;
      if (--untilSeparator == 0 && whole > 0) {
        untilSeparator = 3;
        if (settings.ThousandSeparator != '\0')
          out += settings.ThousandSeparator;
      }
    }
  } else {
    out += '0';
  }
  if (decimals > 0) {
    if (settings.DecimalSeparator != '\0')
      out += settings.DecimalSeparator;
    // For a value below 1, leading fraction zeros come first: 0.05 with 2 decimals has Exponent
    // -1, giving "0.0" and then '5'.
    for (; whole < 0 && decimals > 0; ++whole, --decimals)
      out += '0';
    for (; decimals > 0; --decimals)
      out += reader.Next();
  }
  return out;
}

// Currency layouts in the class library's numbering: '$' the currency string,
// '*' the number, '-' the minus sign.
constexpr std::array<const char*, 4> kCurrencyLayouts{"$*", "*$", "$ *", "* $"};
constexpr std::array<const char*, 16> kNegativeCurrencyLayouts{
    "($*)", "-$*",  "$-*",  "$*-",  "(*$)", "-*$",  "*-$",   "*$-",
    "-* $", "-$ *", "* $-", "$ *-", "$ -*", "*- $", "($ *)", "(* $)"};

void AppendCurrency(std::string& out, const DecimalDigits& d, const TFormatSettings& settings,
                    int decimals) {
  // The number carries no sign; where the minus sign or the parentheses go comes from the layout.
  const std::string number = NumberText(d, settings, true, decimals);
  const char* layout =
      d.Negative
          ? kNegativeCurrencyLayouts[settings.NegCurrFormat % kNegativeCurrencyLayouts.size()]
          : kCurrencyLayouts[settings.CurrencyFormat % kCurrencyLayouts.size()];
  for (const char* p = layout; *p != '\0'; ++p) {
    switch (*p) {
      case '$':
        out += settings.CurrencyString;
        break;
      case '*':
        out += number;
        break;
      default:
        out += *p;
    }
  }
}

}  // namespace

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  // Precision outside 2 ... 18 is clamped.
  precision = std::clamp(precision, 2, kMaxDigits);
  const bool significantOnly =
      format == TFloatFormat::ffGeneral || format == TFloatFormat::ffExponent;
  // ffGeneral and ffExponent round to precision only; the fixed layouts also cut at digits
  // decimals, at most 18.
  const int decimals = significantOnly ? kAnyDecimals : std::clamp(digits, 0, kMaxDigits);
  const DecimalDigits d = Decompose(value, precision, decimals);
  // A whole part longer than precision cannot be shown fixed: 1e20 with ffFixed and precision 15
  // has Exponent 21 and comes out in scientific ffGeneral form.
  if (d.Exponent > precision && format != TFloatFormat::ffExponent) {
    format = TFloatFormat::ffGeneral;
  }

  std::string out;
  switch (format) {
    case TFloatFormat::ffGeneral:
      // For ffGeneral and ffExponent, digits is the minimum width of the exponent.
      AppendGeneral(out, d, settings, precision, digits);
      break;
    case TFloatFormat::ffExponent:
      AppendScientific(out, d, settings, precision, digits);
      break;
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
      if (d.Negative)
        out += '-';
      out += NumberText(d, settings, format == TFloatFormat::ffNumber, decimals);
      break;
    case TFloatFormat::ffCurrency:
      AppendCurrency(out, d, settings, decimals);
      break;
  }
  return out;
}

}  // namespace base
