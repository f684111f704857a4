// The class library's date-time type: days since 30 December 1899 as a double, local
// time, the fraction being the time of day. Before the epoch the whole part counts days
// back and the fraction still counts forward from midnight by its magnitude, so -1.25 is
// 29 December 1899 06:00. Valid dates run from 1 January 0001 to 31 December 9999.
#pragma once

#include <cstdint>

namespace base {

using TDateTime = double;

constexpr double kHoursPerDay = 24;
constexpr double kMinsPerDay = 24 * 60;
constexpr double kSecsPerDay = 24 * 60 * 60;
constexpr double kMSecsPerDay = 24 * 60 * 60 * 1000.0;

struct TDateParts {
  int Year = 0, Month = 0, Day = 0;
};

struct TTimeParts {
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

bool IsLeapYear(int year);
// 0 for a month outside 1 ... 12.
int DaysInMonth(int year, int month);

// The encoders raise EConvertError "Invalid argument to date encode" (or "time
// encode") for parts outside the calendar; the Try forms report it instead.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The decoders round to the nearest millisecond first, so a value a hair before
// midnight decodes as the next day at 00:00:00.000. A value that is not a finite
// date-time between the years 1 and 9999 raises EConvertError.
TDateParts DecodeDate(TDateTime dateTime);
TTimeParts DecodeTime(TDateTime dateTime);
void DecodeDate(TDateTime dateTime, int& year, int& month, int& day);
void DecodeTime(TDateTime dateTime, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dateTime);

// The local date and time of the system clock, to the millisecond.
TDateTime Now();
// Today at midnight.
TDateTime Date();
// The time of day of Now, on day 0.
TDateTime Time();

}  // namespace base
