#include "base/AppPaths.h"

#include "platform/Module.h"
#include "platform/SystemIdentity.h"

namespace base {

std::size_t LastCharPos(char ch, std::string_view text) {
  const std::size_t index = text.rfind(ch);
  return index == std::string_view::npos ? 0 : index + 1;
}

void ChangeExtension(std::string& path, std::string_view ext) {
  const std::size_t dot = LastCharPos('.', path);
  const std::size_t slash = LastCharPos('/', path);
  if (slash < dot) {
    path.resize(dot);  // keeps the dot
  } else {
    path += '.';
  }
  path += ext;
}

std::string PathDirectory(std::string_view path) {
  return std::string(path.substr(0, LastCharPos('/', path)));
}

std::string PathStem(std::string_view path) {
  std::string_view name = path.substr(LastCharPos('/', path));
  const std::size_t dot = LastCharPos('.', name);
  return std::string(dot == 0 ? name : name.substr(0, dot - 1));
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
