// Small routines over the registry stand-in. A path may begin with a root name
// ("HKEY_LOCAL_MACHINE\Software\..."); otherwise it is below HKEY_CURRENT_USER. Failures
// show only in the results.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace base {

// The key of the path, created when mayCreate is set; nothing when it cannot be opened.
// A first part that starts with "HKEY_" but is no root name leaves the default root.
std::optional<platform::RegistryKey> OpenRegistryPath(std::string_view path, bool mayCreate);
// The value's data whatever its type, cut at the first zero byte; empty when the key or
// the value is missing.
std::string ReadRegistryString(std::string_view path, std::string_view valueName);
// Writes a string value, creating the key when needed; false on any error.
bool WriteRegistryString(std::string_view path, std::string_view valueName, std::string_view text);

}  // namespace base
