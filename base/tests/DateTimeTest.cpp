/*
 * Tests date serial numbers, where 1899-12-30 is 0, each whole unit is one day and the time of day
 * is the fraction. It checks encoding and decoding of known days, and every day of 400 years,
 * against DayOfWeek numbers from 1 to 7. It also covers times before the epoch, rounding at
 * midnight and the range from 0001-01-01 to 9999-12-31, outside which decoding throws
 * EConvertError.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Exceptions.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

struct CalendarCase {
  int year, month, day;
  double serial;
  // 1 to 7; serial 0 gives 7 and serial 1 gives 1.
  int dayOfWeek;
  // The day as year-month-day, or with another separator.
  std::string Describe(const char* separator = "-") const {
    return std::to_string(year) + separator + std::to_string(month) + separator +
           std::to_string(day);
  }
  friend void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.Describe(); }
};

class Calendar : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(Calendar, EncodesAndDecodesKnownDays) {
  const CalendarCase& c = GetParam();
  EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.serial);
  TDateParts parts = DecodeDate(c.serial);
  EXPECT_EQ(parts.Year, c.year);
  EXPECT_EQ(parts.Month, c.month);
  EXPECT_EQ(parts.Day, c.day);
  EXPECT_EQ(DayOfWeek(c.serial), c.dayOfWeek);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Calendar,
    ::testing::Values(CalendarCase{1899, 12, 30, 0, 7}, CalendarCase{1899, 12, 31, 1, 1},
                      CalendarCase{1900, 1, 1, 2, 2},
                      CalendarCase{1900, 3, 1, 61, 5},  // 1900 is no leap year
                      CalendarCase{2000, 2, 29, 36585, 3}, CalendarCase{2000, 12, 31, 36891, 1},
                      CalendarCase{2003, 12, 5, 37960, 6}, CalendarCase{1, 1, 1, -693593, 2},
                      CalendarCase{9999, 12, 31, 2958465, 6},
                      CalendarCase{1600, 12, 31, -109206, 1}),
    platform::testing::NameBy([](const CalendarCase& c) { return c.Describe(" "); }));

TEST(DateTime, EveryDayOfFourHundredYearsRoundTrips) {
  double serial = EncodeDate(1800, 1, 1);
  int expected = DayOfWeek(serial);
  for (int year = 1800; year < 2200; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // The serial goes up by one for each day, so any gap or double count in EncodeDate fails at
      // once.
      for (int day = 1; day <= DaysInMonth(year, month); ++day, ++serial) {
        ASSERT_EQ(EncodeDate(year, month, day), serial);
        TDateParts parts = DecodeDate(serial);
        ASSERT_TRUE(parts.Year == year && parts.Month == month && parts.Day == day) << serial;
        ASSERT_EQ(DayOfWeek(serial), expected);
        // Cycles 1 to 7 and back: 7 % 7 + 1 is 1, and 3 % 7 + 1 is 4.
        expected = expected % 7 + 1;
      }
    }
  }
}

TEST(DateTime, TimeOfDayIsTheFractionAndBeforeTheEpochItsMagnitude) {
  TDateTime dt = EncodeDateTime(2003, 12, 5, 5, 6, 7, 89);
  TTimeParts t = DecodeTime(dt);
  EXPECT_EQ(t.Hour, 5);
  EXPECT_EQ(t.Min, 6);
  EXPECT_EQ(t.Sec, 7);
  EXPECT_EQ(t.MSec, 89);

  TDateTime before = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  // Day -1 with six hours (0.25) lies further from zero: -1 - 0.25.
  EXPECT_EQ(before, -1.25);
  EXPECT_EQ(DecodeDate(before).Day, 29);
  EXPECT_EQ(DecodeTime(before).Hour, 6);
  EXPECT_EQ(DecodeTime(-0.5).Hour, 12);
  // -0.5 truncates toward zero to day 0, 1899-12-30, and its fraction 0.5 is read as 12:00.
  EXPECT_EQ(DecodeDate(-0.5).Day, 30);
}

TEST(DateTime, DecodingRoundsToTheMillisecondAcrossMidnight) {
  // 0.4 ms before midnight; decoding rounds to the nearest millisecond, which reaches 2004-01-01
  // 00:00.
  TDateTime almost = EncodeDate(2003, 12, 31) + (kMSecsPerDay - 0.4) / kMSecsPerDay;
  TDateParts d = DecodeDate(almost);
  EXPECT_EQ(d.Year, 2004);
  EXPECT_EQ(d.Month, 1);
  EXPECT_EQ(d.Day, 1);
  EXPECT_EQ(DecodeTime(almost).Hour, 0);
}

TEST(DateTime, InvalidPartsAndValuesRaise) {
  struct Bad {
    int y, m, d;
  };
  // Each case has one part out of range: a day past the end of its month, month 0 or 13, day 0, or
  // year 0 or 10000.
  for (Bad b : {Bad{2003, 2, 29}, Bad{2003, 13, 1}, Bad{2003, 0, 1}, Bad{0, 1, 1}, Bad{10000, 1, 1},
                Bad{2003, 4, 31}, Bad{2003, 1, 0}}) {
    TDateTime ignored;
    EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, ignored)) << b.y << "-" << b.m << "-" << b.d;
  }
  try {
    EncodeDate(2003, 2, 29);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  try {
    EncodeTime(24, 0, 0, 0);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to time encode");
  }
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e300, 2958466.0, -693594.0}) {
    EXPECT_THROW(DecodeDate(bad), EConvertError) << bad;
    EXPECT_THROW(DayOfWeek(bad), EConvertError) << bad;
  }
}

TEST(DateTime, NowIsTodayPlusTheTime) {
  TDateTime now = Now();
  TDateTime today = Date();
  // Date has no fraction.
  EXPECT_EQ(today, std::trunc(today));
  EXPECT_LE(today, now + 1);  // midnight may pass between the calls
  EXPECT_GE(now, EncodeDate(2020, 1, 1));
  EXPECT_GE(Time(), 0.0);
  EXPECT_LT(Time(), 1.0);
}

}  // namespace
}  // namespace base
