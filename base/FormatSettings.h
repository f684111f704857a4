// The process-wide number, currency and date-time format settings that Format,
// FormatDateTime and the conversions read (the class library's format globals).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace base {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string CurrencyString = "$";
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  std::uint8_t CurrencyFormat = 0;
  // 0 "($1)" ... 15 "(1 $)", as the class library numbers them.
  std::uint8_t NegCurrFormat = 0;
  std::uint8_t CurrencyDecimals = 2;

  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h:mm AMPM";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  // Sunday first.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  int TwoDigitYearCenturyWindow = 50;
};

// The class library's defaults above, with what the user's locale gives in place of
// those the program leaves to the system: the decimal and thousands separators, the
// currency (symbol, placement, decimals), the short month and day names and the time
// formats. Read from the environment's LC_NUMERIC, LC_MONETARY and LC_TIME without
// changing the process's locale; texts come in the system code page. Whatever a locale
// leaves open (the C locale leaves most) keeps its default; the date settings are the
// program's own (InstallStartupDateSettings) and never come from the locale.
TFormatSettings LocaleFormatSettings();

// The settings every formatting routine of the process uses by default. Main-thread
// data: change them at start-up, not while other threads format.
TFormatSettings& FormatSettings();

}  // namespace base
