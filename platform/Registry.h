// The registry stand-in: a key/value store in one file per root key under
// RegistryDirectory(). Keys are "\"-separated paths compared without regard to ASCII
// case; values are strings, 32-bit integers or bytes. Texts (key names, value names,
// strings) are passed in the system code page and kept as UTF-8 in the files. Every
// failure is reported through the result; nothing throws. Safe to use from several
// threads and several processes: each call reads the file afresh and a change replaces
// the file atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class RegRoot {
  ClassesRoot,
  CurrentUser,
  LocalMachine,
  Users,
  PerformanceData,
  CurrentConfig,
  DynData,
};

// The root of a name such as "HKEY_CURRENT_USER" (compared exactly); nullopt otherwise.
std::optional<RegRoot> RegRootFromName(std::string_view name);

// The "HKEY_..." name of a root.
std::string_view RegRootName(RegRoot root);

// A string, an integer or binary data.
using RegValue = std::variant<std::string, std::int32_t, std::vector<std::uint8_t>>;

// Where the files live: $XDG_CONFIG_HOME/nimbrel/registry (~/.config/... when unset)
// unless SetRegistryDirectory chose another folder.
std::filesystem::path RegistryDirectory();

// Points the store at `directory` (tests use a temporary folder); empty goes back to
// the default.
void SetRegistryDirectory(std::filesystem::path directory);

// An open key. It names the key by root and path; another process deleting the key
// makes later calls on it fail.
class RegistryKey {
 public:
  // Opens root\path, creating it and its parents when `create` is set. An empty path
  // is the root itself. nullopt when the key is missing or the store cannot be used.
  static std::optional<RegistryKey> Open(RegRoot root, std::string_view path, bool create = false);

  // Whether root\path exists.
  static bool Exists(RegRoot root, std::string_view path);

  // Deletes root\path with all its sub-keys and values; false when it does not exist,
  // names the root itself, or the store cannot be written.
  static bool Delete(RegRoot root, std::string_view path);

  RegRoot Root() const { return root_; }

  // The value of that name, whatever its kind; nullopt when missing.
  std::optional<RegValue> ReadValue(std::string_view name) const;

  // Typed reads: nullopt when the value is missing or of another kind.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<std::int32_t> ReadInteger(std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view name) const;

  // Creates or replaces a value; false when the key is gone or the store cannot be written.
  bool WriteValue(std::string_view name, const RegValue& value) const;

  // False when the value does not exist or the store cannot be written.
  bool DeleteValue(std::string_view name) const;

  // Names of the sub-keys and of the values, sorted without regard to case; nullopt
  // when the key is gone.
  std::optional<std::vector<std::string>> SubKeyNames() const;
  std::optional<std::vector<std::string>> ValueNames() const;

 private:
  RegistryKey(RegRoot root, std::vector<std::string> path) : root_(root), path_(std::move(path)) {}

  RegRoot root_;
  std::vector<std::string> path_;  // components in UTF-8
};

}  // namespace platform
