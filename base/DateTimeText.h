// Dates and times read from text by the class library's rules under the format
// settings: numbers separated by the date separator in the order of the short date
// format (year, month, day; day, month, year; or month, day, year), a missing year
// being the current one and a two-digit year placed by the century window; times as
// hour, minute, second and millisecond separated by the time separator and the decimal
// separator, with an optional AM/PM mark before or after. Blanks around the parts are
// allowed; the whole text must be used.
#pragma once

#include <string_view>

#include "base/DateTime.h"
#include "base/FormatSettings.h"

namespace base {

// The Try forms leave value unchanged when the text does not convert.
bool TryStrToDate(std::string_view text, TDateTime& value,
                  const TFormatSettings& settings = FormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& value,
                  const TFormatSettings& settings = FormatSettings());
// A date, optionally followed by a time; or a time alone.
bool TryStrToDateTime(std::string_view text, TDateTime& value,
                      const TFormatSettings& settings = FormatSettings());

// Raise EConvertError "'<text>' is not a valid date", "... valid time" and
// "... valid date and time".
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings = FormatSettings());

}  // namespace base
