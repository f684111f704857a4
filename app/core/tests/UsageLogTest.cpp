/*
 * Checks the usage log's pure functions with table-driven cases, and its file functions against
 * temporary folders. The billing, duration and line cases are parameterised, and each case prints
 * by its name or value so that a failure names it. The file tests write real files. One of them
 * runs under a lowered file size limit that makes an append fail part-way.
 */
#include "app/core/UsageLog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"

namespace app::core {
namespace {

using platform::ras::testing::TemporaryDirectory;
using platform::testing::ReadFileText;

struct BillingCase {
  // The name also gives the test name suffix, through the lambda at the end of the instantiation.
  friend void PrintTo(const BillingCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int year, month, day;
  int startDay;
  const char* file;
};

class BillingMonthTest : public ::testing::TestWithParam<BillingCase> {};

TEST_P(BillingMonthTest, NamesTheFileAfterTheMonthInWhichTheBillingMonthEnds) {
  const BillingCase& c = GetParam();
  // The time of day is fixed; only the date decides the billing month.
  const base::TDateTime date = base::EncodeDateTime(c.year, c.month, c.day, 13, 45, 0, 0);
  EXPECT_EQ(LogFileName("/logs/", date, c.startDay), std::string("/logs/") + c.file);
}

// Start day 21 on 21 December rolls into January of the next year. Start day 1 sends every date to
// the next month, since no day is below it. Start day 31 keeps 30 April and 29 February in their
// own month.
INSTANTIATE_TEST_SUITE_P(
    Cases, BillingMonthTest,
    ::testing::Values(BillingCase{"Day21Before", 2003, 12, 5, 21, "M200312.log"},
                      BillingCase{"Day21LastDayBefore", 2003, 12, 20, 21, "M200312.log"},
                      BillingCase{"Day21OnStartRollsYear", 2003, 12, 21, 21, "M200401.log"},
                      BillingCase{"Day21EndOfDecember", 2003, 12, 31, 21, "M200401.log"},
                      BillingCase{"Day1AlwaysNextMonth", 2004, 3, 15, 1, "M200404.log"},
                      BillingCase{"Day1FirstOfMonth", 2004, 3, 1, 1, "M200404.log"},
                      BillingCase{"Day31ThirtyDayMonthStays", 2004, 4, 30, 31, "M200404.log"},
                      BillingCase{"Day31FebruaryStays", 2004, 2, 29, 31, "M200402.log"},
                      BillingCase{"Day31Reached", 2004, 5, 31, 31, "M200406.log"},
                      BillingCase{"TwoDigitMonth", 2009, 10, 2, 21, "M200910.log"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BillingMonth, SessionAcrossTheStartDayIsFiledUnderItsEnd) {
  // The log is named from the moment the session ends.
  const base::TDateTime start = base::EncodeDateTime(2003, 12, 20, 23, 50, 0, 0);
  const base::TDateTime end = base::EncodeDateTime(2003, 12, 21, 0, 10, 0, 0);
  // 23:50 on the 20th is still below start day 21, while ten past midnight on the 21st is not.
  EXPECT_EQ(BillingMonth(start, 21), (TBillingMonth{2003, 12}));
  EXPECT_EQ(BillingMonth(end, 21), (TBillingMonth{2004, 1}));
}

struct DurationCase {
  std::int64_t seconds;
  const char* text;
  friend void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.seconds; }
};

class FormatDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(FormatDurationTest, JoinsHoursMinutesSecondsWithoutPadding) {
  EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().text);
}

// 100 hours shows that the hours are not wrapped into days.
INSTANTIATE_TEST_SUITE_P(Cases, FormatDurationTest,
                         ::testing::Values(DurationCase{0, "0:0:0"}, DurationCase{59, "0:0:59"},
                                           DurationCase{60, "0:1:0"}, DurationCase{3600, "1:0:0"},
                                           DurationCase{3725, "1:2:5"},
                                           DurationCase{100 * 3600 + 59, "100:0:59"}));

TEST(ElapsedSeconds, CountsWholeSecondsEitherWay) {
  const base::TDateTime start = base::EncodeDateTime(2024, 6, 1, 10, 0, 0, 0);
  for (int s : {1, 2, 59, 3600, 86399}) {
    // s seconds as a fraction of a day, the unit the date-time difference is counted in.
    const base::TDateTime later = start + s / base::kSecsPerDay;
    EXPECT_EQ(ElapsedSeconds(start, later), s);
    EXPECT_EQ(ElapsedSeconds(later, start), s);
  }
  // 1999 ms is truncated to 1 second, not rounded to 2.
  EXPECT_EQ(ElapsedSeconds(start, start + 1999 / base::kMSecsPerDay), 1);
}

struct LineCase {
  const char* line;
  TSessionRow row;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }
};

class ParseSessionLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseSessionLineTest, SplitsDateCallerDuration) {
  EXPECT_EQ(ParseSessionLine(GetParam().line), GetParam().row);
}

// The cases cover a missing caller and duration, extra commas kept in the duration, and a quoted
// comma kept in the date.
INSTANTIATE_TEST_SUITE_P(Cases, ParseSessionLineTest,
                         ::testing::Values(LineCase{"2003.12.5 10:00:00,PC1,1:2:5",
                                                    {"2003.12.5 10:00:00", "PC1", "1:2:5"}},
                                           LineCase{"no commas here", {"no commas here", "", ""}},
                                           LineCase{"a,b", {"a", "b", ""}},
                                           LineCase{"a,b,c,d", {"a", "b", "c,d"}},
                                           LineCase{"'x,y',PC,0:0:1", {"'x,y'", "PC", "0:0:1"}}));

TEST(TotalSeconds, SumsDurationsAndCountsNonNumbersAsZero) {
  EXPECT_EQ(TotalSeconds({}), 0);
  EXPECT_EQ(TotalSeconds({{"d", "c", "1:2:5"}}), 3725);
  EXPECT_EQ(TotalSeconds({{"d", "c", "1:2:5"}, {"d", "c", "0:0:59"}, {"d", "c", "10:0:0"}}),
            3725 + 59 + 36000);
  // "x", the empty duration and "abc" all count 0, which leaves only 2 minutes 5 seconds.
  EXPECT_EQ(TotalSeconds({{"d", "c", "x:2:5"}, {"d", "c", ""}, {"d", "", "abc"}}), 125);
  // A lone number is taken as hours.
  EXPECT_EQ(TotalSeconds({{"d", "c", "5"}}), 5 * 3600);
}

TEST(UsageLogFile, AppendsWholeLinesAndReadsThemBack) {
  TemporaryDirectory dir;
  // The logs folder does not exist yet; the first append creates it.
  const std::string path = (dir.path() / "logs" / "M200401.log").string();
  const TSessionRow first{"2003.12.21 10:00:00", "PC1", "1:2:5"};
  const TSessionRow second{"2003.12.22 08:00:00", "PC2", "0:0:7"};
  ASSERT_TRUE(AppendSessionLine(path, first));
  ASSERT_TRUE(AppendSessionLine(path, second));
  EXPECT_EQ(ReadFileText(path),
            "2003.12.21 10:00:00,PC1,1:2:5\r\n2003.12.22 08:00:00,PC2,0:0:7\r\n");
  std::vector<TSessionRow> rows;
  ASSERT_TRUE(ReadLogFile(path, rows));
  EXPECT_EQ(rows, (std::vector<TSessionRow>{first, second}));
  // 3725 + 7.
  EXPECT_EQ(TotalSeconds(rows), 3732);
}

TEST(UsageLogFile, MissingFileLeavesTheRowsAsTheyAre) {
  TemporaryDirectory dir;
  std::vector<TSessionRow> rows{{"kept", "", ""}};
  EXPECT_FALSE(ReadLogFile((dir.path() / "M209912.log").string(), rows));
  EXPECT_EQ(rows.size(), 1u);
}

TEST(UsageLogFile, ReadsLineFeedOnlyFilesAndSkipsBlankLines) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  // An LF-only line, a blank CR LF line, an empty line, and a last line without a break.
  std::ofstream(path, std::ios::binary) << "a,PC1,0:0:1\n\r\n\nb,PC2,0:0:2";
  std::vector<TSessionRow> rows;
  ASSERT_TRUE(ReadLogFile(path.string(), rows));
  EXPECT_EQ(rows, (std::vector<TSessionRow>{{"a", "PC1", "0:0:1"}, {"b", "PC2", "0:0:2"}}));
}

TEST(UsageLogFile, NewLineStartsOnItsOwnAfterAnUnterminatedLastLine) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  // No line break at the end, as after a hand edit.
  std::ofstream(path, std::ios::binary) << "a,PC1,0:0:1";
  ASSERT_TRUE(AppendSessionLine(path.string(), {"b", "PC2", "0:0:2"}));
  EXPECT_EQ(ReadFileText(path), "a,PC1,0:0:1\r\nb,PC2,0:0:2\r\n");
}

TEST(UsageLogFile, UnwritableFolderWritesNothingAndSaysSo) {
  // A plain file where the log folder should be: no write can succeed, not even as root.
  TemporaryDirectory dir;
  // A regular file is named like the folder, so creating the folder and opening the log both fail.
  std::ofstream(dir.path() / "blocked") << "";
  EXPECT_FALSE(
      AppendSessionLine((dir.path() / "blocked" / "M200401.log").string(), {"a", "b", "0:0:1"}));
}

TEST(UsageLogFile, LineThatDoesNotFitIsCutOffAgain) {
  // A file size limit stands in for a full disk: the line can only be written in part.
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  const std::string existing = "a,PC1,0:0:1\r\n";
  std::ofstream(path, std::ios::binary) << existing;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // The limit is five bytes over the existing size, so the first five bytes of the new line fit
  // and the rest do not.
  small.rlim_cur = existing.size() + 5;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // SIGXFSZ is ignored so that passing the limit makes write return short instead of ending the
  // test process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  const bool written = AppendSessionLine(path.string(), {"2004.1.1 10:00:00", "PC2", "0:0:2"});
  // The handler and the limit are restored right after the call, before any check, so the rest of
  // the run keeps the old ones.
  std::signal(SIGXFSZ, previous);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(written);
  // The five bytes that went out were cut off again.
  EXPECT_EQ(ReadFileText(path), existing);
}

}  // namespace
}  // namespace app::core
