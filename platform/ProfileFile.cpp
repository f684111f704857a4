/*
 * Keeps a profile as a list of parsed lines, each holding its original text and ending beside the
 * section name, key and value read from it. Lookups use the parsed fields, while ToText writes
 * back only the stored text. FromText splits bytes into lines and ParseLine classifies each one.
 * Set, DeleteKey and EraseSection edit the list, and any line they build goes through ParseLine so
 * its fields match its text. Value, Keys and Set use only the first section of a name, while
 * DeleteKey and EraseSection walk every section of that name.
 */
#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/AsciiCase.h"
#include "platform/PosixFile.h"

namespace platform {

namespace {

// A stray CR, as at the end of a file, trims like a blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Both sides are trimmed and ASCII letter case is ignored, so a name read as " Main " matches
// "main".
bool SameName(std::string_view a, std::string_view b) {
  return SameTextAscii(Trim(a), Trim(b));
}

// Drops one pair of quotes only when the text is at least two long and both ends hold the same
// quote mark; a single quote mark or a mismatched pair stays as written.
std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// The first non-blank character decides the kind. Empty gives Blank and ';' gives Comment. '['
// gives Section only when a ']' follows. A line with '=' and a non-empty key is an Entry, and
// anything else stays Other. Text and ending are stored unchanged whatever the kind.
ProfileFile::Line ProfileFile::ParseLine(std::string text, std::string ending) {
  Line line;
  std::string_view t = Trim(text);
  if (t.empty()) {
    line.kind = LineKind::Blank;
  } else if (t.front() == ';') {
    line.kind = LineKind::Comment;
  } else if (t.front() == '[') {
    // The name ends at the first ']', so "[a]b]" is section a and everything after the bracket is
    // ignored.
    std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::Section;
      line.name = std::string(Trim(t.substr(1, close - 1)));
    }
  } else if (std::size_t eq = t.find('='); eq != std::string_view::npos) {
    std::string_view key = Trim(t.substr(0, eq));
    if (!key.empty()) {
      line.kind = LineKind::Entry;
      line.name = std::string(key);
      line.value = Unquote(Trim(t.substr(eq + 1)));
    }
  }
  line.text = std::move(text);
  line.ending = std::move(ending);
  return line;
}

ProfileFile ProfileFile::FromText(std::string_view text) {
  ProfileFile profile;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // The mark is kept apart so the first line parses as its own text and ToText can put the mark
  // back in front.
  if (text.substr(0, kBom.size()) == kBom) {
    profile.bom_ = kBom;
    text.remove_prefix(kBom.size());
  }
  // Each pass consumes one line and its LF. A final line without LF gets an empty ending, and text
  // ending in LF yields no extra empty line: "a\r\nb" gives "a" with CRLF and "b" with no ending.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view body = nl == std::string_view::npos ? text : text.substr(0, nl);
    std::string ending = nl == std::string_view::npos ? "" : "\n";
    // Only CR LF ends a line with its CR; a stray CR is part of the text.
    if (!ending.empty() && !body.empty() && body.back() == '\r') {
      body.remove_suffix(1);
      ending = "\r\n";
    }
    profile.lines_.push_back(ParseLine(std::string(body), std::move(ending)));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return profile;
}

std::string ProfileFile::ToText() const {
  std::string text = bom_;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.ending;
  }
  return text;
}

std::error_code ProfileFile::Load(const std::string& path, ProfileFile& out) {
  // Cleared first so that every error return below leaves out empty.
  out = ProfileFile();
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    if (errno == ENOENT)
      return {};
    return LastSystemError();
  }
  std::string text;
  // ReadUpTo stops after kMaxProfileBytes + 1 bytes, so a size above the limit shows the file is
  // too large without reading all of it.
  if (std::error_code error = ReadUpTo(fd.Get(), kMaxProfileBytes, text))
    return error;
  if (text.size() > kMaxProfileBytes)
    return std::make_error_code(std::errc::file_too_large);
  out = FromText(text);
  return {};
}

std::error_code ProfileFile::Save(const std::string& path, ProfileAccess access) const {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target = path;
  // A symbolic link is resolved to its target, since ReplaceFile would otherwise put a regular
  // file in place of the link itself.
  if (fs::is_symlink(target, error)) {
    target = fs::weakly_canonical(target, error);
    if (error)
      return error;
  }
  ReplaceOptions options;
  // The access choice only reaches a file the save creates; keepMode makes an existing file's
  // permissions carry over.
  options.mode = access == ProfileAccess::OwnerOnly ? 0600 : 0666;
  // The new file replaces the old one, so it takes over the old one's permissions.
  options.keepMode = true;
  return ReplaceFile(target, ToText(), options);
}

// begin is the line after the first matching header. end is the next header of any name, or the
// end of the list, so an empty body has begin == end.
bool ProfileFile::FindSection(std::string_view section, std::size_t& begin,
                              std::size_t& end) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Section && SameName(lines_[i].name, section)) {
      begin = i + 1;
      end = begin;
      while (end < lines_.size() && lines_[end].kind != LineKind::Section)
        ++end;
      return true;
    }
  }
  return false;
}

std::optional<std::string> ProfileFile::Value(std::string_view section,
                                              std::string_view key) const {
  std::size_t begin, end;
  if (!FindSection(section, begin, end))
    return std::nullopt;
  for (std::size_t i = begin; i < end; ++i) {
    if (lines_[i].kind == LineKind::Entry && SameName(lines_[i].name, key))
      return lines_[i].value;
  }
  return std::nullopt;
}

std::vector<std::string> ProfileFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  std::size_t begin, end;
  if (!FindSection(section, begin, end))
    return keys;
  for (std::size_t i = begin; i < end; ++i) {
    if (lines_[i].kind != LineKind::Entry)
      continue;
    bool seen = false;
    for (const std::string& k : keys)
      seen = seen || SameName(k, lines_[i].name);
    if (!seen)
      keys.push_back(lines_[i].name);
  }
  return keys;
}

std::vector<std::string> ProfileFile::Sections() const {
  std::vector<std::string> sections;
  for (const Line& line : lines_) {
    if (line.kind != LineKind::Section)
      continue;
    bool seen = false;
    for (const std::string& s : sections)
      seen = seen || SameName(s, line.name);
    if (!seen)
      sections.push_back(line.name);
  }
  return sections;
}

// Added lines copy the file's first line ending, so a CRLF file stays CRLF; a file with no ending
// at all, including an empty one, gets LF.
std::string_view ProfileFile::NewLineEnding() const {
  for (const Line& line : lines_) {
    if (!line.ending.empty())
      return line.ending;
  }
  return "\n";
}

std::error_code ProfileFile::Set(std::string_view section, std::string_view key,
                                 std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // Each test rejects what ParseLine would read back differently: ']' would cut the section name,
  // '=' would split the key, and a key starting with '[' or ';' would parse as a header or
  // comment.
  bool storable = !HasLineBreak(section) && section.find(']') == std::string_view::npos &&
                  !HasLineBreak(key) && !key.empty() && key.find('=') == std::string_view::npos &&
                  key.front() != '[' && key.front() != ';' && !HasLineBreak(value);
  if (!storable)
    return std::make_error_code(std::errc::invalid_argument);

  std::string ending(NewLineEnding());
  std::string entryText = std::string(key) + "=" + std::string(value);
  std::size_t begin, end;
  if (FindSection(section, begin, end)) {
    for (std::size_t i = begin; i < end; ++i) {
      // The matching line is rebuilt from its trimmed name, so its indentation and the spacing
      // around '=' are not kept.
      if (lines_[i].kind == LineKind::Entry && SameName(lines_[i].name, key)) {
        // Keep the key as the file spells it; only the value changes.
        lines_[i] = ParseLine(lines_[i].name + "=" + std::string(value), lines_[i].ending);
        return {};
      }
    }
    // After the section's last non-blank line, so blank lines between sections stay
    // between them.
    std::size_t at = end;
    // Example: for a body of x=1, blank, blank, at stops at the first blank and the entry lands
    // right after x=1. An empty or all-blank body stops at begin, so the entry follows the header
    // and at - 1 is always valid.
    while (at > begin && lines_[at - 1].kind == LineKind::Blank)
      --at;
    // The line before the insertion may be the file's last line with no ending; giving it one
    // keeps the new entry off that line.
    if (lines_[at - 1].ending.empty())
      lines_[at - 1].ending = ending;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  ParseLine(std::move(entryText), ending));
    return {};
  }
  // A missing section goes at the end, header then entry, after a last line without an ending is
  // closed off.
  if (!lines_.empty() && lines_.back().ending.empty())
    lines_.back().ending = ending;
  lines_.push_back(ParseLine("[" + std::string(section) + "]", ending));
  lines_.push_back(ParseLine(std::move(entryText), ending));
  return {};
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
  bool removed = false;
  bool inSection = false;
  // i advances only when nothing is erased, because erasing shifts the next line into position i.
  // inSection is recomputed at every header, so every section of that name is cleaned.
  for (std::size_t i = 0; i < lines_.size();) {
    if (lines_[i].kind == LineKind::Section) {
      inSection = SameName(lines_[i].name, section);
    } else if (inSection && lines_[i].kind == LineKind::Entry && SameName(lines_[i].name, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      continue;
    }
    ++i;
  }
  return removed;
}

bool ProfileFile::EraseSection(std::string_view section) {
  bool removed = false;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size();) {
    // The header is tested before the erase check, so a matching header goes with its body and a
    // header of another name stops the removal.
    if (lines_[i].kind == LineKind::Section)
      inSection = SameName(lines_[i].name, section);
    if (inSection) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      continue;
    }
    ++i;
  }
  return removed;
}

}  // namespace platform
