#include "agent/UsageLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include "base/DateTimeText.h"
#include "base/FormatDateTime.h"
#include "base/Tokens.h"
#include "platform/PosixFile.h"

namespace agent {

TBillingMonth BillingMonth(base::TDateTime date, int startDay) {
  const base::TDateParts parts = base::DecodeDate(date);
  if (parts.Day < startDay)
    return {parts.Year, parts.Month};
  if (parts.Month == 12)
    return {parts.Year + 1, 1};
  return {parts.Year, parts.Month + 1};
}

std::string LogFileName(const std::string& logDir, base::TDateTime date, int startDay) {
  const TBillingMonth month = BillingMonth(date, startDay);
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
  const double milliseconds = std::fabs(to - from) * base::kMSecsPerDay;
  return std::llround(milliseconds) / 1000;
}

std::optional<std::int64_t> ParseDuration(std::string_view text) {
  std::int64_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? text.find(':') : text.size();
    if (end == std::string_view::npos)
      return std::nullopt;
    const std::string_view digits = text.substr(0, end);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    const auto [last, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
    if (error != std::errc())
      return std::nullopt;  // beyond 64 bits
    text.remove_prefix(i < 2 ? end + 1 : end);
  }
  const auto [hours, minutes, seconds] = parts;
  if (minutes >= 60 || seconds >= 60 || hours > kMaxSessionSeconds / 3600)
    return std::nullopt;
  const std::int64_t total = 3600 * hours + 60 * minutes + seconds;
  if (total > kMaxSessionSeconds)
    return std::nullopt;
  return total;
}

namespace {

// The field with every byte that could end it or the line replaced. Bytes below 0x80 are
// never part of a multi-byte character in the code pages the program knows (GBK trail
// bytes start at 0x40, GB18030's four-byte forms use digits), so no character is cut.
std::string LogField(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ',' || c == '"' || c == '\'')
      c = '?';
  }
  return field;
}

}  // namespace

std::string FormatSessionLine(const TSessionRow& row) {
  return LogField(row.Date) + "," + LogField(row.Caller) + "," + LogField(row.Duration) + "\r\n";
}

namespace {

// The row of a line without quotes, which is every line the program writes (its fields
// never hold a quote): the split is at the first two ",", as FetchToken's is when no
// literal can start. Each field is built once from the line, without the copies and
// front erasures of the general split.
TSessionRow SplitUnquotedLine(std::string_view line) {
  const std::size_t first = std::min(line.find(','), line.size());
  const std::string_view date = line.substr(0, first);
  line.remove_prefix(std::min(first + 1, line.size()));
  const std::size_t second = std::min(line.find(','), line.size());
  const std::string_view caller = line.substr(0, second);
  line.remove_prefix(std::min(second + 1, line.size()));
  // Built from the views, each field holds no more than its text.
  return {std::string(date), std::string(caller), std::string(line)};
}

bool HasQuote(std::string_view line) {
  return line.find_first_of("\"'") != std::string_view::npos;
}

}  // namespace

TSessionRow ParseSessionLine(std::string line) {
  if (!HasQuote(line))
    return SplitUnquotedLine(line);
  TSessionRow row;
  row.Date = base::FetchToken(line, ",");
  row.Caller = base::FetchToken(line, ",");
  row.Duration = line;
  return row;
}

namespace {

// Whether text is what DateTimeToStr writes for some moment under the current settings.
// The long time format comes from the user's locale and may hold words, blanks and
// morning/afternoon marks that the date-time reader does not take ("10时07分09秒"), so the
// moment is rebuilt instead: the date before the first blank, then the time's numbers in
// the order the format shows them (hour, minutes, seconds, milliseconds; those not shown
// 0, the hour perhaps on a 12-hour clock), and the text must be exactly its text.
bool IsWrittenDateTime(std::string_view text) {
  constexpr std::size_t kLongestText = 256;
  const std::size_t blank = text.find(' ');
  base::TDateTime date = 0;
  if (text.size() > kLongestText || blank == std::string_view::npos ||
      !base::TryStrToDate(text.substr(0, blank), date)) {
    return false;
  }
  int numbers[4] = {};
  std::size_t count = 0;
  for (std::size_t i = blank + 1; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(text.find_first_not_of("0123456789", i), text.size());
    if (count == std::size(numbers) || end - i > 3)
      return false;
    std::from_chars(text.data() + i, text.data() + end, numbers[count++]);
    i = end;
  }
  const auto [hour, minutes, seconds, milliseconds] = numbers;
  // The hour as shown, or on a 12-hour clock the afternoon's or 12 for midnight; each
  // hour is written out once (writing is most of the cost of a line). The date is a whole
  // day, so the moment is date and time combined as EncodeDateTime combines them (before
  // the epoch the time counts by its magnitude).
  const int candidates[] = {hour, hour + 12, hour == 12 ? 0 : -1};
  for (const int candidate : candidates) {
    base::TDateTime time = 0;
    if (candidate >= 0 && base::TryEncodeTime(candidate, minutes, seconds, milliseconds, time) &&
        base::DateTimeToStr(date >= 0 ? date + time : date - time) == text) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsSessionRow(const TSessionRow& row) {
  base::TDateTime start = 0;
  return ParseDuration(row.Duration).has_value() &&
         (base::TryStrToDateTime(row.Date, start) || IsWrittenDateTime(row.Date));
}

namespace {

// The rows of a log file's text, fed in pieces as they are read; a line is held only when
// a read cuts it, and then only up to the longest line read.
class LogReader {
 public:
  explicit LogReader(std::size_t maxRows) : maxRows_(maxRows) {}

  void Feed(std::string_view text) {
    for (;;) {
      const std::size_t end = text.find('\n');
      if (end == std::string_view::npos) {
        Hold(text);
        return;
      }
      if (held_.empty() && !tooLong_) {
        EndLine(text.substr(0, end));
      } else {
        Hold(text.substr(0, end));
        EndLine(held_);
      }
      text.remove_prefix(end + 1);
    }
  }

  TLogContents Finish() {
    EndLine(held_);
    return std::move(contents_);
  }

 private:
  // One byte more than the limit leaves room for a CR.
  void Hold(std::string_view part) {
    if (tooLong_)
      return;
    if (held_.size() + part.size() > kMaxLogLineBytes + 1) {
      tooLong_ = true;
      held_.clear();
      return;
    }
    held_.append(part);
  }

  void EndLine(std::string_view line) {
    ++lineNumber_;
    if (!tooLong_ && line.ends_with('\r'))
      line.remove_suffix(1);
    if (tooLong_ || line.size() > kMaxLogLineBytes ||
        (!line.empty() && contents_.Rows.size() == maxRows_)) {
      Refuse();
    } else if (!line.empty()) {
      TSessionRow row =
          HasQuote(line) ? ParseSessionLine(std::string(line)) : SplitUnquotedLine(line);
      if (IsSessionRow(row))
        contents_.Rows.push_back(std::move(row));
      else
        Refuse();
    }
    held_.clear();
    tooLong_ = false;
  }

  void Refuse() {
    if (contents_.Refused++ == 0)
      contents_.FirstRefusedLine = lineNumber_;
  }

  const std::size_t maxRows_;
  std::size_t lineNumber_ = 0;
  TLogContents contents_;
  std::string held_;
  bool tooLong_ = false;
};

}  // namespace

std::optional<TLogContents> ReadLog(const std::string& path, std::size_t maxRows,
                                    std::error_code* why) {
  const auto fail = [why](int error) -> std::optional<TLogContents> {
    if (why)
      *why = std::error_code(error, std::system_category());
    return std::nullopt;
  };
  const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0)
    return fail(errno);
  LogReader reader(maxRows);
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return fail(errno);  // a folder, or a failing disk: not a log shown in part
    if (n == 0)
      break;
    reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return reader.Finish();
}

bool ReadLogFile(const std::string& path, std::vector<TSessionRow>& rows) {
  std::optional<TLogContents> contents = ReadLog(path);
  if (!contents)
    return false;
  rows = std::move(contents->Rows);
  return true;
}

namespace {

// True when the file is empty or its last byte ends a line.
bool EndsWithLineBreak(int fd, off_t size) {
  char last = '\n';
  return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

}  // namespace

bool AppendSessionLine(const std::string& path, const TSessionRow& row, std::error_code* why) {
  const auto fail = [why](int error) {
    if (why)
      *why = std::error_code(error, std::system_category());
    return false;
  };
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  platform::UniqueFd file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.Get() < 0)
    return fail(errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0)
    return fail(errno);
  // A hand-edited file may end without a line break; the new line must not be glued to it.
  std::string text = EndsWithLineBreak(file.Get(), info.st_size) ? "" : "\r\n";
  text += FormatSessionLine(row);
  ssize_t written;
  do {
    written = ::write(file.Get(), text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(text.size())) {
    // A short write sets no error: the device took no more.
    const int error = written < 0 ? errno : ENOSPC;
    if (written > 0 && ::ftruncate(file.Get(), info.st_size) != 0) {
      // Nothing more can be done: the file stays as the failed write left it.
    }
    return fail(error);
  }
  ::fdatasync(file.Get());
  return true;
}

std::int64_t TotalSeconds(const std::vector<TSessionRow>& rows) {
  std::int64_t total = 0;
  for (const TSessionRow& row : rows)
    total += ParseDuration(row.Duration).value_or(0);
  return total;
}

}  // namespace agent
