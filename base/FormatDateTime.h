// Date-time texts with the class library's format tokens, and the date settings the
// program installs at start-up.
//
// Tokens (letters in any case; a run of one letter is one token):
//   c       short date, then a space and the long time unless the time is midnight
//   d dd    day; ddd dddd short/long day name; ddddd short date; dddddd long date
//   m mm    month, or the minute right after an h token; mmm mmmm short/long month name
//   yy yyyy year in two or (at least) four digits
//   h hh    hour (12-hour clock when the format has an am/pm token); n nn minute;
//   s ss    second; z zzz millisecond; t tt short/long time format
//   am/pm a/p   12-hour clock, the letters as written; ampm the settings' AM/PM texts
//   / :     the settings' date and time separators
//   "..." '...' text as it stands
// Every other character is copied.
#pragma once

#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/FormatSettings.h"

namespace base {

// An empty format formats as "c". Raises EConvertError for a value that is not a
// date-time (see DecodeDate).
std::string FormatDateTime(std::string_view format, TDateTime dateTime,
                           const TFormatSettings& settings = FormatSettings());
std::string DateTimeToStr(TDateTime dateTime, const TFormatSettings& settings = FormatSettings());
std::string DateToStr(TDateTime dateTime, const TFormatSettings& settings = FormatSettings());
std::string TimeToStr(TDateTime dateTime, const TFormatSettings& settings = FormatSettings());

// Translates a C library time format (strftime conversions as nl_langinfo gives them)
// into the tokens above. ampmFormat stands in for %r.
std::string TimeFormatFromStrftime(std::string_view strftimeFormat,
                                   std::string_view ampmFormat = "%I:%M:%S %p");
// The long time format of the user's LC_TIME locale; "hh:nn:ss" for the C locale.
std::string SystemLongTimeFormat();
// The system's long time format without its seconds.
std::string ShortTimeFormatOf(std::string_view longTimeFormat);

// The date settings of the program: "." between date parts, short date "YYYY.M.D",
// long date "YYYY年M月D日", Chinese month and day names, "上午"/"下午"; the time
// formats stay as the system gives them.
void InstallStartupDateSettings(TFormatSettings& settings = FormatSettings());

}  // namespace base
