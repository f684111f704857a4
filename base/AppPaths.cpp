/*
 * Derives the running program's folder, name and sibling file names from the executable's path by
 * scanning for the last "/" and ".". Passes the computer and user names through from the platform
 * layer.
 */
#include "base/AppPaths.h"

#include "platform/Module.h"
#include "platform/SystemIdentity.h"

namespace base {

int LastCharPos(char ch, std::string_view text) {
  const std::size_t index = text.rfind(ch);
  // The 1-based result doubles as the length of the prefix up to and including `ch`: "a/b" gives 2
  // for "/".
  return index == std::string_view::npos ? 0 : static_cast<int>(index) + 1;
}

void ChangeExtension(std::string& path, std::string_view ext) {
  const int dot = LastCharPos('.', path);
  const int slash = LastCharPos('/', path);
  // A dot belongs to the extension only when it lies after the last slash. For /dir.old/prog the
  // dot is at 5 and the slash at 9, so ".ini" is appended.
  if (slash < dot) {
    path.resize(static_cast<std::size_t>(dot));  // keeps the dot
  } else {
    path += '.';
  }
  path += ext;
}

std::string PathDirectory(std::string_view path) {
  return std::string(path.substr(0, static_cast<std::size_t>(LastCharPos('/', path))));
}

std::string PathStem(std::string_view path) {
  std::string_view name = path.substr(static_cast<std::size_t>(LastCharPos('/', path)));
  const int dot = LastCharPos('.', name);
  // dot - 1 leaves the dot out: "prog.exe" has its dot at 5, giving "prog".
  return std::string(dot == 0 ? name : name.substr(0, static_cast<std::size_t>(dot - 1)));
}

std::string GetAppDir() {
  return PathDirectory(platform::ExecutableFileName());
}

std::string GetAppName() {
  return PathStem(platform::ExecutableFileName());
}

std::string GetAppFileWithExt(std::string_view ext) {
  std::string path = platform::ExecutableFileName();
  ChangeExtension(path, ext);
  return path;
}

std::string GetLocalComputerName() {
  return platform::ComputerName();
}

std::string GetLocalUserName() {
  return platform::UserName();
}

}  // namespace base
