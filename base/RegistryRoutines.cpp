/*
 * Opens a registry key from a path that may name its root, then reads or writes one value through
 * that key. Each failure comes back as no key, an empty string or false.
 */
#include "base/RegistryRoutines.h"

#include <cstring>

namespace base {

std::optional<platform::RegistryKey> OpenRegistryPath(std::string_view path, bool mayCreate) {
  platform::RegRoot root = platform::RegRoot::CurrentUser;
  // A leading "HKEY_" part up to the first backslash is taken as the root name, and the rest is
  // the subpath. A root name with no backslash leaves an empty subpath, so the root itself is
  // opened.
  if (path.substr(0, 5) == "HKEY_") {
    size_t separator = path.find('\\');
    std::string_view rootName = path.substr(0, separator);
    path = separator == std::string_view::npos ? std::string_view() : path.substr(separator + 1);
    // A root name that RegRootFromName does not know is still cut from the path; only the root
    // stays CurrentUser.
    if (std::optional<platform::RegRoot> named = platform::RegRootFromName(rootName)) {
      root = *named;
    }
  }
  return platform::RegistryKey::Open(root, path, mayCreate);
}

std::string ReadRegistryString(std::string_view path, std::string_view valueName) {
  std::optional<platform::RegistryKey> key = OpenRegistryPath(path, false);
  if (!key) {
    return std::string();
  }
  std::optional<platform::RegValue> value = key->ReadValue(valueName);
  if (!value) {
    return std::string();
  }
  std::string data;
  if (const auto* text = std::get_if<std::string>(&*value)) {
    data = *text;
  } else if (const auto* number = std::get_if<std::int32_t>(&*value)) {
    // A 32-bit number is taken as its four bytes in memory order, so 65 on a little-endian machine
    // reads as "A" after the cut at the first zero byte.
    data.assign(reinterpret_cast<const char*>(number), sizeof *number);
  } else {
    const auto& bytes = std::get<std::vector<std::uint8_t>>(*value);
    data.assign(bytes.begin(), bytes.end());
  }
  return data.substr(0, data.find('\0'));
}

bool WriteRegistryString(std::string_view path, std::string_view valueName, std::string_view text) {
  std::optional<platform::RegistryKey> key = OpenRegistryPath(path, true);
  // False both when the key cannot be opened or created and when the write itself fails.
  return key && key->WriteValue(valueName, std::string(text));
}

}  // namespace base
