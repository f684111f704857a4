/*
 * Checks the monthly usage log that sessions are billed into: how a date and a billing start day
 * choose the file name, how durations are written and summed, and how lines are split, written and
 * read back. Reading is tested against blank lines, CR LF and LF-only breaks, malformed and
 * over-long lines, a row bound, folders, memory growth, and caller names holding separators or
 * control bytes. Writing is tested against an unterminated last line, an unusable folder and a
 * file size limit that stops a line part way. Tests that read date text start the date units
 * first, and any time format a test changes is put back.
 */
#include "agent/UsageLog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>

#include "base/FormatDateTime.h"
#include "base/Units.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"
#include "platform/tests/TestNames.h"

namespace agent {

// Prints a row as its three fields in gtest failure messages; it sits in namespace agent so that
// argument-dependent lookup finds it for TSessionRow.
void PrintTo(const TSessionRow& row, std::ostream* os) {
  *os << '{' << ::testing::PrintToString(row.Date) << ", " << ::testing::PrintToString(row.Caller)
      << ", " << ::testing::PrintToString(row.Duration) << '}';
}

namespace {

using platform::ras::testing::TemporaryDirectory;
using platform::testing::ReadFileText;

// One date, the billing start day and the file name expected under /logs/; name labels the
// generated test.
struct BillingCase {
  friend void PrintTo(const BillingCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int year, month, day;
  int startDay;
  const char* file;
};

class BillingMonthTest : public ::testing::TestWithParam<BillingCase> {};

TEST_P(BillingMonthTest, NamesTheFileAfterTheMonthInWhichTheBillingMonthEnds) {
  const BillingCase& c = GetParam();
  const base::TDateTime date = base::EncodeDateTime(c.year, c.month, c.day, 13, 45, 0, 0);
  // The rule the cases trace: a date on or after the start day belongs to the next month's file.
  // With start day 21, December 5 gives M200312 and December 21 gives M200401, rolling the year. A
  // start day the month never reaches keeps the date in its own month: start 31 on April 30 stays
  // M200404, while on May 31 it becomes M200406. The hour 13:45 is fixed, so only the day decides.
  EXPECT_EQ(LogFileName("/logs/", date, c.startDay), std::string("/logs/") + c.file);
}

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
    platform::testing::CaseName());

TEST(BillingMonth, SessionAcrossTheStartDayIsFiledUnderItsEnd) {
  // The log is named from the moment the session ends.
  const base::TDateTime start = base::EncodeDateTime(2003, 12, 20, 23, 50, 0, 0);
  const base::TDateTime end = base::EncodeDateTime(2003, 12, 21, 0, 10, 0, 0);
  // With start day 21 the session starts in the billing month ending in December 2003 and ends, 20
  // minutes later, in the one ending in January 2004.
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
  // Hours are not capped at 24 and no part is zero-padded: 3725 seconds is 1 h 2 min 5 s, giving
  // 1:2:5, and 360059 seconds gives 100:0:59.
  EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatDurationTest,
                         ::testing::Values(DurationCase{0, "0:0:0"}, DurationCase{59, "0:0:59"},
                                           DurationCase{60, "0:1:0"}, DurationCase{3600, "1:0:0"},
                                           DurationCase{3725, "1:2:5"},
                                           DurationCase{100 * 3600 + 59, "100:0:59"}));

TEST(ElapsedSeconds, CountsWholeSecondsEitherWay) {
  const base::TDateTime start = base::EncodeDateTime(2024, 6, 1, 10, 0, 0, 0);
  for (int s : {1, 2, 59, 3600, 86399}) {
    const base::TDateTime later = start + s / base::kSecsPerDay;
    // The count is the same whichever argument comes first.
    EXPECT_EQ(ElapsedSeconds(start, later), s);
    EXPECT_EQ(ElapsedSeconds(later, start), s);
  }
  // 1999 ms after the start gives 1: the fraction of a second is dropped, not rounded.
  EXPECT_EQ(ElapsedSeconds(start, start + 1999 / base::kMSecsPerDay), 1);
}

struct LineCase {
  const char* line;
  TSessionRow row;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }
};

class ParseSessionLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseSessionLineTest, SplitsDateCallerDuration) {
  // ParseSessionLine only splits. The first two unquoted commas end the date and the caller, and
  // everything after them, further commas included, is the duration. A comma inside single or
  // double quotes does not split, so 'x,y' stays one caller. Missing fields come back empty rather
  // than failing; checking the fields is left to the log reader below.
  EXPECT_EQ(ParseSessionLine(GetParam().line), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseSessionLineTest,
                         ::testing::Values(LineCase{"2003.12.5 10:00:00,PC1,1:2:5",
                                                    {"2003.12.5 10:00:00", "PC1", "1:2:5"}},
                                           LineCase{"no commas here", {"no commas here", "", ""}},
                                           LineCase{"a,b", {"a", "b", ""}},
                                           LineCase{"a,b,c,d", {"a", "b", "c,d"}},
                                           LineCase{"'x,y',PC,0:0:1", {"'x,y'", "PC", "0:0:1"}},
                                           LineCase{",,", {"", "", ""}},
                                           LineCase{"a,", {"a", "", ""}},
                                           LineCase{"a,,b,", {"a", "", "b,"}},
                                           LineCase{"a,\"b,c\",d", {"a", "\"b,c\"", "d"}}));

TEST(TotalSeconds, SumsDurationsAndCountsMalformedOnesAsZero) {
  // No rows give a total of 0.
  EXPECT_EQ(TotalSeconds({}), 0);
  EXPECT_EQ(TotalSeconds({{"d", "c", "1:2:5"}}), 3725);
  EXPECT_EQ(TotalSeconds({{"d", "c", "1:2:5"}, {"d", "c", "0:0:59"}, {"d", "c", "10:0:0"}}),
            3725 + 59 + 36000);
  // A duration that is not h:m:s of digits, or is empty, adds nothing to the total.
  EXPECT_EQ(TotalSeconds({{"d", "c", "x:2:5"}, {"d", "c", ""}, {"d", "", "abc"}}), 0);
  // A single number, a negative hour count and 999 hours each count as zero as well.
  EXPECT_EQ(TotalSeconds({{"d", "c", "5"}, {"d", "c", "-1:0:0"}, {"d", "c", "999:0:0"}}), 0);
}

// Log lines carry the start in the program's date-time text ("2003.12.5 10:00:00"), and
// reading checks it against the program's date settings.
class UsageLogFile : public ::testing::Test {
 protected:
  // The reading tests parse the program's date-time text, which needs the date units started
  // before each test.
  UsageLogFile() { base::StartUnits(); }
};

TEST_F(UsageLogFile, AppendsWholeLinesAndReadsThemBack) {
  TemporaryDirectory dir;
  const std::string path = (dir.path() / "logs" / "M200401.log").string();
  const TSessionRow first{"2003.12.21 10:00:00", "PC1", "1:2:5"};
  const TSessionRow second{"2003.12.22 08:00:00", "PC2", "0:0:7"};
  ASSERT_TRUE(AppendSessionLine(path, first));
  ASSERT_TRUE(AppendSessionLine(path, second));
  // Each line ends in CR LF with its fields joined by commas, in the order appended; the logs
  // folder did not exist before the first append.
  EXPECT_EQ(ReadFileText(path),
            "2003.12.21 10:00:00,PC1,1:2:5\r\n2003.12.22 08:00:00,PC2,0:0:7\r\n");
  std::vector<TSessionRow> rows;
  ASSERT_TRUE(ReadLogFile(path, rows));
  EXPECT_EQ(rows, (std::vector<TSessionRow>{first, second}));
  // 3725 + 7 = 3732 seconds.
  EXPECT_EQ(TotalSeconds(rows), 3732);
}

TEST_F(UsageLogFile, MissingFileLeavesTheRowsAsTheyAre) {
  TemporaryDirectory dir;
  std::vector<TSessionRow> rows{{"kept", "", ""}};
  // A missing file returns false and leaves the rows untouched, so rows the caller already holds
  // survive a failed read.
  EXPECT_FALSE(ReadLogFile((dir.path() / "M209912.log").string(), rows));
  EXPECT_EQ(rows.size(), 1u);
}

TEST_F(UsageLogFile, ReadsLineFeedOnlyFilesAndSkipsBlankLines) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  // An LF-only break, a blank CR LF line, an empty LF line and an unterminated last line: only the
  // two sessions become rows, and dates without a time of day are read.
  std::ofstream(path, std::ios::binary) << "2004.1.1,PC1,0:0:1\n\r\n\n2004.1.2,PC2,0:0:2";
  std::vector<TSessionRow> rows;
  ASSERT_TRUE(ReadLogFile(path.string(), rows));
  EXPECT_EQ(rows,
            (std::vector<TSessionRow>{{"2004.1.1", "PC1", "0:0:1"}, {"2004.1.2", "PC2", "0:0:2"}}));
}

TEST_F(UsageLogFile, CountsTheLinesItLeavesOut) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  const std::string good = "2004.1.1 08:00:00,PC1,0:0:1";
  // The longest line read (its line break not counted), and a well-formed line one byte
  // longer.
  const auto lineOf = [](std::size_t size, const char* duration) {
    const std::string date = "2004.1.1 08:00:00,";
    // The date prefix is 18 bytes and the comma plus a five-character duration is 6, so the x's
    // fill the caller until the line is exactly size bytes.
    return date + std::string(size - date.size() - 6, 'x') + "," + duration;
  };
  const std::string longest = lineOf(kMaxLogLineBytes, "0:0:2");
  const std::string tooLong = lineOf(kMaxLogLineBytes + 1, "0:0:4");
  ASSERT_EQ(longest.size(), kMaxLogLineBytes);
  // Six lines in order: good, blank, broken, longest, tooLong and one with a negative duration.
  // The three refused are broken, tooLong and the negative one; the longest is kept.
  std::ofstream(path, std::ios::binary) << good << "\r\n\r\nbroken line\r\n"
                                        << longest << "\r\n"
                                        << tooLong << "\r\n2004.1.1,PC2,-1:0:0";
  const std::optional<TLogContents> contents = ReadLog(path.string());
  ASSERT_TRUE(contents.has_value());
  ASSERT_EQ(contents->Rows.size(), 2u);
  EXPECT_EQ(contents->Rows[0], ParseSessionLine(good));
  EXPECT_EQ(contents->Rows[1].Duration, "0:0:2");
  EXPECT_EQ(contents->Refused, 3u);
  EXPECT_EQ(contents->FirstRefusedLine, 3u);  // "broken line", after a blank one
  // A missing file gives no contents at all, not an empty log.
  EXPECT_FALSE(ReadLog((dir.path() / "M209912.log").string()).has_value());
}

TEST_F(UsageLogFile, LinesBeyondTheMostSessionsAMonthHoldsAreLeftOut) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  std::ofstream(path, std::ios::binary)
      << "2004.1.1,PC1,0:0:1\r\n\r\nbroken\r\n2004.1.2,PC2,0:0:2\r\n"
         "\r\n2004.1.3,PC3,0:0:4\r\n2004.1.4,PC4,0:0:8";
  // The second argument bounds the rows: once two rows are kept, PC3 and PC4 are counted as
  // refused instead of read.
  const std::optional<TLogContents> contents = ReadLog(path.string(), 2);
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(contents->Rows,
            (std::vector<TSessionRow>{{"2004.1.1", "PC1", "0:0:1"}, {"2004.1.2", "PC2", "0:0:2"}}));
  EXPECT_EQ(contents->Refused, 3u);  // the broken line and the two beyond the bound
  // Without the bound all four sessions are read; the broken line is still refused.
  EXPECT_EQ(ReadLog(path.string())->Rows.size(), 4u);
}

TEST_F(UsageLogFile, AFolderOrAnUnreadableFileIsNoLog) {
  // A read that fails (here: the path is a folder) is no log; it once raised an exception
  // out of the reader instead.
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.path() / "M200401.log");
  // A path that names a folder gives no contents, and ReadLogFile returns false without touching
  // the rows, just as for a missing file.
  EXPECT_FALSE(ReadLog((dir.path() / "M200401.log").string()).has_value());
  std::vector<TSessionRow> rows{{"kept", "", ""}};
  EXPECT_FALSE(ReadLogFile((dir.path() / "M200401.log").string(), rows));
  EXPECT_EQ(rows.size(), 1u);
}

// Written sessions of every length, so that the file's reads end at every point of a
// line, between CR and LF included, and one line longer than any read.
TEST_F(UsageLogFile, ReadsEveryLineWhereverAReadEnds) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  std::vector<TSessionRow> written;
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    // Caller lengths cycle through 0 to 96 bytes, so line ends fall at every offset. Session 3000
    // holds a 200000-byte caller, and since nothing may be refused, the test needs
    // kMaxLogLineBytes to admit that line.
    const std::size_t callerLength = i == 3000 ? 200000 : static_cast<std::size_t>(i % 97);
    written.push_back(
        {"2004.1.1 08:00:00", std::string(callerLength, 'c'), FormatDuration(i % 3600)});
    text += FormatSessionLine(written.back());
    if (i % 5 == 0)
      text += "\r\n";  // a blank line, skipped
  }
  // The last line has no break and no time of day; it must still be read.
  std::ofstream(path, std::ios::binary) << text << "2004.1.1,last,0:0:1";
  written.push_back({"2004.1.1", "last", "0:0:1"});
  const std::optional<TLogContents> contents = ReadLog(path.string());
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(contents->Refused, 0u);
  // The rows must match what was written, in order, with no blank line turned into a row.
  EXPECT_TRUE(contents->Rows == written);
}

// The most memory reading that log costs, from a child process's peak resident size, so
// that what this process has touched before does not count.
long ReadingPeakMiB(const std::string& path) {
  // The child reads the log and reports its growth through its exit status; the parent only waits,
  // so its own memory use stays out of the measurement.
  const pid_t child = ::fork();
  if (child == 0) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const std::optional<TLogContents> contents = ReadLog(path);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss counts KiB; the growth in MiB, capped to what an exit status holds.
    const long grown = (after.ru_maxrss - before.ru_maxrss) / 1024;
    ::_exit(!contents || contents->Rows.empty() ? 255 : static_cast<int>(std::min(grown, 254L)));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that did not exit normally also counts as 255, which is above the bound the test below
  // sets.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST_F(UsageLogFile, ReadingCostsMemoryInProportionToTheFile) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  std::size_t bytes = 0;
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 400000; ++i)
      out << FormatSessionLine({"2004.1.1 08:00:00", "PC" + std::to_string(i % 50), "0:0:1"});
    // Each line is about 30 bytes: a 17-byte date, a caller of 3 or 4 bytes, 0:0:1, two commas and
    // CR LF. So 400000 lines make about 12 MB.
    bytes = static_cast<std::size_t>(out.tellp());  // about 12 MB
  }
  // The bound is ten times the file size, in MiB, about 113 here, computed as (10 × bytes) >> 20
  // since * binds tighter than >>. It stays under the 254 cap, so a child that grows more still
  // fails the check.
  EXPECT_LE(ReadingPeakMiB(path.string()), static_cast<long>(10 * bytes >> 20))
      << "file of " << (bytes >> 20) << " MiB";
}

TEST_F(UsageLogFile, NewLineStartsOnItsOwnAfterAnUnterminatedLastLine) {
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  std::ofstream(path, std::ios::binary) << "a,PC1,0:0:1";
  ASSERT_TRUE(AppendSessionLine(path.string(), {"b", "PC2", "0:0:2"}));
  // A CR LF is written before the new line, so it does not join the unterminated one.
  EXPECT_EQ(ReadFileText(path), "a,PC1,0:0:1\r\nb,PC2,0:0:2\r\n");
}

TEST_F(UsageLogFile, UnwritableFolderWritesNothingAndSaysSo) {
  // A plain file where the log folder should be: no write can succeed, not even as root.
  TemporaryDirectory dir;
  // The empty file blocked stands where a folder is needed, so opening blocked/M200401.log fails
  // whatever the permissions.
  std::ofstream(dir.path() / "blocked") << "";
  EXPECT_FALSE(
      AppendSessionLine((dir.path() / "blocked" / "M200401.log").string(), {"a", "b", "0:0:1"}));
}

TEST_F(UsageLogFile, LineThatDoesNotFitIsCutOffAgain) {
  // A file size limit stands in for a full disk: the line can only be written in part.
  TemporaryDirectory dir;
  const auto path = dir.path() / "M200401.log";
  const std::string existing = "a,PC1,0:0:1\r\n";
  std::ofstream(path, std::ios::binary) << existing;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // The existing 13 bytes plus 5: at most 5 bytes of the new line fit, up to 18 bytes in all.
  small.rlim_cur = existing.size() + 5;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Ignoring SIGXFSZ makes the write past the limit fail with an error instead of ending the
  // process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  const bool written = AppendSessionLine(path.string(), {"2004.1.1 10:00:00", "PC2", "0:0:2"});
  // The signal and the limit are put back before any expectation, so a failure here cannot leave
  // later tests writing under the small limit.
  std::signal(SIGXFSZ, previous);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(written);
  // Returning false is not enough: the bytes that did fit must have been cut off again, leaving
  // the file as it was.
  EXPECT_EQ(ReadFileText(path), existing);
}

class LogLineTest : public UsageLogFile {
 protected:
  // The rows read back from a file holding `text`.
  std::vector<TSessionRow> ReadBack(const std::string& text) {
    // Each call replaces the file's contents; a failed read is recorded without stopping the test.
    std::ofstream(path(), std::ios::binary) << text;
    std::vector<TSessionRow> rows;
    EXPECT_TRUE(ReadLogFile(path(), rows));
    return rows;
  }

  // Each test gets its own temporary folder, so every case can use the same file name.
  std::string path() const { return (dir.path() / "M200312.log").string(); }

  TemporaryDirectory dir;
};

struct ReadCase {
  const char* name;
  std::string line;
  bool kept;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class LogLineReadTest : public LogLineTest, public ::testing::WithParamInterface<ReadCase> {};

// The line sits between two good sessions; a refused line must neither show as a row
// nor add to the month's total.
TEST_P(LogLineReadTest, KeepsWellFormedLinesAndRefusesTheOthers) {
  const std::string good = "2003.12.1 09:00:00,PC1,0:0:55";
  // Two good 55-second sessions surround the case line, so a refused line must leave exactly 2
  // rows totalling 110 seconds.
  const std::vector<TSessionRow> rows =
      ReadBack(good + "\r\n" + GetParam().line + "\r\n" + good + "\r\n");
  const TSessionRow goodRow{"2003.12.1 09:00:00", "PC1", "0:0:55"};
  if (GetParam().kept) {
    ASSERT_EQ(rows.size(), 3u);
    // A kept line must read back exactly as ParseSessionLine splits it.
    EXPECT_EQ(rows[1], ParseSessionLine(GetParam().line));
  } else {
    EXPECT_EQ(rows, (std::vector<TSessionRow>{goodRow, goodRow}));
    EXPECT_EQ(TotalSeconds(rows), 110);
  }
}

// Kept lines have a date with or without a time, leading zeros, an empty or quoted caller, and at
// most 744:0:0, 31 days of hours. Refused lines have the wrong field count, date text the settings
// cannot read, a duration that is not three parts of unsigned digits with minutes and seconds
// under 60, more than 744 hours or beyond 64 bits, or an unclosed quote, which swallows the commas
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLineReadTest,
    ::testing::Values(
        // What the program writes, and hand-written lines of the same form.
        ReadCase{"Written", "2003.12.5 10:00:00,PC1,1:2:5", true},
        ReadCase{"Midnight", "2003.12.5,PC1,1:2:5", true},
        ReadCase{"LeadingZeros", "2003.12.5 10:00:00,PC1,01:02:05", true},
        ReadCase{"EmptyCaller", "2003.12.5 10:00:00,,0:0:1", true},
        ReadCase{"QuotedCallerWithComma", "2003.12.5 10:00:00,'x,y',0:0:1", true},
        ReadCase{"ThirtyOneDays", "2003.12.5 10:00:00,PC1,744:0:0", true},
        // Fields missing or too many.
        ReadCase{"OneField", "broken line", false},
        ReadCase{"NoDuration", "2003.12.5 10:00:00,PC1", false},
        ReadCase{"EmptyDuration", "2003.12.5 10:00:00,PC1,", false},
        ReadCase{"ExtraField", "2003.12.5 10:00:00,PC1,0:0:5,999:0:0", false},
        // Not a date-time text of the settings.
        ReadCase{"WordForDate", "yesterday,PC1,1:0:0", false},
        ReadCase{"EmptyDate", ",PC1,1:0:0", false},
        ReadCase{"NoSuchMonth", "2003.13.5 10:00:00,PC1,1:0:0", false},
        ReadCase{"QuotedDate", "'2003.12.5 10:00:00',PC1,1:0:0", false},
        // Durations that are not h:m:s of whole non-negative numbers.
        ReadCase{"NegativeHours", "2003.12.5 10:00:00,PC1,-5:0:0", false},
        ReadCase{"NegativeSeconds", "2003.12.5 10:00:00,PC1,1:0:-1", false},
        ReadCase{"PlusSign", "2003.12.5 10:00:00,PC1,+1:0:0", false},
        ReadCase{"Letters", "2003.12.5 10:00:00,PC1,x:2:5", false},
        ReadCase{"TrailingText", "2003.12.5 10:00:00,PC1,1:2:5x", false},
        ReadCase{"Fraction", "2003.12.5 10:00:00,PC1,1.5:0:0", false},
        ReadCase{"Blank", "2003.12.5 10:00:00,PC1, 1:2:5", false},
        ReadCase{"HoursOnly", "2003.12.5 10:00:00,PC1,5", false},
        ReadCase{"TwoParts", "2003.12.5 10:00:00,PC1,1:2", false},
        ReadCase{"FourParts", "2003.12.5 10:00:00,PC1,1:2:3:4", false},
        ReadCase{"EmptyParts", "2003.12.5 10:00:00,PC1,::", false},
        ReadCase{"SixtyMinutes", "2003.12.5 10:00:00,PC1,0:60:0", false},
        ReadCase{"SixtySeconds", "2003.12.5 10:00:00,PC1,0:0:60", false},
        // Sessions no line lasts.
        ReadCase{"AbsurdHours", "2003.12.5 10:00:00,PC1,999:0:0", false},
        ReadCase{"OverThirtyOneDays", "2003.12.5 10:00:00,PC1,744:0:1", false},
        ReadCase{"BeyondSixtyFourBits", "2003.12.5 10:00:00,PC1,99999999999999999999:0:0", false},
        // An open quote runs over the separators to the end of the line.
        ReadCase{"OpenQuoteInCaller", "2003.12.5 10:00:00,\"PC1,1:0:0", false},
        ReadCase{"OpenQuoteInDuration", "2003.12.5 10:00:00,PC1,'1:0:0", false}),
    platform::testing::CaseName());

struct TimeFormatCase {
  const char* name;
  const char* strftimeFormat;  // the locale's T_FMT
  friend void PrintTo(const TimeFormatCase& c, std::ostream* os) { *os << c.name; }
};

class ProgramTimeFormatTest : public LogLineTest,
                              public ::testing::WithParamInterface<TimeFormatCase> {
 protected:
  // The time format is process-wide. It is captured when the fixture is built and put back when it
  // is destroyed, so each case leaves the format it found.
  ~ProgramTimeFormatTest() override { base::FormatSettings().LongTimeFormat = savedFormat; }
  const std::string savedFormat = base::FormatSettings().LongTimeFormat;
};

// The start is written in the long time format taken from the user's locale, which may
// hold words, blanks and morning/afternoon marks; every such line must read back.
TEST_P(ProgramTimeFormatTest, EveryLineTheProgramWritesIsRead) {
  base::FormatSettings().LongTimeFormat =
      base::TimeFormatFromStrftime(GetParam().strftimeFormat, "%I:%M:%S %p");
  // Hours, minutes, seconds and milliseconds: midnight, single-digit fields, both sides of noon
  // and fractional seconds, so 12-hour formats and where the mark is placed are exercised.
  const int times[][4] = {{0, 0, 0, 0},  {0, 7, 9, 0},    {9, 7, 9, 0},   {11, 59, 59, 999},
                          {12, 0, 1, 0}, {13, 7, 9, 500}, {23, 59, 59, 0}};
  std::vector<TSessionRow> written;
  for (const auto& t : times) {
    const base::TDateTime start = base::EncodeDateTime(2003, 12, 5, t[0], t[1], t[2], t[3]);
    written.push_back({base::DateTimeToStr(start), "PC1", "0:0:1"});
    ASSERT_TRUE(AppendSessionLine(path(), written.back()));
  }
  std::vector<TSessionRow> rows;
  ASSERT_TRUE(ReadLogFile(path(), rows));
  // Rows are compared as text, so each date must read back character for character as written.
  EXPECT_EQ(rows, written) << base::FormatSettings().LongTimeFormat;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTimeFormatTest,
                         ::testing::Values(TimeFormatCase{"C", "%H:%M:%S"},
                                           TimeFormatCase{"en_US", "%r"},
                                           TimeFormatCase{"zh_CN", "%H时%M分%S秒"},
                                           TimeFormatCase{"zh_TW", "%p %I時%M分%S秒"},
                                           TimeFormatCase{"ko_KR", "%H시 %M분 %S초"},
                                           TimeFormatCase{"MarkFirst", "%p %I:%M:%S"},
                                           TimeFormatCase{"NoSeconds", "%H.%M"}),
                         platform::testing::CaseName());

struct CallerCase {
  const char* name;
  std::string caller;
  std::string logged;  // as the caller reads back
  friend void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }
};

class HostileCallerTest : public LogLineTest, public ::testing::WithParamInterface<CallerCase> {};

// A caller name comes from the bus: whatever it holds, the session is one line, one row
// and its own duration.
TEST_P(HostileCallerTest, StaysOneSessionThroughWriteAndRead) {
  const std::string date = base::DateTimeToStr(base::EncodeDateTime(2003, 12, 5, 10, 0, 0, 0));
  // The hostile caller's session is written first, then an ordinary one it must not disturb.
  ASSERT_TRUE(AppendSessionLine(path(), {date, GetParam().caller, "0:0:5"}));
  ASSERT_TRUE(AppendSessionLine(path(), {date, "PC2", "0:1:0"}));
  std::vector<TSessionRow> rows;
  ASSERT_TRUE(ReadLogFile(path(), rows));
  EXPECT_EQ(rows,
            (std::vector<TSessionRow>{{date, GetParam().logged, "0:0:5"}, {date, "PC2", "0:1:0"}}));
  // 5 + 60 seconds: an injected duration such as 700:0:0 never reaches the total.
  EXPECT_EQ(TotalSeconds(rows), 65);
}

// Commas, quotes, CR, LF, NUL, ESC, tab and DEL each become '?', so the caller field can neither
// split nor end the line; multi-byte text keeps its bytes as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCallerTest,
    ::testing::Values(
        CallerCase{"Plain", "PC1", "PC1"},
        CallerCase{"Utf8", "\xE5\xBC\xA0\xE4\xB8\x89", "\xE5\xBC\xA0\xE4\xB8\x89"},
        CallerCase{"InventedSession", "PC1,0:0:1\r\n2003.12.5 10:00:00,PC9,700:0:0",
                   "PC1?0:0:1??2003.12.5 10:00:00?PC9?700:0:0"},
        CallerCase{"LineFeedOnly", "PC1\n2003.12.5,PC9,999:0:0", "PC1?2003.12.5?PC9?999:0:0"},
        CallerCase{"CarriageReturn", "PC1\rPC9", "PC1?PC9"},
        CallerCase{"Separators", "a,b,c", "a?b?c"}, CallerCase{"DoubleQuote", "\"PC1", "?PC1"},
        CallerCase{"SingleQuote", "O'Brien", "O?Brien"},
        CallerCase{"Nul", std::string("PC\0x", 4), "PC?x"},
        CallerCase{"Escape", "\x1B[2JPC\x7F", "?[2JPC?"}, CallerCase{"Tab", "PC\t1", "PC?1"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace agent
