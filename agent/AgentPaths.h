// Where the agent keeps its settings file and its usage logs. A copy run from its build
// or unpacked folder, when it may write there, keeps both beside the executable; an
// installed copy keeps the settings under $XDG_CONFIG_HOME/nimbrel/ and the logs under
// $XDG_DATA_HOME/nimbrel/. The rule is the phone book's too (platform/PortableCopy.h).
#pragma once

#include <string>

namespace agent {

// True when the copy keeps its files beside its executable.
bool IsPortableCopy();

// The settings file: the program's file name with the extension "ini".
std::string SettingsFileName();

// The folder of the monthly logs, ending with "/".
std::string LogDirectory();

// The same for the copy whose executable is at `executable` (an absolute path).
std::string SettingsFileNameFor(const std::string& executable);
std::string LogDirectoryFor(const std::string& executable);

}  // namespace agent
