/*
 * Tests FormatDateTime's format tokens, its calendar edges, the startup date settings, and the
 * conversion of strftime-style locale time formats into this format language. Most cases use
 * ClassLibraryDefaults, a TFormatSettings with 12-hour AMPM time formats, so results do not depend
 * on the machine's locale. StartupSettings adds 24-hour times and then InstallStartupDateSettings,
 * which the test expects to give dotted short dates and Chinese day, month and am/pm names. The
 * token cases carry both the morning and the afternoon result in one string, split at '|'.
 */
#include "base/FormatDateTime.h"

#include <gtest/gtest.h>

#include "platform/tests/TestNames.h"

namespace base {
namespace {

// The class library's own defaults, so the cases read the same on every machine.
TFormatSettings ClassLibraryDefaults() {
  // Only the time formats are set here. The US-style dates expected later ("12/5/2003") come from
  // TFormatSettings' own defaults.
  TFormatSettings s;
  s.LongTimeFormat = "h:mm:ss AMPM";
  s.ShortTimeFormat = "h:mm AMPM";
  return s;
}

TFormatSettings StartupSettings() {
  TFormatSettings s = ClassLibraryDefaults();
  // The time formats are set before InstallStartupDateSettings. The later checks (TimeToStr giving
  // "05:06:07") show it keeps them.
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortTimeFormat = "hh:nn";
  InstallStartupDateSettings(s);
  return s;
}

struct FormatCase {
  std::string format;
  std::string expected;
  friend void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.format);
  }
};

class FormatDateTimeTokens : public ::testing::TestWithParam<FormatCase> {};

// Friday 5 December 2003, 05:06:07.089 and 17:06:07.089.
TEST_P(FormatDateTimeTokens, FormatTheMorningAndAfternoon) {
  const FormatCase& c = GetParam();
  TDateTime morning = EncodeDateTime(2003, 12, 5, 5, 6, 7, 89);
  TDateTime afternoon = EncodeDateTime(2003, 12, 5, 17, 6, 7, 89);
  std::string expected = c.expected;
  // With no '|', find returns npos, so substr(0, npos) takes the whole string for am and pm reuses
  // it. For example, "h hh" with "5 05|17 17" gives "5 05" and "17 17".
  std::string::size_type bar = expected.find('|');
  std::string am = expected.substr(0, bar);
  std::string pm = bar == std::string::npos ? am : expected.substr(bar + 1);
  // The expected text alone does not say which case failed, so the format is streamed with the
  // failure.
  EXPECT_EQ(FormatDateTime(c.format, morning, ClassLibraryDefaults()), am) << c.format;
  EXPECT_EQ(FormatDateTime(c.format, afternoon, ClassLibraryDefaults()), pm) << c.format;
}

// "am|pm" where the two results differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDateTimeTokens,
    ::testing::Values(
        FormatCase{"d dd ddd dddd", "5 05 Fri Friday"}, FormatCase{"ddddd", "12/5/2003"},
        FormatCase{"dddddd", "Friday, December 5, 2003"},
        FormatCase{"ddddddd", "Friday, December 5, 2003"}, FormatCase{"m mm mmm", "12 12 Dec"},
        FormatCase{"mmmm", "December"},
        FormatCase{"mmmmm hhh nnn sss zzzz", "December 05 06 07 089|December 17 06 07 089"},
        FormatCase{"yy yyyy yyy", "03 2003 2003"}, FormatCase{"h hh", "5 05|17 17"},
        FormatCase{"n nn s ss", "6 06 7 07"}, FormatCase{"z zzz", "89 089"},
        FormatCase{"h:m", "5:6|17:6"}, FormatCase{"hh:mm:ss", "05:06:07|17:06:07"},
        FormatCase{"hh mm", "05 06|17 06"},
        FormatCase{"hh yy mm", "05 03 12|17 03 12"},  // another token in between: month
        FormatCase{"mm/dd/yy", "12/05/03"}, FormatCase{"h am/pm", "5 am|5 pm"},
        FormatCase{"h AM/PM", "5 AM|5 PM"}, FormatCase{"h Am/pM", "5 Am|5 pM"},
        FormatCase{"h a/p", "5 a|5 p"}, FormatCase{"h A/P", "5 A|5 P"},
        FormatCase{"ampm h", "AM 5|PM 5"}, FormatCase{"t", "5:06 AM|5:06 PM"},
        FormatCase{"tt", "5:06:07 AM|5:06:07 PM"},
        FormatCase{"c", "12/5/2003 5:06:07 AM|12/5/2003 5:06:07 PM"},
        FormatCase{"", "12/5/2003 5:06:07 AM|12/5/2003 5:06:07 PM"},
        FormatCase{"YYYY.MM.DD HH:NN:SS", "2003.12.05 05:06:07|2003.12.05 17:06:07"},
        FormatCase{"\"dd\" 'hh' d", "dd hh 5"}, FormatCase{"d 'unclosed", "5 unclosed"},
        FormatCase{"x-q,", "x-q,"}, FormatCase{"a b", "a b"}, FormatCase{"日d", "日5"}),
    platform::testing::NameBy([](const FormatCase& c) { return c.format; }));

// Date 0 is 1899-12-30 at midnight. Year 5 is padded to "0005" and cut to "05". Hours 0 and 12
// both show as 12 in 12-hour form. "c" leaves out the time only when it is exactly midnight; one
// millisecond later it appears as 12:00:00 AM.
TEST(FormatDateTime, CalendarEdgesAndMidnight) {
  TFormatSettings s = ClassLibraryDefaults();
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", 0, s), "1899-12-30 00:00");
  EXPECT_EQ(FormatDateTime("yyyy yy", EncodeDate(5, 1, 1), s), "0005 05");
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 0, 0, 0), s), "12 am");
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(12, 0, 0, 0), s), "12 pm");
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2003, 12, 5), s), "12/5/2003") << "midnight: no time";
  EXPECT_EQ(FormatDateTime("c", EncodeDateTime(2003, 12, 5, 0, 0, 0, 1), s),
            "12/5/2003 12:00:00 AM");
}

// The short date format contains "c", which expands the short date again, and the long time "tt"
// expands the long time. Only the absence of an exception is required, not any particular text.
TEST(FormatDateTime, SettingsThatNameThemselvesDoNotRecurseForever) {
  TFormatSettings s = ClassLibraryDefaults();
  s.ShortDateFormat = "ddddd|c";
  s.LongTimeFormat = "tt";
  EXPECT_NO_THROW(FormatDateTime("c", EncodeDateTime(2003, 12, 5, 1, 0, 0, 0), s));
}

TEST(StartupDateSettings, DateTimeTextIsTheShortDateAndTheLongTime) {
  TFormatSettings s = StartupSettings();
  TDateTime dt = EncodeDateTime(2003, 12, 5, 5, 6, 7, 0);
  EXPECT_EQ(DateTimeToStr(dt, s), "2003.12.5 05:06:07");
  // DateTimeToStr is expected to equal the short date, a space, and TimeToStr's text.
  EXPECT_EQ(DateTimeToStr(dt, s), "2003.12.5 " + TimeToStr(dt, s));
  EXPECT_EQ(DateToStr(dt, s), "2003.12.5");
  // Upper-case "MM" still means month, and "DD" pads the day, unlike the short date's "d".
  EXPECT_EQ(FormatDateTime("YYYY.MM.DD hh:nn:ss", dt, s), "2003.12.05 05:06:07");
  EXPECT_EQ(FormatDateTime("dddddd", dt, s), "2003年12月5日");
  EXPECT_EQ(FormatDateTime("dddd mmmm", dt, s), "星期五 十二月");
  // 4 January 2004 is a Sunday, so this checks a second day name and the January name.
  EXPECT_EQ(FormatDateTime("dddd mmmm", EncodeDate(2004, 1, 4), s), "星期天 元月");
  // The '/' in the format is replaced by the settings' date separator, giving "2003.12.5". "ampm"
  // gives the installed afternoon text.
  EXPECT_EQ(FormatDateTime("yyyy/m/d ampm h", EncodeDateTime(2003, 12, 5, 17, 0, 0, 0), s),
            "2003.12.5 下午 5");
}

struct StrftimeCase {
  // ampm is the locale's 12-hour format given alongside; it is empty when none is given.
  std::string strftime, ampm, expected;
  friend void PrintTo(const StrftimeCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.strftime);
    if (!c.ampm.empty())
      *os << " with am/pm " << platform::testing::QuotedText(c.ampm);
  }
};

class TimeFormatFromLocale : public ::testing::TestWithParam<StrftimeCase> {};

TEST_P(TimeFormatFromLocale, TranslatesConversions) {
  EXPECT_EQ(TimeFormatFromStrftime(GetParam().strftime, GetParam().ampm), GetParam().expected);
}

// %r becomes the ampm format's translation. When that format is "%r" itself, the result is still
// "hh:nn:ss ampm", so the self-reference ends. %-H, %k and %l give unpadded "h", %Z gives nothing,
// and %% gives a literal '%'. Literal runs are quoted as the expected strings show: a single quote
// is wrapped in double quotes and a double quote in single quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeFormatFromLocale,
    ::testing::Values(StrftimeCase{"%H:%M:%S", "", "hh:nn:ss"},            // C, de_DE
                      StrftimeCase{"%r", "%I:%M:%S %p", "hh:nn:ss ampm"},  // en_US
                      StrftimeCase{"%H时%M分%S秒", "", "hh时nn分ss秒"},    // zh_CN
                      StrftimeCase{"%T", "", "hh:nn:ss"}, StrftimeCase{"%-H.%M", "", "h.nn"},
                      StrftimeCase{"%k:%M %Z", "", "h:nn "},
                      StrftimeCase{"%p %l:%M", "", "ampm h:nn"},
                      StrftimeCase{"%H h %M", "", "hh\" h \"nn"},
                      StrftimeCase{"%H'%M\"", "", "hh\"'\"nn'\"'"},
                      StrftimeCase{"%H%%/%M", "", "hh\"%/\"nn"},
                      StrftimeCase{"%r", "%r", "hh:nn:ss ampm"}, StrftimeCase{"%", "", "%"}),
    platform::testing::NameBy([](const StrftimeCase& c) {
      // Adding the am/pm format keeps the two "%r" cases' names distinct.
      return c.ampm.empty() ? c.strftime : c.strftime + " with am/pm " + c.ampm;
    }));

TEST(TimeFormatFromLocale, QuotedLiteralsFormatAsWritten) {
  TFormatSettings s = ClassLibraryDefaults();
  TDateTime dt = EncodeTime(5, 6, 7, 0);
  // A round trip: the quoted literals produced by the translation print back as the original text.
  EXPECT_EQ(FormatDateTime(TimeFormatFromStrftime("%H h %M"), dt, s), "05 h 06");
  EXPECT_EQ(FormatDateTime(TimeFormatFromStrftime("%H'%M\""), dt, s), "05'06\"");
  EXPECT_EQ(FormatDateTime(TimeFormatFromStrftime("%H%%/%M"), dt, s), "05%/06");
}

TEST(TimeFormatFromLocale, ShortTimeDropsTheSeconds) {
  // ShortTimeFormatOf drops the seconds together with the separator before them and keeps what
  // follows, such as " ampm". An "s" inside quotes is not touched. A format with no ":" before its
  // seconds is returned unchanged.
  EXPECT_EQ(ShortTimeFormatOf("hh:nn:ss"), "hh:nn");
  EXPECT_EQ(ShortTimeFormatOf("hh:nn:ss ampm"), "hh:nn ampm");
  EXPECT_EQ(ShortTimeFormatOf("\"a:s\"hh:nn:s"), "\"a:s\"hh:nn");
  EXPECT_EQ(ShortTimeFormatOf("hh时nn分ss秒"), "hh时nn分ss秒");
}

TEST(TimeFormatFromLocale, SystemFormatIsUsable) {
  // This reads the machine's own format, so only that it is non-empty and has an hour letter is
  // checked.
  std::string format = SystemLongTimeFormat();
  ASSERT_FALSE(format.empty());
  EXPECT_NE(format.find_first_of("hH"), std::string::npos) << format;
}

}  // namespace
}  // namespace base
