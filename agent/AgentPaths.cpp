/*
 * Picks the settings file and log folder for an executable path: a copy that keeps files beside
 * itself uses its own folder and name, any other uses the XDG folders under nimbrel/. The
 * argumentless forms apply this to the running executable.
 */
#include "agent/AgentPaths.h"

#include <cstdlib>

#include "base/AppPaths.h"
#include "platform/Module.h"
#include "platform/PortableCopy.h"

namespace agent {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the default
// under the home folder.
std::string XdgFolder(const char* variable, const char* homeRelative) {
  // Only an absolute value counts; a relative or empty one falls back to the default.
  if (const char* value = std::getenv(variable); value && *value == '/')
    return value;
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the default lands under /tmp.
  return std::string(home && *home ? home : "/tmp") + "/" + homeRelative;
}

}  // namespace

bool IsPortableCopy() {
  return platform::KeepsFilesBesideItself();
}

std::string SettingsFileNameFor(const std::string& executable) {
  if (platform::KeepsFilesBesideItself(executable)) {
    std::string path = executable;
    base::ChangeExtension(path, "ini");
    return path;
  }
  return XdgFolder("XDG_CONFIG_HOME", ".config") + "/nimbrel/" + base::PathStem(executable) +
         ".ini";
}

std::string LogDirectoryFor(const std::string& executable) {
  if (platform::KeepsFilesBesideItself(executable))
    return base::PathDirectory(executable);
  return XdgFolder("XDG_DATA_HOME", ".local/share") + "/nimbrel/";
}

std::string SettingsFileName() {
  return SettingsFileNameFor(platform::ExecutableFileName());
}

std::string LogDirectory() {
  return LogDirectoryFor(platform::ExecutableFileName());
}

}  // namespace agent
