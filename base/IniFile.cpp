/*
 * Reads and writes INI values by loading the profile file anew on every call, keeping nothing but
 * the file name and access mode between calls. Reads go through Load, which treats an unreadable
 * file as empty. Every write goes through Modify, which loads strictly, applies one change and
 * saves the whole file. Values written by other processes between calls are therefore always seen.
 */
#include "base/IniFile.h"

#include <optional>
#include <system_error>
#include <utility>

#include "base/Exceptions.h"
#include "base/Numbers.h"

namespace base {

TIniFile::TIniFile(std::string fileName, platform::ProfileAccess access)
    : fileName_(std::move(fileName)), access_(access) {}

platform::ProfileFile TIniFile::Load() const {
  platform::ProfileFile profile;
  platform::ProfileFile::Load(fileName_, profile);  // unreadable reads as empty
  return profile;
}

void TIniFile::RaiseWriteError(std::error_code why) const {
  throw EIniFileException("Unable to write to " + fileName_ + ": " + why.message());
}

template <typename Change>
void TIniFile::Modify(Change change) {
  platform::ProfileFile profile;
  // A file that exists but cannot be read must not be replaced by what little we know.
  if (const std::error_code unread = platform::ProfileFile::Load(fileName_, profile))
    RaiseWriteError(unread);
  std::optional<std::error_code> result = change(profile);
  // Nothing changed, so the file is not rewritten; deleting a missing key or section therefore
  // never touches the disk.
  if (!result)
    return;
  if (*result)
    RaiseWriteError(*result);
  if (const std::error_code unsaved = profile.Save(fileName_, access_))
    RaiseWriteError(unsaved);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  return Load().Value(section, ident).value_or(defaultValue);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                          int defaultValue) const {
  std::optional<std::string> text = Load().Value(section, ident);
  // An empty value counts as absent, so StrToIntEx's 0 for empty text never replaces the caller's
  // default.
  if (!text || text->empty())
    return defaultValue;
  try {
    return StrToIntEx(*text);
  } catch (const EConvertError&) {
    return defaultValue;
  }
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident,
                        bool defaultValue) const {
  // The default passes through as 1 or 0 so an absent or non-numeric value yields it; e.g. "yes"
  // with default true reads as 1, giving true.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  Modify([&](platform::ProfileFile& profile) -> std::optional<std::error_code> {
    // Set's error code, empty on success, tells Modify whether to save or to raise.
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
  // One load serves every key, so all lines come from a single reading of the file; a value that
  // cannot be found gives "key=".
  platform::ProfileFile profile = Load();
  std::vector<std::string> lines;
  for (const std::string& key : profile.Keys(section)) {
    lines.push_back(key + "=" + profile.Value(section, key).value_or(""));
  }
  return lines;
}

bool TIniFile::SectionExists(const std::string& section) const {
  // Built on Keys, so a section header with no keys under it reports false.
  return !Load().Keys(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return Load().Value(section, ident).has_value();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Modify([&](platform::ProfileFile& profile) -> std::optional<std::error_code> {
    // False from DeleteKey means nothing was removed, so nullopt skips the save; an empty code
    // asks Modify to save.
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
