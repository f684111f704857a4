// The engine's single doorway to the base library's text, number and date-time routines.
// Every conversion between values and texts goes through here, so the engine formats and
// reads numbers and dates exactly one way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace expr {

// One formatting argument: the value kinds a node can hand to a format text.
struct TFormatArg {
  enum Kind : std::uint8_t { kInteger, kReal, kChar, kString } kind;
  std::int32_t integer = 0;
  long double real = 0;
  char ch = 0;
  std::string_view text;
};

// Formats one argument; a failure gives the error message, "(", the format and ")".
std::string SafeFormat(std::string_view format, const TFormatArg& arg);

// Integer text (sign, decimal, "$" hex, "0x" hex); raises base::EConvertError.
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, std::int32_t& value);

// Real text in the system's decimal notation; false when nothing of it is a number.
bool TryStrToReal(std::string_view text, long double& value);

// Date-time texts of the system locale.
std::string FormatDateTime(std::string_view format, double value);
std::string DateTimeToStr(double value);
// Without the date separator a time, without the time separator a date, else both;
// raises base::EConvertError for a text that is none of them.
double StrToDateTime(std::string_view text);

// ASCII letters only: the other bytes of a double-byte or UTF-8 character stay.
std::string UpperAscii(std::string_view text);

// True when the system code page is UTF-8 (otherwise a double-byte code page such as GBK).
bool CodePageIsUtf8();

}  // namespace expr
