/*
 * Converts between values and text for the expression functions. SafeFormat formats one argument
 * with a small set of specifiers and returns an error text instead of throwing. TryStrToInt and
 * TryStrToReal parse numbers, taking '$' or '0x' hex and the locale's decimal separator. The date
 * helpers turn day counts (whole part the date, fraction the time of day) into text and back,
 * reading separators and formats from base::FormatSettings on each call. StrToInt and
 * StrToDateTime throw base::EConvertError where parsing fails.
 */
#include "exp/TextSupport.h"

#include <langinfo.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Exceptions.h"
#include "base/FormatSettings.h"

namespace expr {
namespace {

// SafeFormat appends the format again, in parentheses, after this message.
std::string FormatError(std::string_view format) {
  return "Format '" + std::string(format) + "' invalid or incompatible with argument";
}

// The class library's general float form: 15 significant digits, exponent written as
// "E", a minus sign only when negative and no leading zeros ("1E20", "1E-5").
std::string GeneralFloat(long double value, int precision) {
  // Precision outside 1..18 falls back to 15 significant digits.
  if (precision <= 0 || precision > 18)
    precision = 15;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Lg", precision, value);
  std::string text = buffer;
  // snprintf writes exponents such as "1e+20" or "1e-05"; the rewrite drops the plus sign and
  // leading zeros to give "1E20" and "1E-5", and an all-zero exponent becomes "E0".
  auto e = text.find('e');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    std::size_t first = exponent.find_first_not_of("+-0");
    std::string digits = first == std::string::npos ? "0" : exponent.substr(first);
    text = mantissa + "E" + (negative ? "-" : "") + digits;
  }
  // Only the mantissa holds a point, so with ',' as the separator 1.5 gives "1,5".
  char separator = base::FormatSettings().DecimalSeparator;
  for (char& c : text)
    if (c == '.')
      c = separator;
  return text;
}

std::string Pad(std::string text, int width, bool left) {
  // Width only widens: a text at or beyond width is returned unchanged.
  if (width > 0 && static_cast<int>(text.size()) < width) {
    std::string fill(width - text.size(), ' ');
    text = left ? text + fill : fill + text;
  }
  return text;
}

}  // namespace

// Exactly one specifier is accepted. A second one, a trailing '%', an unknown type or an argument
// of the wrong kind returns the error text instead; "%%" is a literal percent and may appear any
// number of times. Example: "%-6.1f|" with 3.14 gives "3.1   |".
std::string SafeFormat(std::string_view format, const TFormatArg& arg) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (++i >= format.size())
      return FormatError(format) + "(" + std::string(format) + ")";
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (format[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, precision = -1;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
      width = std::min(width * 10 + (format[i++] - '0'), 1 << 16);
    if (i < format.size() && format[i] == '.') {
      precision = 0;
      ++i;
      while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
        precision = std::min(precision * 10 + (format[i++] - '0'), 1 << 16);
    }
    if (i >= format.size() || used)
      return FormatError(format) + "(" + std::string(format) + ")";
    used = true;
    // The type letter is case-insensitive; hex digits are always printed in upper case.
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    char buffer[128];
    std::string piece;
    switch (type) {
      case 'd':
      case 'u':
      case 'x':
        if (arg.kind != TFormatArg::kInteger)
          return FormatError(format) + "(" + std::string(format) + ")";
        // With no precision, the integer forms print at least one digit; precision stops at 64 so
        // the digits fit the buffer.
        std::snprintf(buffer, sizeof buffer,
                      type == 'x'   ? "%.*X"
                      : type == 'u' ? "%.*u"
                                    : "%.*d",
                      precision < 0 ? 1 : std::min(precision, 64), arg.integer);
        piece = buffer;
        break;
      case 'e':
      case 'f':
      case 'n':
      case 'g':
        if (arg.kind != TFormatArg::kReal)
          return FormatError(format) + "(" + std::string(format) + ")";
        // 'n' prints like 'f'. Defaults are 14 decimals for 'e' and 2 for 'f' and 'n', and an
        // explicit precision stops at 18.
        if (type == 'g') {
          piece = GeneralFloat(arg.real, precision < 0 ? 15 : precision);
        } else {
          std::snprintf(buffer, sizeof buffer, type == 'e' ? "%.*LE" : "%.*Lf",
                        precision < 0 ? (type == 'e' ? 14 : 2) : std::min(precision, 18), arg.real);
          piece = buffer;
        }
        break;
      case 's':
        if (arg.kind == TFormatArg::kString)
          piece = std::string(arg.text);
        else if (arg.kind == TFormatArg::kChar)
          piece = std::string(1, arg.ch);
        else
          return FormatError(format) + "(" + std::string(format) + ")";
        // For 's', precision is a maximum length: "%.3s" with abcdef gives abc.
        if (precision >= 0 && static_cast<std::size_t>(precision) < piece.size())
          piece.resize(precision);
        break;
      default:
        return FormatError(format) + "(" + std::string(format) + ")";
    }
    out += Pad(piece, width, left);
  }
  return out;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  // Leading blanks are skipped, then come an optional sign and an optional '$' or '0x'. Trailing
  // blanks or any other character make the parse fail.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty text, or a sign or prefix with nothing after it, fails.
  if (i >= text.size())
    return false;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit;
    char c = text[i];
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
      digit = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    else
      return false;
    magnitude = magnitude * base + digit;
    // Checking after each digit keeps magnitude within 32 bits. Hex may use all 32 bits and wraps
    // to the int pattern, so "$FFFFFFFF" gives -1.
    if (magnitude > 0xFFFFFFFFull)
      return false;
  }
  // Decimal input must fit the int range: "2147483648" fails, while "-2147483648" succeeds.
  if (base == 10 && magnitude > (negative ? 2147483648ull : 2147483647ull))
    return false;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative)
    bits = 0u - bits;
  value = static_cast<std::int32_t>(bits);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value;
  if (!TryStrToInt(text, value))
    throw base::EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

bool TryStrToReal(std::string_view text, long double& value) {
  // Copies the number into C syntax, accepting the locale separator or '.' as the point, and
  // ignores anything after it, so "12.5kg" gives 12.5. At least one digit is needed on either side
  // of the point: ".5" is read, "." fails.
  char separator = base::FormatSettings().DecimalSeparator;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    number += text[i++];
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number += text[i++];
    ++digits;
  }
  if (i < text.size() && (text[i] == separator || text[i] == '.')) {
    number += '.';
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number += text[i++];
      ++digits;
    }
  }
  if (digits == 0)
    return false;
  // An exponent is taken only with at least one digit after its optional sign; "2e" and "2e+" read
  // as 2.
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      exponent += text[j++];
    if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
        exponent += text[j++];
      number += exponent;
    }
  }
  // number always uses '.' as its point, the form strtold reads in the default C locale.
  value = std::strtold(number.c_str(), nullptr);
  return true;
}

namespace {

// Days since 1899-12-30 <-> civil date (proleptic Gregorian).
void DecodeDate(double value, int& year, int& month, int& day) {
  // Day 25569 is 1970-01-01; 719468 shifts to the March-based era count of civil_from_days.
  long d = static_cast<long>(std::floor(value)) - 25569 + 719468;
  // Floor division by the 400-year cycle of 146097 days, which stays correct for negative d.
  long era = (d >= 0 ? d : d - 146096) / 146097;
  long doe = d - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Traced: value 25569 gives d 719468, era 4, year of era 369, day 306 counted from March and mp
  // 10, so day 1 of month 1. The year then rises from 1969 to 1970 because January and February
  // belong to the next civil year.
  year = static_cast<int>(y + (month <= 2));
}

// The inverse of DecodeDate; year, month 1, day 1 of 1970 gives 25569. Day is not checked against
// the month, so day 31 of a 30-day month lands on the next month's first day, which StrToDateTime
// detects by decoding back.
double EncodeDate(int year, int month, int day) {
  long y = year - (month <= 2);
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  long days_since_1970 = era * 146097 + doe - 719468;
  return static_cast<double>(days_since_1970 + 25569);
}

std::string Two(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

}  // namespace

std::string FormatDateTime(std::string_view format, double value) {
  // Values that are not finite or lie beyond this bound give an empty text.
  if (!std::isfinite(value) || std::fabs(value) > 2958465.0)
    return "";
  int year, month, day;
  DecodeDate(value, year, month, day);
  double fraction = std::fabs(value - std::floor(value));
  // The time is rounded to the millisecond: a fraction of 0.5 gives 43200000 ms, or 12:00:00. A
  // fraction that rounds up to a full day is held at 23:59:59.999 instead of rolling into the next
  // date.
  long ms = std::lround(fraction * 86400000.0);
  if (ms >= 86400000)
    ms = 86399999;
  int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(ms / 60000 % 60),
      second = static_cast<int>(ms / 1000 % 60);
  std::string out;
  bool after_hour = false;
  // Tokens match case-insensitively, longest first at each position, and any other character is
  // copied. After an h or hh token, the next m or mm gives minutes, whatever lies between: "hh:mm"
  // gives minutes, "yyyy-mm-dd" gives the month.
  for (std::size_t i = 0; i < format.size();) {
    auto starts = [&](std::string_view token) {
      // format.size() - i cannot underflow, because i stays below the size inside the loop.
      if (format.size() - i < token.size())
        return false;
      for (std::size_t k = 0; k < token.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(format[i + k])) != token[k])
          return false;
      return true;
    };
    if (starts("yyyy")) {
      out += std::to_string(year), i += 4;
    } else if (starts("yy")) {
      out += Two(year % 100), i += 2;
    } else if (starts("mm")) {
      out += Two(after_hour ? minute : month), i += 2, after_hour = false;
    } else if (starts("m")) {
      out += std::to_string(after_hour ? minute : month), i += 1, after_hour = false;
    } else if (starts("dd")) {
      out += Two(day), i += 2;
    } else if (starts("d")) {
      out += std::to_string(day), i += 1;
    } else if (starts("hh")) {
      out += Two(hour), i += 2, after_hour = true;
    } else if (starts("h")) {
      out += std::to_string(hour), i += 1, after_hour = true;
    } else if (starts("nn")) {
      out += Two(minute), i += 2;
    } else if (starts("n")) {
      out += std::to_string(minute), i += 1;
    } else if (starts("ss")) {
      out += Two(second), i += 2;
    } else if (starts("s")) {
      out += std::to_string(second), i += 1;
    } else {
      out += format[i++];
    }
  }
  return out;
}

std::string DateTimeToStr(double value) {
  // A whole-number value gives the date alone; any fraction appends the long time format after a
  // blank.
  const auto& settings = base::FormatSettings();
  double fraction = value - std::floor(value);
  if (fraction == 0)
    return FormatDateTime(settings.ShortDateFormat, value);
  return FormatDateTime(settings.ShortDateFormat + " " + settings.LongTimeFormat, value);
}

double StrToDateTime(std::string_view text) {
  // With only the date separator present, the text is all date; with only the time separator, or
  // neither, it is all time; with both, the date ends at a blank. Date fields are read as year,
  // month, day whatever ShortDateFormat says. With ':' as separator, "1:5" gives 3900/86400.
  const auto& settings = base::FormatSettings();
  auto fail = [&]() -> double {
    throw base::EConvertError("'" + std::string(text) + "' is not a valid date and time");
  };
  auto numbers = [&](std::string_view part, char separator, int* out, int max) {
    // Reads up to max numbers split by the separator, with blanks allowed around each. A
    // non-digit, a wrong separator or a number too many throws; each number stops growing at
    // 1000000, so it cannot overflow before the range checks.
    int count = 0;
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && part[i] == ' ')
        ++i;
      if (i >= part.size())
        break;
      if (count == max || !std::isdigit(static_cast<unsigned char>(part[i])))
        fail();
      long n = 0;
      while (i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])))
        n = std::min(n * 10 + (part[i++] - '0'), 1000000L);
      out[count++] = static_cast<int>(n);
      while (i < part.size() && part[i] == ' ')
        ++i;
      if (i < part.size()) {
        if (part[i] != separator)
          fail();
        ++i;
      }
    }
    return count;
  };
  std::size_t date_sep = text.find(settings.DateSeparator);
  std::size_t time_sep = text.find(settings.TimeSeparator);
  std::string_view date_part, time_part;
  if (date_sep == std::string_view::npos) {
    time_part = text;
  } else if (time_sep == std::string_view::npos) {
    date_part = text;
  } else {
    // The search starts at the date separator, so the blank found is the one after the date.
    std::size_t blank = text.find(' ', date_sep);
    if (blank == std::string_view::npos)
      fail();
    date_part = text.substr(0, blank);
    time_part = text.substr(blank + 1);
  }
  double result = 0;
  if (!date_part.empty()) {
    int d[3] = {0, 0, 0};
    if (numbers(date_part, settings.DateSeparator, d, 3) != 3)
      fail();
    int year = d[0], month = d[1], day = d[2];
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
      fail();
    result = EncodeDate(year, month, day);
    int y2, m2, d2;
    // Decoding back catches a day past the month's end: day 31 of month 4 comes back as month 5,
    // and the text fails.
    DecodeDate(result, y2, m2, d2);
    if (m2 != month)
      fail();
  }
  if (!time_part.empty()) {
    int t[3] = {0, 0, 0};
    int n = numbers(time_part, settings.TimeSeparator, t, 3);
    // Minutes and seconds absent from the text stay 0; numbers reads only digits, so no field is
    // negative.
    if (n < 1 || t[0] > 23 || t[1] > 59 || t[2] > 59)
      fail();
    double time = (t[0] * 3600.0 + t[1] * 60.0 + t[2]) / 86400.0;
    // For a negative date the time is subtracted, moving away from zero as the date does.
    result = result < 0 ? result - time : result + time;
  } else if (date_part.empty()) {
    // Text with neither a date nor a time, such as empty text, fails.
    fail();
  }
  return result;
}

std::string UpperAscii(std::string_view text) {
  // Only ASCII letters change; bytes of other characters are left as they are, so multibyte text
  // stays intact.
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool CodePageIsUtf8() {
  // Read once from nl_langinfo and kept for the program's life; an empty name or the plain ASCII
  // codeset also counts as UTF-8.
  static const bool utf8 = [] {
    const char* codeset = nl_langinfo(CODESET);
    std::string name = codeset ? UpperAscii(codeset) : "";
    return name.empty() || name == "ANSI_X3.4-1968" || name.find("UTF") != std::string::npos;
  }();
  return utf8;
}

}  // namespace expr
