// The stand-in for the Windows profile (INI) functions: a profile held as its lines,
// read and written with the Windows rules.
//
// - Section and key names compare case-insensitively (ASCII) after trimming.
// - Values are trimmed of spaces and tabs; one pair of matching surrounding quotes is
//   dropped on reading.
// - Every line the caller does not change (other keys, other sections, comments,
//   blank lines, line endings) is written back byte for byte, in order.
// - Reading a missing key gives the caller's default; the first of duplicate keys or
//   sections wins.
// - Saving writes a temporary file beside the target, syncs it and renames it over the
//   target, so a crash leaves the old or the new content. A missing file is created on
//   first save.
//
// Qt-free and independent of base/: failures are reported by return value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Who may read a profile file that a save creates. An existing file keeps its mode.
enum class ProfileAccess {
  Shared,     // 0666 less the umask, like any new file
  OwnerOnly,  // 0600: for files that hold secrets
};

// No settings file comes near this; a device named as one (/dev/zero) has no end.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{16} << 20;

class ProfileFile {
 public:
  ProfileFile() = default;

  // Parses any bytes; lines that are neither sections, entries nor comments are kept
  // as they stand and otherwise ignored.
  static ProfileFile FromText(std::string_view text);
  // The profile's text; FromText(t).ToText() == t for every t.
  std::string ToText() const;

  // Reads the file at path into out. A missing file gives an empty profile and no
  // error; any other failure (no permission, a directory, a file larger than
  // kMaxProfileBytes) is returned and leaves out empty.
  static std::error_code Load(const std::string& path, ProfileFile& out);
  // Replaces the file at path atomically with ToText(). A symbolic link is followed,
  // so the link stays and its target is replaced.
  std::error_code Save(const std::string& path, ProfileAccess access = ProfileAccess::Shared) const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Key names of the section in file order, as written; empty for a missing section.
  std::vector<std::string> Keys(std::string_view section) const;
  // Section names in file order, as written; a repeated name is listed once.
  std::vector<std::string> Sections() const;

  // Sets the value of the first matching key, or appends the key to the first matching
  // section, or appends the section. Returns invalid_argument and changes nothing when
  // a name or the value would not read back as given: a line break anywhere, "]" in a
  // section name, "=" in a key name, a key name that is empty or starts with "[" or
  // ";".
  std::error_code Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key; true when something was removed.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; true when something was
  // removed.
  bool EraseSection(std::string_view section);

 private:
  enum class LineKind { Other, Blank, Comment, Section, Entry };
  struct Line {
    std::string text;    // the line as read, without its line ending
    std::string ending;  // "\n", "\r\n", or "" for a last line without one
    LineKind kind = LineKind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // entry value, trimmed and unquoted
  };

  static Line ParseLine(std::string text, std::string ending);
  // Index of the first line of the section's body and one past its last line; the
  // first matching section wins. Lines before any section header form no section.
  bool FindSection(std::string_view section, std::size_t& begin, std::size_t& end) const;
  std::string_view NewLineEnding() const;

  std::string bom_;  // a UTF-8 byte order mark in front of the first line, kept
  std::vector<Line> lines_;
};

}  // namespace platform
