/*
 * Tests reading dates and times from text under TFormatSettings. Dates are read in the order of
 * day, month and year that the ShortDateFormat gives, with the DateSeparator between them. A
 * missing year becomes the current year, and a two-digit year is placed by the century window. The
 * Try forms return false and leave their output alone, while the StrTo forms throw EConvertError
 * with the text quoted in the message.
 */
#include "base/DateTimeText.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/FormatDateTime.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

TFormatSettings StartupSettings() {
  TFormatSettings s;
  InstallStartupDateSettings(s);  // "." between parts, "YYYY.M.D"
  return s;
}

// Only the short date format and the separator differ from the defaults.
TFormatSettings WithDateFormat(const char* format, char separator) {
  TFormatSettings s;
  s.ShortDateFormat = format;
  s.DateSeparator = separator;
  return s;
}

struct DateCase {
  const char* format;
  char separator;
  const char* text;
  int year, month, day;  // year 0: the text is no date
  friend void PrintTo(const DateCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text) << " as " << c.format;
  }
};

class StrToDateCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(StrToDateCases, ReadInTheOrderOfTheShortDateFormat) {
  const DateCase& c = GetParam();
  TFormatSettings settings = WithDateFormat(c.format, c.separator);
  // -1 shows that a failed conversion leaves the output untouched.
  TDateTime value = -1;
  bool converts = TryStrToDate(c.text, value, settings);
  if (c.year == 0) {
    EXPECT_FALSE(converts) << c.text;
    EXPECT_EQ(value, -1);
    return;
  }
  ASSERT_TRUE(converts) << c.text;
  EXPECT_EQ(value, EncodeDate(c.year, c.month, c.day)) << c.text;
}

// Spaces around the parts and leading zeros are accepted; a quoted 'd' in the format is literal
// and does not change the order; another separator, text left over, a missing part or an empty
// text is rejected.
INSTANTIATE_TEST_SUITE_P(Orders, StrToDateCases,
                         ::testing::Values(DateCase{"YYYY.M.D", '.', "2002.3.4", 2002, 3, 4},
                                           DateCase{"YYYY.M.D", '.', " 2002 . 03 . 04 ", 2002, 3,
                                                    4},
                                           DateCase{"M/d/yyyy", '/', "3/4/2002", 2002, 3, 4},
                                           DateCase{"dd.mm.yyyy", '.', "4.3.2002", 2002, 3, 4},
                                           DateCase{"'d'yyyy-mm-dd", '-', "2002-3-4", 2002, 3, 4},
                                           DateCase{"YYYY.M.D", '.', "1899.12.29", 1899, 12, 29},
                                           // Not dates.
                                           DateCase{"YYYY.M.D", '.', "2002.2.30", 0, 0, 0},
                                           DateCase{"YYYY.M.D", '.', "2002.13.1", 0, 0, 0},
                                           DateCase{"YYYY.M.D", '.', "2002", 0, 0, 0},
                                           DateCase{"YYYY.M.D", '.', "2002.3.", 0, 0, 0},
                                           DateCase{"YYYY.M.D", '.', "2002.3.4x", 0, 0, 0},
                                           DateCase{"YYYY.M.D", '.', "2002/3/4", 0, 0, 0},
                                           DateCase{"YYYY.M.D", '.', "", 0, 0, 0}),
                         platform::testing::NameBy([](const DateCase& c) {
                           // The text and the format together name each case.
                           return std::string(c.text) + " as " + c.format;
                         }));

TEST(StrToDate, TakesTheCurrentYearWhenTheYearIsMissing) {
  int year = DecodeDate(Now()).Year;
  // "3.4" is month 3, day 4 under YYYY.M.D, while "4/3" is day 4, month 3 under d/M/yyyy.
  EXPECT_EQ(StrToDate("3.4", StartupSettings()), EncodeDate(year, 3, 4));
  EXPECT_EQ(StrToDate("4/3", WithDateFormat("d/M/yyyy", '/')), EncodeDate(year, 3, 4));
}

TEST(StrToDate, PlacesATwoDigitYearByTheCenturyWindow) {
  TFormatSettings settings = StartupSettings();
  int year = DecodeDate(Now()).Year;
  settings.TwoDigitYearCenturyWindow = 50;
  // A two-digit year lies within the 100 years from 50 years ago.
  int base = year - 50;
  for (int yy : {0, 49, 50, 99}) {
    // With base 1975: 0 gives 1900, which is before base, so 2000; 49 gives 2049; 50 gives 1950,
    // so 2050; 99 gives 1999.
    int expected = base / 100 * 100 + yy;
    if (expected < base)
      expected += 100;
    EXPECT_EQ(StrToDate(std::to_string(yy) + ".1.1", settings), EncodeDate(expected, 1, 1)) << yy;
  }
  // Written with more digits, a small year stands as it is.
  EXPECT_EQ(StrToDate("0099.1.1", settings), EncodeDate(99, 1, 1));
}

struct TimeCase {
  const char* text;
  int hour, min, sec, msec;  // hour -1: the text is no time
  friend void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class StrToTimeCases : public ::testing::TestWithParam<TimeCase> {};

// Hour 12 with am is 0 and with PM is 12; the 下午 mark may come before the time; an hour alone
// needs a mark, and an hour above 12 with a mark is rejected.
TEST_P(StrToTimeCases, ReadHoursMinutesSecondsAndMarks) {
  const TimeCase& c = GetParam();
  TFormatSettings settings = StartupSettings();
  TDateTime value = -1;
  bool converts = TryStrToTime(c.text, value, settings);
  if (c.hour < 0) {
    EXPECT_FALSE(converts) << c.text;
    return;
  }
  ASSERT_TRUE(converts) << c.text;
  // The time is a fraction of a day that may not be exact, so the comparison allows for rounding.
  EXPECT_DOUBLE_EQ(value, EncodeTime(c.hour, c.min, c.sec, c.msec)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToTimeCases,
    ::testing::Values(TimeCase{"5:06:07", 5, 6, 7, 0}, TimeCase{"05:06", 5, 6, 0, 0},
                      TimeCase{"23:59:59.999", 23, 59, 59, 999}, TimeCase{"5:06 PM", 17, 6, 0, 0},
                      TimeCase{"12:00 am", 0, 0, 0, 0}, TimeCase{"12:30 PM", 12, 30, 0, 0},
                      TimeCase{"下午 3:00", 15, 0, 0, 0}, TimeCase{"7 pm", 19, 0, 0, 0},
                      // Not times.
                      TimeCase{"7", -1, 0, 0, 0}, TimeCase{"24:00", -1, 0, 0, 0},
                      TimeCase{"5:60", -1, 0, 0, 0}, TimeCase{"13:00 PM", -1, 0, 0, 0},
                      TimeCase{"5:", -1, 0, 0, 0}, TimeCase{"5:06 x", -1, 0, 0, 0},
                      TimeCase{"", -1, 0, 0, 0}),
    platform::testing::NameBy([](const TimeCase& c) { return c.text; }));

TEST(StrToDateTime, ReadsADateWithAnOptionalTimeOrATimeAlone) {
  TFormatSettings settings = StartupSettings();
  EXPECT_EQ(StrToDateTime("2002.3.4 5:06:07", settings), EncodeDateTime(2002, 3, 4, 5, 6, 7, 0));
  // A date without a time has no fraction.
  EXPECT_EQ(StrToDateTime("2002.3.4", settings), EncodeDate(2002, 3, 4));
  EXPECT_DOUBLE_EQ(StrToDateTime("5:06", settings), EncodeTime(5, 6, 0, 0));
  // Before the epoch the time still counts forward from midnight.
  EXPECT_DOUBLE_EQ(StrToDateTime("1899.12.29 6:00", settings), -1.25);
}

TEST(StrToDateTime, RaisesTheConversionErrorOfEachForm) {
  TFormatSettings settings = StartupSettings();
  // Takes the converter itself and returns the EConvertError text, or "no error" if the call did
  // not throw.
  auto message = [&](auto convert, const char* text) -> std::string {
    try {
      convert(text, settings);
    } catch (const EConvertError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message(StrToDate, "x"), "'x' is not a valid date");
  EXPECT_EQ(message(StrToTime, "x"), "'x' is not a valid time");
  EXPECT_EQ(message(StrToDateTime, "2002.3.4 x"), "'2002.3.4 x' is not a valid date and time");
}

}  // namespace
}  // namespace base
