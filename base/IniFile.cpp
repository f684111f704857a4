#include "base/IniFile.h"

#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

#include "base/Exceptions.h"

namespace base {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The class library's integer text: an optional sign, then decimal digits or, after
// "$" or "0x", hexadecimal digits that may fill all 32 bits.
std::optional<int> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty())
    return std::nullopt;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || digit >= base)
      return std::nullopt;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    if (magnitude > 0xFFFFFFFFu)
      return std::nullopt;
  }
  std::int64_t value;
  if (base == 16) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    value = static_cast<std::int64_t>(magnitude);
    if (value > (negative ? 2147483648LL : 2147483647LL))
      return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

TIniFile::TIniFile(std::string fileName, platform::ProfileAccess access)
    : fileName_(std::move(fileName)), access_(access) {}

platform::ProfileFile TIniFile::Load() const {
  platform::ProfileFile profile;
  platform::ProfileFile::Load(fileName_, profile);  // unreadable reads as empty
  return profile;
}

void TIniFile::RaiseWriteError() const {
  throw EIniFileException("Unable to write to " + fileName_);
}

template <typename Change>
void TIniFile::Modify(Change change) {
  platform::ProfileFile profile;
  // A file that exists but cannot be read must not be replaced by what little we know.
  if (platform::ProfileFile::Load(fileName_, profile))
    RaiseWriteError();
  std::optional<std::error_code> result = change(profile);
  if (!result)
    return;
  if (*result || profile.Save(fileName_, access_))
    RaiseWriteError();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  return Load().Value(section, ident).value_or(defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                          int defaultValue) const {
  std::optional<std::string> text = Load().Value(section, ident);
  if (!text)
    return defaultValue;
  return ParseInteger(*text).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident,
                        bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  Modify([&](platform::ProfileFile& profile) -> std::optional<std::error_code> {
    return profile.Set(section, ident, value);
  });
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  return Load().Keys(section);
}

std::vector<std::string> TIniFile::ReadSections() const {
  return Load().Sections();
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  platform::ProfileFile profile = Load();
  std::vector<std::string> lines;
  for (const std::string& key : profile.Keys(section)) {
    lines.push_back(key + "=" + profile.Value(section, key).value_or(""));
  }
  return lines;
}

bool TIniFile::SectionExists(const std::string& section) const {
  return !Load().Keys(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return Load().Value(section, ident).has_value();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Modify([&](platform::ProfileFile& profile) -> std::optional<std::error_code> {
    if (!profile.DeleteKey(section, ident))
      return std::nullopt;
    return std::error_code{};
  });
}

void TIniFile::EraseSection(const std::string& section) {
  Modify([&](platform::ProfileFile& profile) -> std::optional<std::error_code> {
    if (!profile.EraseSection(section))
      return std::nullopt;
    return std::error_code{};
  });
}

}  // namespace base
