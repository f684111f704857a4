#include "ui/langfile/LangFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "base/StringList.h"
#include "base/TextUtils.h"
#include "base/Tokens.h"
#include "platform/CodePage.h"

namespace ui {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDefine = ".Define\r\n";
constexpr std::string_view kEmptyLine = "\r\n\r\n";

// One pass of comment removal for one kind of mark.
std::string RemoveComments(std::string_view text, std::string_view open, std::string_view close,
                           bool keepClose) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t start = text.find(open, from);
    if (start == std::string_view::npos) {
      kept.append(text.substr(from));
      break;
    }
    kept.append(text.substr(from, start - from));
    // The search skips one character after the mark: "{}" is no complete comment.
    const std::size_t searchFrom = start + open.size() + 1;
    const std::size_t end =
        searchFrom < text.size() ? text.find(close, searchFrom) : std::string_view::npos;
    if (end == std::string_view::npos)
      break;
    from = keepClose ? end : end + close.size();
  }
  return kept;
}

bool StartsItem(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '.')
    return false;
  const char letter = text[at + 1];
  return letter == 'L' || letter == 'l' || letter == 'R' || letter == 'r';
}

bool IsLineBlank(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

// The first field from `at` on: the text inside the next balanced pair of parentheses,
// quoted runs passed over whole. An item mark met inside ends the field early, and the
// field then loses its last character; so does the end of the text. `at` moves past
// what was read; without any "(" it stays and the field is empty. `lastOpen` is the
// text's last "(" (npos for none): past it, no search runs, so a file of item marks
// without fields is not searched to its end from every mark.
std::string ReadField(std::string_view text, std::size_t& at, std::size_t lastOpen) {
  if (lastOpen == std::string_view::npos || at > lastOpen)
    return {};
  const std::size_t open = text.find('(', at);
  const std::size_t start = open + 1;
  std::size_t pos = start;
  int depth = 1;
  while (pos < text.size() && depth > 0) {
    const char c = text[pos];
    if (StartsItem(text, pos))
      break;
    if (c == '\'' || c == '"') {
      // SkipLiteral counts positions from 1.
      pos = static_cast<std::size_t>(base::SkipLiteral(text, static_cast<int>(pos) + 1)) - 1;
      continue;
    }
    if (c == '(')
      ++depth;
    else if (c == ')')
      --depth;
    ++pos;
  }
  at = pos;
  return pos > start + 1 ? std::string(text.substr(start, pos - 1 - start)) : std::string();
}

// Reads the item whose mark is at `at`; returns where the scan goes on.
std::size_t ReadItem(std::string_view text, std::size_t at, std::size_t lastOpen,
                     TMultiLangList& list, std::int32_t defaultLangId) {
  TMLStrResItem item;
  item.IsResItem = text[at + 1] == 'R' || text[at + 1] == 'r';
  std::size_t pos = at + 2;
  while (pos < text.size() && IsLineBlank(text[pos]))
    ++pos;
  if (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    // A number beyond the 32-bit range names no language: such items are never applied.
    std::int64_t id = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (id <= std::numeric_limits<std::int32_t>::max())
        id = id * 10 + (text[pos] - '0');
      ++pos;
    }
    item.LangId =
        id <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(id) : 0;
  } else {
    item.LangId = defaultLangId;
  }
  item.Name = ReadField(text, pos, lastOpen);
  item.Value = ReadField(text, pos, lastOpen);
  while (pos < text.size() && IsLineBlank(text[pos]))
    ++pos;
  list.Store(std::move(item));
  return pos;
}

void ReadDefinitions(std::string_view block, TMultiLangList& list) {
  std::size_t from = 0;
  while (from < block.size()) {
    std::size_t end = block.find(kLineEnd, from);
    if (end == std::string_view::npos)
      end = block.size();
    const std::string line = base::TrimRightEx(block.substr(from, end - from));
    from = end + kLineEnd.size();
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string::npos)
      continue;
    list.DefineLanguage(base::TrimRightEx(base::TrimLeftEx(line.substr(0, equals))),
                        base::TrimLeftEx(line.substr(equals + 1)));
  }
}

[[noreturn]] void RaiseOpenError(const std::string& fileName, int error) {
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

// The file's bytes; nullopt when there is no such file.
std::optional<std::string> ReadWholeFile(const std::string& fileName) {
  struct stat status {};
  if (::stat(fileName.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return std::nullopt;
    RaiseOpenError(fileName, errno);
  }
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    RaiseOpenError(fileName, errno);
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      RaiseOpenError(fileName, error);
    }
    if (got == 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

std::string ToSystemCodePage(std::string bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark))
    bytes.erase(0, kByteOrderMark.size());
  // Only valid UTF-8 is converted; characters the code page lacks become "?".
  if (!platform::Utf8ToUtf16(bytes))
    return bytes;
  return platform::FromUtf8(bytes, platform::Unmappable::Replace).value_or(std::move(bytes));
}

}  // namespace

std::string RemoveLangComments(std::string_view text) {
  std::string result = RemoveComments(text, "(*", "*)", false);
  result = RemoveComments(result, "{", "}", false);
  return RemoveComments(result, "//", kLineEnd, true);
}

void ReadLangText(std::string_view text, TMultiLangList& list, std::int32_t defaultLangId) {
  base::TStringList lines;
  lines.SetText(text);
  std::string body = RemoveLangComments(lines.Text());

  if (const std::size_t define = body.find(kDefine); define != std::string::npos) {
    const std::size_t emptyLine = body.find(kEmptyLine, define);
    // One line break stays, so the texts before and after the block are not joined.
    const std::size_t end = emptyLine == std::string::npos ? body.size() : emptyLine + 2;
    ReadDefinitions(std::string_view(body).substr(define, end - define), list);
    body.erase(define, end - define);
  }

  const std::string_view items = body;
  const std::size_t lastOpen = items.rfind('(');
  std::size_t pos = 0;
  while (pos < items.size()) {
    if (StartsItem(items, pos))
      pos = ReadItem(items, pos, lastOpen, list, defaultLangId);
    else
      ++pos;
  }
}

void LoadLangFile(const std::string& fileName, TMultiLangList& list, std::int32_t defaultLangId) {
  if (std::optional<std::string> bytes = ReadWholeFile(fileName))
    ReadLangText(ToSystemCodePage(std::move(*bytes)), list, defaultLangId);
}

}  // namespace ui
