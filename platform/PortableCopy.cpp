/*
 * Tells an installed copy from a portable one by a regular marker file one level above the
 * executable's folder, and from that chooses where shipped data lies and whether the copy keeps
 * its files beside itself.
 */
#include "platform/PortableCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Module.h"

namespace platform {

bool IsInstalledCopy(const std::string& executable) {
  const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
  if (folder.empty())
    return false;
  // For /usr/bin/nimbrel the folder is /usr/bin and the marker
  // /usr/share/applications/nimbrel.desktop.
  const std::filesystem::path marker = folder.parent_path() / kInstalledCopyMarker;
  struct stat info {};
  // stat follows symlinks, so a link to a regular file counts; a directory of that name does not.
  return ::stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ShippedDataFolder(const std::string& executable) {
  const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
  if (IsInstalledCopy(executable))
    return (folder.parent_path() / kInstalledDataFolder).string();
  return folder.string();
}

bool KeepsFilesBesideItself(const std::string& executable) {
  const std::string folder = std::filesystem::path(executable).parent_path().string();
  // A bare file name has no folder and gives false, as does "" from ExecutableFileName when /proc
  // is unavailable.
  return !folder.empty() && !IsInstalledCopy(executable) && ::access(folder.c_str(), W_OK) == 0;
}

bool KeepsFilesBesideItself() {
  return KeepsFilesBesideItself(ExecutableFileName());
}

}  // namespace platform
