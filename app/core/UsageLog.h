// The server's usage log: one text file per billing month, one line per finished session
// ("date-time,caller,duration" ended by CR LF), and the month total shown on the Logs page.
//
// A billing month starts on a chosen day of the calendar month and is named after the
// calendar month in which it ends: with start day 21, 5 December 2003 belongs to
// M200312.log, 21 December 2003 to M200401.log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace app::core {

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

// One row of the Logs page and one line of a log file.
struct TSessionRow {
  std::string Date;      // start, as the date-time text of the program's settings
  std::string Caller;    // computer that asked for the line
  std::string Duration;  // as FormatDuration gives it
  bool operator==(const TSessionRow&) const = default;
};

// The line for row, with its CR LF.
std::string FormatSessionLine(const TSessionRow& row);

// Splits a line (without its line ending) at the first two "," outside quotes; a line
// without "," is all date.
TSessionRow ParseSessionLine(std::string line);

// Reads the rows of a log file, blank lines skipped. False, with rows untouched, when
// the file does not exist or cannot be read.
bool ReadLogFile(const std::string& path, std::vector<TSessionRow>& rows);

// Appends the row's line to the log file, creating the file (and its folder) when
// missing. The line goes out in one write and is synced; a write that fails part-way is
// cut off again, so the file never ends in half a line. False when nothing was written.
bool AppendSessionLine(const std::string& path, const TSessionRow& row);

// The summed durations of rows; a field that is not a number counts 0.
std::int64_t TotalSeconds(const std::vector<TSessionRow>& rows);

}  // namespace app::core
