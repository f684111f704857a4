/*
 * Maps the folder names of the Windows design to Linux places and expands "<NAME>" folder macros
 * into them. FolderMacroValue turns a macro index into text: the first twelve macros come from the
 * program, the user, fixed Linux paths or a machine setting, and the rest are shell folders, which
 * look in the registry first and fall back to XDG folders. ExpandFolderMacros scans text for
 * bracketed names, replaces the known ones through FolderMacroValue and can then resolve the
 * result to an absolute path. The application user name is the only mutable shared state and sits
 * behind a mutex.
 */
#include "base/Folders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/Registry.h"
#include "platform/SystemIdentity.h"

namespace base {

namespace {

// Index order matters: FolderMacroValue switches on the position in this array, and entries from
// kFirstShellFolderMacro on are passed by name to ReadShellFolder, so their spelling is also the
// lookup name, as with "START MENU" and its space.
constexpr std::array<std::string_view, 28> kMacroNames = {
    "PROGRAMDIR", "PROGRAMNAME", "APPUSER",    "WINUSER",     "COMPUTERNAME",    "WINDIR",
    "WINSYSDIR",  "WINDISK",     "WINSYSDISK", "WINSYS16DIR", "PROGRAMFILESDIR", "COMMONFILESDIR",
    "DESKTOP",    "TEMPLATES",   "APPDATA",    "START MENU",  "PROGRAMS",        "STARTUP",
    "FONTS",      "SENDTO",      "RECENT",     "FAVORITES",   "NETHOOD",         "PERSONAL",
    "CACHE",      "COOKIES",     "HISTORY",    "PRINTHOOD"};

// Index of "DESKTOP"; every macro from here to the end of kMacroNames is a shell folder looked up
// by its own name.
constexpr int kFirstShellFolderMacro = 12;

// Gives "" both when the key cannot be opened and when the value is missing, so callers treat an
// empty value the same as an unset one and use their fallback.
std::string ReadRegistryText(platform::RegRoot root, std::string_view path, std::string_view name) {
  auto key = platform::RegistryKey::Open(root, path);
  if (!key)
    return {};
  return key->ReadString(name).value_or(std::string());
}

// An XDG base folder: the variable when it holds an absolute path, else the default
// below the home folder.
std::string XdgBase(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value && *value == '/')
    return value;
  return platform::HomeDirectory() + "/" + fallback_below_home;
}

// A folder of ~/.config/user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"). Missing
// entries fall back as xdg-user-dir does: the desktop to ~/Desktop, the others to ~.
std::string XdgUserDir(std::string_view key) {
  const std::string home = platform::HomeDirectory();
  // When the file is missing or unreadable, getline fails at once and the loop is skipped, leaving
  // the fallback at the end.
  std::ifstream in(XdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos ||
        std::string_view(line).substr(0, equals) != key)
      continue;
    std::string_view value = std::string_view(line).substr(equals + 1);
    // Only a value wrapped in double quotes counts; the quotes are stripped next.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
      continue;
    value = value.substr(1, value.size() - 2);
    std::string path;
    // Example: "$HOME/Music" becomes the home folder followed by "/Music"; the five bytes of
    // "$HOME" are dropped once the home folder is in front.
    if (value.starts_with("$HOME")) {
      path = home;
      value.remove_prefix(5);
    } else if (!value.starts_with("/")) {
      continue;  // the format allows only these two forms
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size())
        ++i;
      path += value[i];
    }
    // Trailing slashes go, but a bare "/" is kept, since the size check stops at one byte.
    while (path.size() > 1 && path.back() == '/')
      path.pop_back();
    return path;
  }
  return key == "XDG_DESKTOP_DIR" ? home + "/Desktop" : home;
}

// The Linux place of a Windows shell folder; "" for the ones Linux has no counterpart
// of (SendTo, Recent, Favorites, NetHood, Cookies, History, PrintHood).
std::string LinuxShellFolder(const std::string& upper_name) {
  if (upper_name == "DESKTOP")
    return XdgUserDir("XDG_DESKTOP_DIR");
  if (upper_name == "PERSONAL")
    return XdgUserDir("XDG_DOCUMENTS_DIR");
  if (upper_name == "TEMPLATES")
    return XdgUserDir("XDG_TEMPLATES_DIR");
  if (upper_name == "MY MUSIC")
    return XdgUserDir("XDG_MUSIC_DIR");
  if (upper_name == "MY PICTURES")
    return XdgUserDir("XDG_PICTURES_DIR");
  if (upper_name == "MY VIDEO")
    return XdgUserDir("XDG_VIDEOS_DIR");
  if (upper_name == "APPDATA")
    return XdgBase("XDG_CONFIG_HOME", ".config");
  if (upper_name == "LOCAL APPDATA")
    return XdgBase("XDG_DATA_HOME", ".local/share");
  if (upper_name == "CACHE")
    return XdgBase("XDG_CACHE_HOME", ".cache");
  if (upper_name == "START MENU" || upper_name == "PROGRAMS")
    return XdgBase("XDG_DATA_HOME", ".local/share") + "/applications";
  if (upper_name == "STARTUP")
    return XdgBase("XDG_CONFIG_HOME", ".config") + "/autostart";
  if (upper_name == "FONTS")
    return XdgBase("XDG_DATA_HOME", ".local/share") + "/fonts";
  return {};
}

// Removes at most one trailing slash: "/usr/" becomes "/usr".
std::string WithoutTrailingSlash(std::string path) {
  if (!path.empty() && path.back() == '/')
    path.pop_back();
  return path;
}

// Makes the path absolute and collapses ".", ".." and symbolic links; any filesystem error returns
// the input unchanged rather than a partial result.
std::string Resolved(const std::string& path) {
  if (path.empty())
    return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec)
    return path;
  const std::filesystem::path full = std::filesystem::weakly_canonical(absolute, ec);
  if (ec)
    return path;
  std::string result = full.string();
  // When the input ended in "/" and the canonical form does not, the slash is added back, so
  // "/tmp/" stays a folder prefix.
  if (path.back() == '/' && (result.empty() || result.back() != '/'))
    result += '/';
  return result;
}

// Function-local statics are built on first use, so the name and its mutex exist whatever order
// other static initialisers call in.
std::mutex& AppUserMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& AppUser() {
  static std::string name;
  return name;
}

}  // namespace

// Given with a trailing slash; FolderMacroValue strips it, so "<WINDIR>/bin" expands to
// "/usr/bin".
std::string GetWindowsDir() {
  return "/usr/";
}

std::string GetSystemDir() {
  return "/usr/lib/";
}

std::string GetWindowsDisk() {
  return "";
}

std::string ReadWindowsSetting(std::string_view name) {
  std::string value = ReadRegistryText(platform::RegRoot::LocalMachine,
                                       "Software\\Microsoft\\Windows\\CurrentVersion", name);
  if (!value.empty())
    return value;
  // Only the Linux defaults compare the upper-cased name, so "programfilesdir" also gets "/opt".
  const std::string upper = platform::UpperAscii(name);
  if (upper == "PROGRAMFILESDIR")
    return "/opt";
  if (upper == "COMMONFILESDIR")
    return "/usr/share";
  return {};
}

std::string ReadShellFolder(std::string_view name) {
  std::string value = ReadRegistryText(
      platform::RegRoot::CurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name);
  // An empty registry value falls through to the XDG mapping, which is matched on the upper-cased
  // name.
  return value.empty() ? LinuxShellFolder(platform::UpperAscii(name)) : value;
}

std::string AppUserName() {
  // Returns a copy made while the lock is held, so a concurrent SetAppUserName cannot change it
  // under the caller.
  std::lock_guard lock(AppUserMutex());
  return AppUser();
}

void SetAppUserName(std::string name) {
  std::lock_guard lock(AppUserMutex());
  AppUser() = std::move(name);
}

const std::array<std::string_view, 28>& FolderMacroNames() {
  return kMacroNames;
}

// Indexes follow kMacroNames: 5 (WINDIR) and 9 (WINSYS16DIR) share the Windows folder, 7 and 8
// share the empty disk, and 12 to 27 become shell folder lookups by name; any other index,
// negatives included, stays "".
std::string FolderMacroValue(int index) {
  std::string value;
  switch (index) {
    case 0:
      value = GetAppDir();
      break;
    case 1:
      value = GetAppName();
      break;
    case 2:
      value = AppUserName();
      break;
    case 3:
      value = GetLocalUserName();
      break;
    case 4:
      value = GetLocalComputerName();
      break;
    case 5:
    case 9:
      value = GetWindowsDir();
      break;
    case 6:
      value = GetSystemDir();
      break;
    case 7:
    case 8:
      value = GetWindowsDisk();
      break;
    case 10:
      value = ReadWindowsSetting("ProgramFilesDir");
      break;
    case 11:
      value = ReadWindowsSetting("CommonFilesDir");
      break;
    default:
      if (index >= kFirstShellFolderMacro && index < static_cast<int>(kMacroNames.size()))
        value = ReadShellFolder(kMacroNames[static_cast<std::size_t>(index)]);
  }
  // Stripping the slash lets text join a macro with an explicit "/" without doubling it.
  return WithoutTrailingSlash(std::move(value));
}

std::string ExpandFolderMacros(std::string_view text, bool resolve) {
  std::string result;
  std::size_t pos = 0;
  // Each round copies the text before the next "<", then either replaces a known macro and jumps
  // past its ">" or keeps the "<" and retries one byte later.
  while (pos < text.size()) {
    const std::size_t open = text.find('<', pos);
    // close stays npos when there is no "<" or no later ">"; either way the loop stops and the
    // rest is copied unchanged below.
    const std::size_t close = open == std::string_view::npos ? open : text.find('>', open + 1);
    if (close == std::string_view::npos)
      break;
    result.append(text.substr(pos, open - pos));
    // Example: "<Desktop>/notes" gives "DESKTOP", index 12, so the desktop folder replaces it and
    // "/notes" follows.
    const std::string name = platform::UpperAscii(text.substr(open + 1, close - open - 1));
    auto known = std::find(kMacroNames.begin(), kMacroNames.end(), name);
    if (known == kMacroNames.end()) {
      // Not a macro: keep the "<" and look again from the next character, so that in
      // "<<DESKTOP>" the second "<" still opens a macro.
      result += '<';
      pos = open + 1;
      continue;
    }
    result += FolderMacroValue(static_cast<int>(known - kMacroNames.begin()));
    pos = close + 1;
  }
  if (pos < text.size())
    result.append(text.substr(pos));
  // Resolving runs once on the whole result, after every macro is in place.
  return resolve ? Resolved(result) : result;
}

}  // namespace base
