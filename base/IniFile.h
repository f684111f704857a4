// The class library's INI file over the profile stand-in. Like the Windows profile
// functions it works on the file itself: every read sees the file as it is now, every
// write is on disk (atomically) before the call returns.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "platform/ProfileFile.h"

namespace base {

class TIniFile {
 public:
  // access decides the permissions of a file that the first write creates.
  explicit TIniFile(std::string fileName,
                    platform::ProfileAccess access = platform::ProfileAccess::Shared);

  const std::string& FileName() const { return fileName_; }

  // Read failures (a missing or unreadable file) give the default, as the profile
  // functions do.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;
  // Decimal text, optionally signed; "0x" or "$" introduces hexadecimal. Text that is
  // not a 32-bit integer gives the default.
  int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
  // True for any integer other than 0.
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

  // Writes raise EIniFileException "Unable to write to <file name>" when the file cannot
  // be read or replaced, or when the names or value contain a line break (which would
  // corrupt the file).
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  // Written as "1" or "0".
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  // Key names of the section, in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  std::vector<std::string> ReadSections() const;
  // "key=value" for every key of the section, values as ReadString gives them.
  std::vector<std::string> ReadSectionValues(const std::string& section) const;
  // A section exists when it holds at least one key, as in the class library.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;

  // Removing what is not there writes nothing and is no error.
  void DeleteKey(const std::string& section, const std::string& ident);
  void EraseSection(const std::string& section);
  // Writes are never held back, so there is nothing to flush.
  void UpdateFile() {}

 private:
  platform::ProfileFile Load() const;
  // Loads, applies change (which returns an error, or none to save, or reports that
  // nothing changed) and saves; raises on any failure.
  template <typename Change>
  void Modify(Change change);
  // "Unable to write to <file>: <the system's reason>".
  [[noreturn]] void RaiseWriteError(std::error_code why) const;

  std::string fileName_;
  platform::ProfileAccess access_;
};

}  // namespace base
