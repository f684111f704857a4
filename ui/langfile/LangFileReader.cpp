#include "ui/langfile/LangFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "base/StringList.h"
#include "base/TextUtils.h"
#include "base/Tokens.h"
#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/PosixFile.h"

namespace ui {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDefine = ".Define\r\n";
constexpr std::string_view kEmptyLine = "\r\n\r\n";

// Where the pieces of a text cut out of another came from: the reader removes comments
// and the definition block before it scans, and a damaged place it finds must still be
// named by the file's own line.
class PieceMap {
 public:
  // The text from `out` on continues the source's text from `in` on.
  void Keep(std::size_t out, std::size_t in) { pieces_.push_back({out, in}); }

  std::size_t Origin(std::size_t out) const {
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), out,
                                  [](std::size_t at, const Piece& p) { return at < p.out; });
    if (piece == pieces_.begin())
      return out;
    --piece;
    return piece->in + (out - piece->out);
  }

 private:
  struct Piece {
    std::size_t out;
    std::size_t in;
  };
  std::vector<Piece> pieces_;
};

// Line numbers by the breaks the string list splits at (CR LF, LF or CR alone), which are
// the lines the user's editor shows.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text) {
    starts_.push_back(0);
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
        ++at;
      if (text[at] == '\r' || text[at] == '\n')
        starts_.push_back(at + 1);
    }
  }

  // From 1; a line number beyond int's range is not worth telling apart.
  int LineOf(std::size_t at) const {
    const auto line = std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin();
    return static_cast<int>(std::min<std::ptrdiff_t>(line, std::numeric_limits<int>::max()));
  }

 private:
  std::vector<std::size_t> starts_;
};

// The damage of one text: every place counted, the first by line kept.
class DamageFound {
 public:
  void Add(int line, TLangDamageKind kind) {
    ++places_;
    if (!first_ || line < first_->Line)
      first_ = TLangFileDamage{{}, line, kind, 0};
  }

  std::optional<TLangFileDamage> Result() const {
    if (!first_)
      return std::nullopt;
    TLangFileDamage result = *first_;
    result.Places = places_;
    return result;
  }

 private:
  std::optional<TLangFileDamage> first_;
  std::size_t places_ = 0;
};

// One pass of comment removal for one kind of mark. `pieces` learns where the kept text
// came from; `unclosed` is the place of a comment never closed, which takes the rest.
std::string RemoveComments(std::string_view text, std::string_view open, std::string_view close,
                           bool keepClose, PieceMap* pieces = nullptr,
                           std::optional<std::size_t>* unclosed = nullptr) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  while (from < text.size()) {
    if (pieces != nullptr)
      pieces->Keep(kept.size(), from);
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
    if (end == std::string_view::npos) {
      // "//" at the very end loses no more than its own line's rest: no damage.
      if (unclosed != nullptr && !keepClose)
        *unclosed = start;
      break;
    }
    from = keepClose ? end : end + close.size();
  }
  return kept;
}

// Bytes no editor shows as text: control characters other than tab, line breaks and form
// feed, and, where text is UTF-8, bytes outside a valid UTF-8 sequence. The length of the
// run of such bytes at `at` (0 for text).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
      return 0;
  }
  return length;
}

void FindBytesThatAreNotText(std::string_view text, const LineIndex& lines, DamageFound& damage) {
  const std::string codePage = platform::UpperAscii(platform::SystemCodePage());
  const bool utf8 = codePage == "UTF-8" || codePage == "UTF8";
  bool inRun = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    bool isText = true;
    if (c < 0x80) {
      isText = c >= 0x20 ? c != 0x7F : c == '\t' || c == '\n' || c == '\r' || c == '\f';
    } else if (utf8) {
      length = Utf8SequenceLength(text, at);
      isText = length > 0;
      length = std::max<std::size_t>(length, 1);
    }
    if (!isText && !inRun)
      damage.Add(lines.LineOf(at), TLangDamageKind::NotText);
    inRun = !isText;
    at += length;
  }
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

bool IsFieldBlank(char c) {
  return IsLineBlank(c) || c == '\t';
}

// Whether a field's "(" is the next thing after blanks: else the item has lost its
// fields, and the reader takes the next "(" further on, another item's.
bool FieldFollows(std::string_view text, std::size_t at) {
  while (at < text.size() && IsFieldBlank(text[at]))
    ++at;
  return at < text.size() && text[at] == '(';
}

enum class FieldEnd { Closed, AtMark, AtEnd, Missing };

using DamageReport = std::function<void(std::size_t at, TLangDamageKind kind)>;

// The first field from `at` on: the text inside the next balanced pair of parentheses,
// quoted runs passed over whole. An item mark met inside ends the field early, and the
// field then loses its last character; so does the end of the text. `at` moves past
// what was read; without any "(" it stays and the field is empty. `lastOpen` is the
// text's last "(" (npos for none): past it, no search runs, so a file of item marks
// without fields is not searched to its end from every mark.
std::string ReadField(std::string_view text, std::size_t& at, std::size_t lastOpen, FieldEnd& how,
                      const DamageReport& report) {
  how = FieldEnd::Missing;
  if (lastOpen == std::string_view::npos || at > lastOpen)
    return {};
  const std::size_t open = text.find('(', at);
  const std::size_t start = open + 1;
  std::size_t pos = start;
  int depth = 1;
  how = FieldEnd::Closed;
  while (pos < text.size() && depth > 0) {
    const char c = text[pos];
    if (StartsItem(text, pos)) {
      how = FieldEnd::AtMark;  // the format's own rule, no damage
      break;
    }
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
  if (how == FieldEnd::Closed && depth > 0) {
    how = FieldEnd::AtEnd;
    report(open, TLangDamageKind::UnclosedField);
  }
  at = pos;
  return pos > start + 1 ? std::string(text.substr(start, pos - 1 - start)) : std::string();
}

// Reads the item whose mark is at `at`; returns where the scan goes on. `inField`: the
// mark ended the field before it, so its own text is what is left of that field and is
// no damage of its own; on return, whether the next mark does so.
std::size_t ReadItem(std::string_view text, std::size_t at, std::size_t lastOpen,
                     TMultiLangList& list, std::int32_t defaultLangId, bool& inField,
                     const DamageReport& report) {
  const bool checkFields = !inField;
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
    if (item.LangId == 0 && checkFields)
      report(at, TLangDamageKind::LangIdOutOfRange);
  } else {
    item.LangId = defaultLangId;
  }
  bool fieldsMissing = checkFields && !FieldFollows(text, pos);
  FieldEnd nameEnd = FieldEnd::Missing;
  FieldEnd valueEnd = FieldEnd::Missing;
  item.Name = ReadField(text, pos, lastOpen, nameEnd, report);
  if (!fieldsMissing && checkFields && nameEnd == FieldEnd::Closed)
    fieldsMissing = !FieldFollows(text, pos);
  item.Value = ReadField(text, pos, lastOpen, valueEnd, report);
  if (fieldsMissing)
    report(at, TLangDamageKind::MissingFields);
  inField = valueEnd == FieldEnd::AtMark;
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

// More than any language file holds (the shipped one has a few kilobytes): a file
// named as one that is larger, or a device that never ends (/dev/zero), must not take the
// program's memory.
constexpr std::size_t kMaxLangFileBytes = std::size_t{16} << 20;

// The file's bytes; nullopt when there is no such file.
std::optional<std::string> ReadWholeFile(const std::string& fileName) {
  struct stat status {};
  if (::stat(fileName.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return std::nullopt;
    RaiseOpenError(fileName, errno);
  }
  const platform::UniqueFd file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0)
    RaiseOpenError(fileName, errno);
  std::string bytes;
  if (const std::error_code error = platform::ReadUpTo(file.Get(), kMaxLangFileBytes, bytes))
    RaiseOpenError(fileName, error.value());
  if (bytes.size() > kMaxLangFileBytes)
    throw EFOpenError("Cannot open file \"" + fileName + "\". It is larger than " +
                      std::to_string(kMaxLangFileBytes >> 20) + " MiB, which no language file is.");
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

std::optional<TLangFileDamage> ReadLangText(std::string_view text, TMultiLangList& list,
                                            std::int32_t defaultLangId) {
  DamageFound damage;
  FindBytesThatAreNotText(text, LineIndex(text), damage);

  base::TStringList lines;
  lines.SetText(text);
  // The lines joined by CR LF: line n here is line n of the file.
  const std::string joined = lines.Text();
  const LineIndex joinedLines(joined);
  // Each stage's places lead back through the stages before it to the joined text.
  PieceMap pieces[4];
  const auto lineOf = [&](std::size_t at, int stages) {
    for (int stage = stages - 1; stage >= 0; --stage)
      at = pieces[stage].Origin(at);
    return joinedLines.LineOf(at);
  };
  std::string body = joined;
  const std::pair<std::string_view, std::string_view> passes[] = {
      {"(*", "*)"}, {"{", "}"}, {"//", kLineEnd}};
  for (int pass = 0; pass < 3; ++pass) {
    std::optional<std::size_t> unclosed;
    body = RemoveComments(body, passes[pass].first, passes[pass].second, pass == 2, &pieces[pass],
                          &unclosed);
    if (unclosed)
      damage.Add(lineOf(*unclosed, pass), TLangDamageKind::UnclosedComment);
  }

  if (const std::size_t define = body.find(kDefine); define != std::string::npos) {
    const std::size_t emptyLine = body.find(kEmptyLine, define);
    // One line break stays, so the texts before and after the block are not joined.
    const std::size_t end = emptyLine == std::string::npos ? body.size() : emptyLine + 2;
    ReadDefinitions(std::string_view(body).substr(define, end - define), list);
    body.erase(define, end - define);
    pieces[3].Keep(0, 0);
    pieces[3].Keep(define, end);
  }

  const DamageReport report = [&](std::size_t at, TLangDamageKind kind) {
    damage.Add(lineOf(at, 4), kind);
  };
  const std::string_view items = body;
  const std::size_t lastOpen = items.rfind('(');
  std::size_t pos = 0;
  bool inField = false;
  while (pos < items.size()) {
    if (StartsItem(items, pos)) {
      pos = ReadItem(items, pos, lastOpen, list, defaultLangId, inField, report);
    } else {
      ++pos;
      inField = false;
    }
  }
  return damage.Result();
}

void LoadLangFile(const std::string& fileName, TMultiLangList& list, std::int32_t defaultLangId) {
  std::optional<std::string> bytes = ReadWholeFile(fileName);
  if (!bytes)
    return;
  if (std::optional<TLangFileDamage> damage =
          ReadLangText(ToSystemCodePage(std::move(*bytes)), list, defaultLangId)) {
    damage->File = fileName;
    list.NoteDamage(std::move(*damage));
  }
}

}  // namespace ui
