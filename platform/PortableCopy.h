// Whether a copy of the program keeps its files (settings, logs, phone book) beside its
// executable or in the user's XDG folders. One rule for every part that stores files, so
// that they never disagree about where a copy lives.
//
// An installed copy (cmake --install, or a package) sits in <prefix>/bin with
// <prefix>/share/applications/nimbrel.desktop beside it; it always uses the XDG folders,
// even when its folder is writable (root may write to /usr/bin, and must not leave its
// settings there). Any other copy, run from its build or unpacked folder, keeps its files
// beside itself when it may write there.
//
// The same rule places the read-only data shipped with the program (the language files):
// beside the executable in a build or unpacked folder, under <prefix>/share/nimbrel/ for
// an installed copy, where a package keeps data out of bin/.
#pragma once

#include <string>

namespace platform {

// The file `cmake --install` puts under the prefix of an installed copy, relative to it.
inline constexpr const char* kInstalledCopyMarker = "share/applications/nimbrel.desktop";

// The folder below the prefix of an installed copy that holds the data shipped with it.
inline constexpr const char* kInstalledDataFolder = "share/nimbrel";

// Whether the executable at `executable` (an absolute path) is an installed copy.
bool IsInstalledCopy(const std::string& executable);

// The folder the data shipped with the copy at `executable` lies in, without a trailing
// "/": <prefix>/share/nimbrel for an installed copy, the executable's own folder otherwise.
std::string ShippedDataFolder(const std::string& executable);

// Whether the copy at `executable` keeps its files beside itself.
bool KeepsFilesBesideItself(const std::string& executable);

// The same for the running executable.
bool KeepsFilesBesideItself();

}  // namespace platform
