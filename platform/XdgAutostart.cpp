/*
 * Writes, recognises and removes a per-user XDG autostart desktop entry. FormatAutostartEntry
 * builds the text: it quotes each Exec word with QuoteExecArgument, then applies the value escapes
 * to the whole line. WriteAutostartEntry and RemoveAutostartEntry both begin with
 * InspectAutostartFile. It sorts what lies at the path into missing, ours (the marker key set to
 * true inside [Desktop Entry]) or foreign. Only an entry found to be ours is replaced or deleted,
 * and one that already holds the same text is not rewritten.
 */
#include "platform/XdgAutostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/PosixFile.h"
#include "platform/SystemIdentity.h"

namespace platform {

namespace {

bool IsReservedInExec(char c) {
  // Any of these characters in an argument makes QuoteExecArgument wrap it in double quotes; for
  // example, "my app" gains quotes, but "app" does not.
  return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

// The escapes of a string value: applied after the Exec quoting, so a backslash the
// quoting put in is doubled again, as a reader removes them in the opposite order.
std::string EscapeValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Tab, line feed and return have escapes in a value; no other control character does.
bool FitsAValue(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // DEL and every byte below 0x20 except tab, line feed and return are refused; for example, an
    // ESC (0x1B) makes the whole entry invalid.
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
      return false;
  }
  // A desktop entry's values are UTF-8; the conversion refuses what is not, overlong
  // forms and surrogates included.
  return Utf8ToUtf16(text).has_value();
}

std::string_view Trim(std::string_view text) {
  // Carriage returns are trimmed too, so a file with CRLF line ends still matches; a line of only
  // blanks becomes empty.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool CarriesMarker(std::string_view text) {
  // Each group header resets this flag, so the marker counts only under [Desktop Entry]. The same
  // key before any header or in another group is ignored. The value must be exactly "true" once
  // trimmed.
  bool inGroup = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos)
      continue;
    if (Trim(line.substr(0, equals)) == kAutostartMarkerKey &&
        Trim(line.substr(equals + 1)) == "true")
      return true;
  }
  return false;
}

}  // namespace

std::filesystem::path AutostartFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return std::filesystem::path(config) / "autostart";
  return std::filesystem::path(HomeDirectory()) / ".config" / "autostart";
}

std::filesystem::path AutostartEntryPath() {
  return AutostartFolder() / kDesktopEntryFileName;
}

std::string QuoteExecArgument(std::string_view argument) {
  // An empty argument is quoted so that it stays a word: it becomes two double quotes.
  bool quote = argument.empty();
  for (const char c : argument)
    quote = quote || IsReservedInExec(c);
  std::string result;
  if (quote)
    result += '"';
  for (const char c : argument) {
    if (c == '%') {
      // Percent is doubled whether quoted or not: 50% becomes 50%%, while a$b c becomes "a\$b c"
      // with quotes.
      result += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
      result += '\\';
    result += c;
  }
  if (quote)
    result += '"';
  return result;
}

std::error_code FormatAutostartEntry(const TAutostartEntry& entry, std::string& text) {
  // A relative executable is refused before any value is checked.
  if (!entry.Executable.starts_with('/'))
    return std::make_error_code(std::errc::invalid_argument);
  for (const std::string* value : {&entry.Executable, &entry.Name, &entry.Comment, &entry.Icon}) {
    if (!FitsAValue(*value))
      return std::make_error_code(std::errc::invalid_argument);
  }
  std::string exec = QuoteExecArgument(entry.Executable);
  for (const std::string& argument : entry.Arguments) {
    if (!FitsAValue(argument))
      return std::make_error_code(std::errc::invalid_argument);
    exec += ' ';
    exec += QuoteExecArgument(argument);
  }
  text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeValue(entry.Name) + "\n";
  if (!entry.Comment.empty())
    text += "Comment=" + EscapeValue(entry.Comment) + "\n";
  // Escaping follows quoting: the argument a\b c is quoted to "a\\b c", then escaped to "a\\\\b
  // c". A reader undoes the value escape first and the quoting second.
  text += "Exec=" + EscapeValue(exec) + "\n";
  if (!entry.Icon.empty())
    text += "Icon=" + EscapeValue(entry.Icon) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  text += std::string(kAutostartMarkerKey) + "=true\n";
  return {};
}

std::error_code InspectAutostartFile(const std::filesystem::path& path, TAutostartFile& file) {
  file = {};
  struct stat linkInfo {};
  // lstat is taken before open because a dangling symlink makes open fail with ENOENT. lstat still
  // sees the link, so it is reported as foreign rather than missing.
  const bool somethingThere = ::lstat(path.c_str(), &linkInfo) == 0;
  // Non-blocking, so that a pipe in the entry's place cannot hold the window up.
  const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  const int error = opened < 0 ? errno : 0;
  UniqueFd fd(opened);
  if (!fd) {
    if (error == ENOENT || error == ENOTDIR) {
      // A link that leads nowhere is still something the user put there.
      if (somethingThere)
        file.Kind = AutostartFileKind::Foreign;
      return {};
    }
    // A symlink loop cannot be read, but something is there, so it counts as foreign.
    if (error == ELOOP) {
      file.Kind = AutostartFileKind::Foreign;
      return {};
    }
    // Any other failure is returned with Kind still Missing, which was set by the reset above.
    return std::error_code(error, std::system_category());
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    return LastSystemError();
  // Kind becomes Foreign before the checks, so a directory, pipe, device or file over the limit
  // returns as foreign.
  file.Kind = AutostartFileKind::Foreign;
  if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > kAutostartEntryReadLimit)
    return {};
  std::string text;
  if (std::error_code error = ReadUpTo(fd.Get(), kAutostartEntryReadLimit, text))
    return error;
  // Grown since it was measured: still too large to be ours.
  if (text.size() > kAutostartEntryReadLimit)
    return {};
  if (CarriesMarker(text)) {
    file.Kind = AutostartFileKind::Ours;
    file.Text = std::move(text);
  }
  return {};
}

std::error_code WriteAutostartEntry(const std::filesystem::path& path, std::string_view text) {
  TAutostartFile existing;
  if (const std::error_code error = InspectAutostartFile(path, existing))
    return error;
  // A foreign file blocks the write, so the user's own entry is never overwritten.
  if (existing.Kind == AutostartFileKind::Foreign)
    return std::make_error_code(std::errc::file_exists);
  if (existing.Kind == AutostartFileKind::Ours && existing.Text == text)
    return {};
  std::error_code error;
  // The folder is created only after inspection, so a failed or refused write leaves no new folder
  // behind.
  std::filesystem::create_directories(path.parent_path(), error);
  if (error)
    return error;
  ReplaceOptions options;
  options.mode = 0644;
  return ReplaceFile(path, text, options);
}

std::error_code RemoveAutostartEntry(const std::filesystem::path& path) {
  TAutostartFile existing;
  if (const std::error_code error = InspectAutostartFile(path, existing))
    return error;
  // A missing or foreign entry returns success untouched.
  if (existing.Kind != AutostartFileKind::Ours)
    return {};
  // ENOENT is accepted because the file may vanish between inspection and unlink.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return LastSystemError();
  return {};
}

}  // namespace platform
