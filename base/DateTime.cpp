/*
 * Converts between calendar dates and times and the double date-time, working internally in whole
 * days counted from 1 January 0001 (day 0). The encoders count days from day 0 with the Gregorian
 * leap rules and shift them by kEpochDays. The decoders first go through ToStamp, which rounds to
 * the millisecond and splits the value into days since day 0 and milliseconds since midnight;
 * DecodeDate then peels off 400-, 100-, 4- and 1-year cycles. Now reads the real-time clock as
 * local time, and Date and Time split its result into the whole part and the fraction.
 */
#include "base/DateTime.h"

#include <cmath>
#include <ctime>

#include "base/Exceptions.h"

namespace base {

namespace {

constexpr std::int64_t kMSecsPerDayInt = 86'400'000;
// Days from 1 January 0001 (day 0) to 30 December 1899 (date-time 0).
constexpr std::int64_t kEpochDays = 693'593;
constexpr std::int64_t kDaysPer400Years = 146'097;
constexpr std::int64_t kDaysPer100Years = 36'524;
constexpr std::int64_t kDaysPer4Years = 1'461;
// Checked against the encoding: 31 December 9999 gives y = 9998 and 3'649'270 + 2'499 - 99 + 24 +
// 334 + 30 = 3'652'058.
constexpr std::int64_t kLastDay = 3'652'058;  // 31 December 9999, counted from day 0

int DaysBeforeMonth(int year, int month) {
  static constexpr int kCumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // month must be 1 ... 12. TryEncodeDate keeps that: an out-of-range month makes DaysInMonth
  // return 0, so the day check fails before this is reached.
  return kCumulative[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

// The date-time as whole days since day 0 and milliseconds since midnight.
struct Stamp {
  std::int64_t days;
  int msecs;
};

Stamp ToStamp(TDateTime dateTime) {
  // Rounding happens here, before the split, so 0.99999999999 becomes a whole day of milliseconds
  // and decodes as the next midnight.
  double ms = std::round(dateTime * kMSecsPerDay);
  // Checked in double first: a huge or non-finite value must not reach the integer
  // conversion.
  if (!std::isfinite(ms) || std::fabs(ms) > 4e15)
    throw EConvertError("Invalid date-time value");
  auto total = static_cast<std::int64_t>(ms);
  // Division truncates toward zero, so the whole part counts days back and the magnitude of the
  // remainder is the time of day: -1.25 gives -108'000'000 ms, which is days -1 + kEpochDays = 29
  // December 1899, and 21'600'000 ms = 06:00.
  Stamp stamp{total / kMSecsPerDayInt + kEpochDays,
              static_cast<int>(std::llabs(total % kMSecsPerDayInt))};
  if (stamp.days < 0 || stamp.days > kLastDay)
    throw EConvertError("Invalid date-time value");
  return stamp;
}

}  // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month))
    return false;
  std::int64_t y = year - 1;
  // Days before the year by the leap rules, then days before the month and day. For 30 December
  // 1899: 692'770 + 474 - 18 + 4 + 334 + 29 = 693'593 = kEpochDays, so the result is 0.
  std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + DaysBeforeMonth(year, month) + day - 1;
  result = static_cast<double>(days - kEpochDays);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) {
    throw EConvertError("Invalid argument to date encode");
  }
  return result;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999) {
    return false;
  }
  // The 1000.0 makes the sum a double; 06:00 is 21'600'000 ms, so 0.25 of a day.
  result = ((hour * 60 + min) * 60 + sec) * 1000.0 + msec;
  result /= kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, min, sec, msec, result)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime date = EncodeDate(year, month, day);
  TDateTime time = EncodeTime(hour, min, sec, msec);
  // Before the epoch the time of day is the fraction's magnitude.
  return date >= 0 ? date + time : date - time;
}

TDateParts DecodeDate(TDateTime dateTime) {
  std::int64_t d = ToStamp(dateTime).days;
  std::int64_t n400 = d / kDaysPer400Years;
  d %= kDaysPer400Years;
  std::int64_t n100 = d / kDaysPer100Years;
  // n100 is 4 only for d = 146'096, the 31 December of a year divisible by 400; without the cap it
  // would count one century too many.
  if (n100 == 4)
    n100 = 3;  // the last day of a 400-year cycle
  d -= n100 * kDaysPer100Years;
  std::int64_t n4 = d / kDaysPer4Years;
  d %= kDaysPer4Years;
  std::int64_t n1 = d / 365;
  // n1 is 4 only for d = 1'460, the 366th day of the cycle's leap year.
  if (n1 == 4)
    n1 = 3;  // the last day of a leap year
  d -= n1 * 365;
  TDateParts parts;
  parts.Year = static_cast<int>(n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1);
  parts.Month = 1;
  // d is now below the length of the year, so the month never passes 12. Day 0 gives year 1, month
  // 1, day 1.
  while (d >= DaysInMonth(parts.Year, parts.Month))
    d -= DaysInMonth(parts.Year, parts.Month++);
  parts.Day = static_cast<int>(d) + 1;
  return parts;
}

TTimeParts DecodeTime(TDateTime dateTime) {
  int ms = ToStamp(dateTime).msecs;
  TTimeParts parts;
  parts.MSec = ms % 1000;
  ms /= 1000;
  parts.Sec = ms % 60;
  ms /= 60;
  parts.Min = ms % 60;
  parts.Hour = ms / 60;
  return parts;
}

void DecodeDate(TDateTime dateTime, int& year, int& month, int& day) {
  TDateParts parts = DecodeDate(dateTime);
  year = parts.Year;
  month = parts.Month;
  day = parts.Day;
}

void DecodeTime(TDateTime dateTime, int& hour, int& min, int& sec, int& msec) {
  TTimeParts parts = DecodeTime(dateTime);
  hour = parts.Hour;
  min = parts.Min;
  sec = parts.Sec;
  msec = parts.MSec;
}

int DayOfWeek(TDateTime dateTime) {
  // Day 0, 1 January 0001, was a Monday.
  return static_cast<int>((ToStamp(dateTime).days + 1) % 7) + 1;
}

TDateTime Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                        static_cast<int>(now.tv_nsec / 1'000'000));
}

TDateTime Date() {
  return std::trunc(Now());
}

TDateTime Time() {
  TDateTime now = Now();
  return now - std::trunc(now);
}

}  // namespace base
