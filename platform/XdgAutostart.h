// Starting the program with the desktop session, the freedesktop way: a desktop entry in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart, ~/.config/autostart), which
// every XDG-compliant session starts at login. The entry carries the id of the packaged
// desktop entry, so a desktop that lists both knows them as one program, and a key of
// our own, so that only a file this program wrote is ever replaced or removed: a file of
// the same name that the user made is theirs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The packaged desktop entry's file name, which is also its desktop id; the autostart
// entry takes the same name. A package that renames the entry (a reverse-DNS id)
// changes it here.
inline constexpr const char* kDesktopEntryFileName = "nimbrel.desktop";
// The key that marks an autostart entry as this program's own.
inline constexpr const char* kAutostartMarkerKey = "X-Nimbrel-Autostart";
// The largest file read to decide whose entry it is; ours is far smaller, so a larger
// one is the user's.
inline constexpr std::size_t kAutostartEntryReadLimit = 64 * 1024;

// $XDG_CONFIG_HOME/autostart when the variable holds an absolute path (the base
// directory rules ignore a relative one), else ~/.config/autostart.
std::filesystem::path AutostartFolder();
// AutostartFolder() / kDesktopEntryFileName.
std::filesystem::path AutostartEntryPath();

// One argument of an Exec line, quoted when it holds a character the Desktop Entry rules
// reserve, with '"', '`', '$' and '\' escaped inside the quotes and '%' doubled (field
// codes). The result still goes through the string escapes of a key's value.
std::string QuoteExecArgument(std::string_view argument);

struct TAutostartEntry {
  std::string Executable;  // absolute path
  std::vector<std::string> Arguments;
  std::string Name;
  std::string Comment;
  std::string Icon;
};

// The file's text: a [Desktop Entry] of type Application with the quoted Exec line, the
// GNOME autostart switch and the marker. Fails with std::errc::invalid_argument when the
// executable is not absolute, or a text is not UTF-8 or holds a control character that a
// desktop entry cannot carry (anything below 0x20 but tab, line feed and return).
std::error_code FormatAutostartEntry(const TAutostartEntry& entry, std::string& text);

enum class AutostartFileKind {
  Missing,  // no file there
  Ours,     // carries the marker
  Foreign,  // anything else: the user's own entry, a folder, a file too large to be ours
};

struct TAutostartFile {
  AutostartFileKind Kind = AutostartFileKind::Missing;
  std::string Text;  // the file's contents when it is ours
};

// What lies at path. Reads at most kAutostartEntryReadLimit bytes and never blocks: a
// pipe or device in the entry's place is foreign. An error other than a missing file
// (a folder that may not be read) is returned, with Kind left Missing.
std::error_code InspectAutostartFile(const std::filesystem::path& path, TAutostartFile& file);

// Makes path hold text: writes it (atomically, 0644 so the session can read it) when
// nothing is there or our own entry differs; leaves our entry that already says it.
// Fails with std::errc::file_exists when a foreign file is in the way, which stays as it
// is. The folder is created when missing.
std::error_code WriteAutostartEntry(const std::filesystem::path& path, std::string_view text);

// Removes path when it is our own entry; a missing file is no error, a foreign one is
// left alone (no error either: it is not ours to judge).
std::error_code RemoveAutostartEntry(const std::filesystem::path& path);

}  // namespace platform
