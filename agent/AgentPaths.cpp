#include "agent/AgentPaths.h"

#include <unistd.h>

#include <cstdlib>

#include "base/AppPaths.h"

namespace agent {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the default
// under the home folder.
std::string XdgFolder(const char* variable, const char* homeRelative) {
  if (const char* value = std::getenv(variable); value && *value == '/')
    return value;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + homeRelative;
}

}  // namespace

bool IsPortableCopy() {
  const std::string dir = base::GetAppDir();
  return !dir.empty() && ::access(dir.c_str(), W_OK) == 0;
}

std::string SettingsFileName() {
  if (IsPortableCopy())
    return base::GetAppFileWithExt("ini");
  return XdgFolder("XDG_CONFIG_HOME", ".config") + "/nimbrel/" + base::GetAppName() + ".ini";
}

std::string LogDirectory() {
  if (IsPortableCopy())
    return base::GetAppDir();
  return XdgFolder("XDG_DATA_HOME", ".local/share") + "/nimbrel/";
}

}  // namespace agent
