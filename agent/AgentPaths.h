// Where the agent keeps its settings file and its usage logs. A copy run from a folder
// it may write to (its build or unpacked folder) keeps both beside the executable; an
// installed copy keeps the settings under $XDG_CONFIG_HOME/nimbrel/ and the logs under
// $XDG_DATA_HOME/nimbrel/.
#pragma once

#include <string>

namespace agent {

// True when the executable's folder is writable, so the copy keeps its files there.
bool IsPortableCopy();

// The settings file: the program's file name with the extension "ini".
std::string SettingsFileName();

// The folder of the monthly logs, ending with "/".
std::string LogDirectory();

}  // namespace agent
