// The folders the Windows design names (Windows and system folders, shell folders) with
// their Linux meaning, and the folder macros ("<DESKTOP>", "<PROGRAMDIR>", ...) that
// expand to them. docs/architecture.md lists the mapping.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace base {

// The operating system's own tree: "/usr/".
std::string GetWindowsDir();

// Where the system's libraries live: "/usr/lib/".
std::string GetSystemDir();

// The drive part of GetWindowsDir: "" on Linux, which has no drive letters, so that
// "<WINDISK>/x" is "/x".
std::string GetWindowsDisk();

// A setting of "Software\Microsoft\Windows\CurrentVersion" in HKEY_LOCAL_MACHINE of the
// registry stand-in; when it is not set there, the Linux default for "ProgramFilesDir"
// ("/opt") and "CommonFilesDir" ("/usr/share"), else "".
std::string ReadWindowsSetting(std::string_view name);

// A shell folder ("Desktop", "Personal", "AppData", ...; case does not matter): the value
// of that name under "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
// in HKEY_CURRENT_USER of the registry stand-in, else the XDG folder it maps to, else "".
std::string ReadShellFolder(std::string_view name);

// The application's own user name, for "<APPUSER>"; "" until the application sets it.
std::string AppUserName();
void SetAppUserName(std::string name);

// The macro names in index order: "PROGRAMDIR" (0) ... "PRINTHOOD" (27).
const std::array<std::string_view, 28>& FolderMacroNames();

// The value of macro `index` without a trailing "/"; "" for an index out of range.
std::string FolderMacroValue(int index);

// Replaces each "<NAME>" whose upper-cased name is a folder macro by its value; other
// texts in angle brackets stay as written. With `resolve`, the result is made an
// absolute path with "." and ".." and symbolic links resolved (a trailing "/" stays).
std::string ExpandFolderMacros(std::string_view text, bool resolve);

}  // namespace base
