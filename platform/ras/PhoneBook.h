// The phone book: an INI file in the format of the Windows RAS phone book, one section
// per entry, entries in file order. Each entry names its line driver with "Driver"; the
// other keys belong to that driver.
//
// The default phone book is "rasphone.pbk" beside the executable for a copy that keeps its
// files beside itself (an unpacked or build-tree copy in a folder it may write:
// platform/PortableCopy.h), else $XDG_CONFIG_HOME/nimbrel/rasphone.pbk. It is created on
// first use with one simulated entry, so that a new user can dial at once. A line that is
// none of blank, comment, section or key=value is reported once on standard error, with
// the file and line, and ignored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ras/Ras.h"

namespace platform::ras {

struct PhoneBookEntry {
  std::string name;
  // In file order; names compare ignoring ASCII letter case.
  std::vector<std::pair<std::string, std::string>> values;

  // The first value of key, or std::nullopt when the entry does not set it.
  std::optional<std::string> Find(const std::string& key) const;
  std::string Value(const std::string& key, const std::string& fallback = "") const;
};

struct PhoneBook {
  std::vector<PhoneBookEntry> entries;
  // Lines that are none of blank, comment, section or key=value of a section (a damaged
  // or mistyped file), and the first of them (1-based; 0 when there is none).
  std::size_t oddLines = 0;
  std::size_t firstOddLine = 0;

  const PhoneBookEntry* Find(const std::string& entryName) const;
};

// The largest phone book read, far beyond any real one (200,000 entries of a few keys
// take about 20 MB); a larger file is refused rather than held in memory.
constexpr std::size_t kMaxPhoneBookBytes = std::size_t{64} << 20;

// Reads the phone book at path, or the process's phone book when path is null or empty.
// The result is ERROR_SUCCESS or the error a RAS function reports for it; a file larger
// than kMaxPhoneBookBytes gives ERROR_CANNOT_LOAD_PHONEBOOK.
DWORD LoadPhoneBook(const char* path, PhoneBook& book);

// Where the process's phone book lives: the one set by SetPhoneBookPath, else the default.
std::string PhoneBookPath();
std::string DefaultPhoneBookPath();

// Points the process at another phone book (empty: back to the default). Unless told
// to create it as the default one is, a missing file is an error.
void SetPhoneBookPath(const std::string& path, bool createIfMissing = false);

// The contents a new default phone book starts with.
std::string InitialPhoneBookText();

// ASCII case-insensitive equality, the rule for entry and key names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace platform::ras
