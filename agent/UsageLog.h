// The server's usage log: one text file per billing month, one line per finished session
// ("date-time,caller,duration" ended by CR LF), and the month total shown on the Logs page.
// The caller's name comes from the bus and the files can be edited by hand, so fields are
// cleaned when written and lines are checked when read.
//
// A billing month starts on a chosen day of the calendar month and is named after the
// calendar month in which it ends: with start day 21, 5 December 2003 belongs to
// M200312.log, 21 December 2003 to M200401.log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/DateTime.h"

namespace agent {

struct TBillingMonth {
  int Year = 0;
  int Month = 0;  // 1 ... 12
  bool operator==(const TBillingMonth&) const = default;
};

// The billing month of date: the calendar month after the date's own when its day is on
// or after startDay, else its own. A start day of 31 is never reached in shorter months.
TBillingMonth BillingMonth(base::TDateTime date, int startDay);

// logDir (ending with "/") + "M" + year + two-digit month + ".log".
std::string LogFileName(const std::string& logDir, base::TDateTime date, int startDay);

// Hours, minutes and seconds joined by ":" without padding: 3725 gives "1:2:5".
std::string FormatDuration(std::int64_t seconds);

// Whole seconds between two date-times, either order. The difference is rounded to the
// millisecond before it is truncated, so that exactly one second of clock never reads
// as 0 through the rounding of day fractions.
std::int64_t ElapsedSeconds(base::TDateTime from, base::TDateTime to);

// No session is longer than a billing month: a longer duration in a file is not one the
// program wrote.
constexpr std::int64_t kMaxSessionSeconds = 31 * 24 * 3600;

// The seconds of a duration as FormatDuration writes it: hours, minutes and seconds in
// decimal digits joined by ":", minutes and seconds below 60, at most kMaxSessionSeconds
// in all. nullopt for any other text (signs, blanks, missing or extra parts).
std::optional<std::int64_t> ParseDuration(std::string_view text);

// One row of the Logs page and one line of a log file.
struct TSessionRow {
  std::string Date;      // start, as the date-time text of the program's settings
  std::string Caller;    // computer that asked for the line
  std::string Duration;  // as FormatDuration gives it
  bool operator==(const TSessionRow&) const = default;
};

// The line for row, with its CR LF. Control characters, "," and the quotes that the
// reader's split honours become "?" in every field, so whatever a field holds, the line
// reads back as one row of the same three fields.
std::string FormatSessionLine(const TSessionRow& row);

// Splits a line (without its line ending) at the first two "," outside quotes; a line
// without "," is all date.
TSessionRow ParseSessionLine(std::string line);

// True when the row is a session as the program writes it: the date is a date-time text
// of the current format settings (one base::TryStrToDateTime reads, or exactly what
// base::DateTimeToStr writes for some moment) and the duration parses with ParseDuration.
// The caller may be any text.
bool IsSessionRow(const TSessionRow& row);

// A log file as the Logs page shows it.
struct TLogContents {
  std::vector<TSessionRow> Rows;     // the session lines, in file order
  std::size_t Refused = 0;           // lines that are not blank and not sessions
  std::size_t FirstRefusedLine = 0;  // 1-based; 0 when none was refused
};

// Reads a log file. Blank lines are skipped; lines that are not sessions (IsSessionRow),
// lines longer than kMaxLogLineBytes and the lines after maxRows sessions are left out of
// the rows and counted, so they never reach a total and the memory a file can take is
// bounded. nullopt when the file does not exist or cannot be read (a folder, a read
// error): a log is shown whole or not at all; `why` then tells which (ENOENT when there
// is no such file).
constexpr std::size_t kMaxLogLineBytes = 1 << 20;
// A month holds fewer sessions than seconds; a file with more was not written by the
// program.
constexpr std::size_t kMaxLogRows = kMaxSessionSeconds;
std::optional<TLogContents> ReadLog(const std::string& path, std::size_t maxRows = kMaxLogRows,
                                    std::error_code* why = nullptr);

// The rows of ReadLog. False, with rows untouched, when the file does not exist or cannot
// be read.
bool ReadLogFile(const std::string& path, std::vector<TSessionRow>& rows);

// Appends the row's line to the log file, creating the file (and its folder) when
// missing. The line goes out in one write and is synced; a write that fails part-way is
// cut off again, so the file never ends in half a line. False when nothing was written.
// why, when given, receives the system's reason for a failure.
bool AppendSessionLine(const std::string& path, const TSessionRow& row,
                       std::error_code* why = nullptr);

// The summed durations of rows; a duration ParseDuration refuses counts 0.
std::int64_t TotalSeconds(const std::vector<TSessionRow>& rows);

}  // namespace agent
