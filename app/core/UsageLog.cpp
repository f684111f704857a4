/*
 * Names, writes, reads and sums the monthly usage log files. BillingMonth feeds LogFileName.
 * FormatDuration and ElapsedSeconds build the Duration field that FormatSessionLine writes and
 * AppendSessionLine appends. ReadLogFile parses each line with ParseSessionLine, and TotalSeconds
 * adds the durations back up.
 */
#include "app/core/UsageLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/Exceptions.h"
#include "base/Numbers.h"
#include "base/Tokens.h"

namespace app::core {

TBillingMonth BillingMonth(base::TDateTime date, int startDay) {
  const base::TDateParts parts = base::DecodeDate(date);
  // With start day 31, 30 April 2004 stays {2004, 4} and 31 May 2004 gives {2004, 6}.
  if (parts.Day < startDay)
    return {parts.Year, parts.Month};
  if (parts.Month == 12)
    return {parts.Year + 1, 1};
  return {parts.Year, parts.Month + 1};
}

std::string LogFileName(const std::string& logDir, base::TDateTime date, int startDay) {
  const TBillingMonth month = BillingMonth(date, startDay);
  // Only the month is padded: March 2004 gives "M200403.log". logDir is joined as it is.
  return logDir + "M" + std::to_string(month.Year) + (month.Month < 10 ? "0" : "") +
         std::to_string(month.Month) + ".log";
}

std::string FormatDuration(std::int64_t seconds) {
  const std::int64_t hours = seconds / 3600;
  const std::int64_t rest = seconds - 3600 * hours;
  const std::int64_t minutes = rest / 60;
  return std::to_string(hours) + ":" + std::to_string(minutes) + ":" +
         std::to_string(rest - 60 * minutes);
}

std::int64_t ElapsedSeconds(base::TDateTime from, base::TDateTime to) {
  // fabs makes the order of the arguments irrelevant. A difference of 1999 ms rounds to 1999 and
  // divides to 1, not 2.
  const double milliseconds = std::fabs(to - from) * base::kMSecsPerDay;
  return std::llround(milliseconds) / 1000;
}

std::string FormatSessionLine(const TSessionRow& row) {
  return row.Date + "," + row.Caller + "," + row.Duration + "\r\n";
}

TSessionRow ParseSessionLine(std::string line) {
  TSessionRow row;
  row.Date = base::FetchToken(line, ",");
  row.Caller = base::FetchToken(line, ",");
  // Whatever follows the second separator is the duration, further commas included: "a,b,c,d"
  // gives duration "c,d".
  row.Duration = line;
  return row;
}

bool ReadLogFile(const std::string& path, std::vector<TSessionRow>& rows) {
  // Binary mode keeps CR, which is stripped by hand so that CR LF and LF-only files read alike.
  // getline still returns a last line that has no break.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::vector<TSessionRow> read;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      read.push_back(ParseSessionLine(line));
  }
  // The check is bad(), not fail(), because reaching the end also sets failbit. rows is replaced
  // only after the whole file has been read.
  if (in.bad())
    return false;
  rows = std::move(read);
  return true;
}

namespace {

// An owned file descriptor.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// True when the file is empty or its last byte ends a line.
bool EndsWithLineBreak(int fd, off_t size) {
  char last = '\n';
  // pread leaves the O_APPEND offset alone. A failed read counts as no line break, so one is
  // added.
  return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

bool AppendSessionLine(const std::string& path, const TSessionRow& row) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  FileHandle file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0)
    return false;
  // The size before the write is the point that a partial write is cut back to.
  struct stat info {};
  if (::fstat(file.get(), &info) != 0)
    return false;
  // A hand-edited file may end without a line break; the new line must not be glued to it.
  std::string text = EndsWithLineBreak(file.get(), info.st_size) ? "" : "\r\n";
  text += FormatSessionLine(row);
  ssize_t written;
  // An interrupted write is retried as a whole; a short write is not resumed.
  do {
    written = ::write(file.get(), text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(text.size())) {
    // Only a write that put some bytes out is cut back; -1 or 0 left the file as it was.
    if (written > 0 && ::ftruncate(file.get(), info.st_size) != 0) {
      // Nothing more can be done: the file stays as the failed write left it.
    }
    return false;
  }
  ::fdatasync(file.get());
  // Reached whether or not the sync succeeded.
  return true;
}

std::int64_t TotalSeconds(const std::vector<TSessionRow>& rows) {
  const auto number = [](const std::string& text) -> std::int64_t {
    try {
      return base::StrToIntEx(text);
    } catch (const base::EConvertError&) {
      return 0;
    }
  };
  std::int64_t total = 0;
  for (const TSessionRow& row : rows) {
    std::string duration = row.Duration;
    const std::int64_t hours = number(base::FetchToken(duration, ":"));
    const std::int64_t minutes = number(base::FetchToken(duration, ":"));
    // A duration with fewer parts is read from the hours side: "5" counts as 5 hours, and "x:2:5"
    // as 125 seconds.
    total += 3600 * hours + 60 * minutes + number(duration);
  }
  return total;
}

}  // namespace app::core
