/*
 * Keeps one tree of keys and typed values per registry root in a text file, and parses the whole
 * file into a Node tree on every call. Files are reached only through Read and Update. Each takes
 * the process mutex, then an flock on a separate lock file, loads the tree and passes it to a
 * callback. Update writes the whole tree back through ReplaceFile only when its callback reports a
 * change. A RegistryKey holds only its root and path components, so each call finds the key again
 * in a freshly loaded tree. Names and string values are converted from the system code page to
 * UTF-8 on the way in and back on the way out.
 */
#include "platform/Registry.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/PosixFile.h"
#include "platform/SystemIdentity.h"

// File layout, one file per root ("HKEY_CURRENT_USER.reg"), UTF-8 text:
//
//   NIMBREL REGISTRY 1
//   []                      the root key itself
//   [Software\Nimbrel]      every key has its line, so empty keys survive
//   s:Title=text            string value
//   i:Count=-12             integer value
//   b:Blob=00ff10           binary value, hex
//
// Bytes below 0x20, 0x7F and "%" are written as %XX everywhere; "\" in key names and
// "=" in value names are escaped the same way. A file that does not follow this layout
// is never rewritten: every call on that root fails until it is repaired or removed.

namespace platform {

namespace {

constexpr std::string_view kHeader = "NIMBREL REGISTRY 1";

constexpr std::array<std::string_view, 7> kRootNames = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// Transparent, so the maps can be searched with a string_view without building a key. Names
// differing only in ASCII case are one key, and the map keeps the spelling first inserted.
struct CaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return LessTextAscii(a, b); }
};

struct Node {
  std::map<std::string, RegValue, CaseLess> values;
  std::map<std::string, Node, CaseLess> keys;
};

// --- escaping ---------------------------------------------------------------------

std::string Escape(std::string_view text, std::string_view also) {
  // Bytes below 0x20, 0x7F, '%' and any character in also become '%' and two uppercase hex digits,
  // so no value can break its line. With also "=", a=b becomes a%3Db. Bytes from 0x80 up pass
  // through, keeping UTF-8 readable.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%' || also.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::uint8_t> HexByte(std::string_view two) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(two.data(), two.data() + two.size(), value, 16);
  // Exactly two characters must be given and both consumed, so "%A" at the end of text or "%G1" is
  // refused.
  if (two.size() != 2 || ec != std::errc() || end != two.data() + 2)
    return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    auto byte = HexByte(text.substr(i + 1, 2));
    if (!byte)
      return std::nullopt;
    out += static_cast<char>(*byte);
    i += 2;
  }
  return out;
}

// --- reading and writing the file -------------------------------------------------

void WriteNode(std::ostream& out, const Node& node, const std::string& path) {
  // Every node writes its header line even with no values, which is how empty keys survive a
  // reload. Values come first, then the children depth first in case-insensitive order.
  out << '[' << path << "]\n";
  for (const auto& [name, value] : node.values) {
    // '=' is escaped in value names because ParseFile splits at the first '='; a value's text may
    // keep '=' as it is.
    const std::string escaped_name = Escape(name, "=");
    if (auto* text = std::get_if<std::string>(&value)) {
      out << "s:" << escaped_name << '=' << Escape(*text, "") << '\n';
    } else if (auto* number = std::get_if<std::int32_t>(&value)) {
      out << "i:" << escaped_name << '=' << *number << '\n';
    } else {
      out << "b:" << escaped_name << '=';
      for (std::uint8_t byte : std::get<std::vector<std::uint8_t>>(value)) {
        static constexpr char kHex[] = "0123456789abcdef";
        out << kHex[byte >> 4] << kHex[byte & 0xF];
      }
      out << '\n';
    }
  }
  for (const auto& [name, child] : node.keys) {
    // '\' inside a name is escaped so ParseFile can split paths at each raw '\'. The root's
    // children get no leading separator.
    WriteNode(out, child, path.empty() ? Escape(name, "\\") : path + '\\' + Escape(name, "\\"));
  }
}

std::optional<RegValue> ParseValue(char kind, std::string_view text) {
  switch (kind) {
    case 's':
      if (auto unescaped = Unescape(text))
        return RegValue(std::move(*unescaped));
      return std::nullopt;
    case 'i': {
      std::int32_t number = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
      // The whole text must be one decimal int32: 12abc fails the end check and 3000000000 fails
      // as out of range.
      if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
      return RegValue(number);
    }
    case 'b': {
      // Two hex digits per byte, so an odd length is refused; empty text gives an empty byte
      // vector.
      if (text.size() % 2 != 0)
        return std::nullopt;
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < text.size(); i += 2) {
        auto byte = HexByte(text.substr(i, 2));
        if (!byte)
          return std::nullopt;
        bytes.push_back(*byte);
      }
      return RegValue(std::move(bytes));
    }
  }
  return std::nullopt;
}

// nullopt when the text is not a registry file of this layout.
std::optional<Node> ParseFile(std::istream& in) {
  Node root;
  Node* current = nullptr;
  std::string line;
  // Any failed check here or below rejects the whole file, so that root is never rewritten from a
  // partial tree.
  if (!std::getline(in, line) || line != kHeader)
    return std::nullopt;
  while (std::getline(in, line)) {
    if (line.empty())
      continue;
    if (line.front() == '[') {
      if (line.back() != ']')
        return std::nullopt;
      // Each header restarts at the root and walks down, creating missing keys, so [A\B] works
      // without an earlier [A] and [] selects the root.
      current = &root;
      std::string_view path(line);
      path = path.substr(1, path.size() - 2);
      while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        auto name = Unescape(path.substr(0, cut));
        // An empty component from a leading or doubled '\' fails here; a trailing '\' fails just
        // below, when the remaining path comes out empty.
        if (!name || name->empty())
          return std::nullopt;
        current = &current->keys[*name];
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (cut != std::string_view::npos && path.empty())
          return std::nullopt;
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    // A value line needs a header before it and the form k:name=value. The size is checked before
    // line[1] is read, and an unknown kind letter fails in ParseValue.
    if (current == nullptr || line.size() < 2 || line[1] != ':' || equals == std::string::npos)
      return std::nullopt;
    auto name = Unescape(std::string_view(line).substr(2, equals - 2));
    auto value = ParseValue(line[0], std::string_view(line).substr(equals + 1));
    if (!name || !value)
      return std::nullopt;
    // A repeated name replaces the earlier value but keeps the earlier spelling.
    current->values.insert_or_assign(std::move(*name), std::move(*value));
  }
  return root;
}

// --- location and locking -----------------------------------------------------------

std::mutex& StoreMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& ChosenDirectory() {
  static std::filesystem::path directory;
  return directory;
}

std::filesystem::path DefaultDirectory() {
  // XDG_CONFIG_HOME is used only when it holds an absolute path; an unset, empty or relative value
  // falls back to the home directory.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    return std::filesystem::path(config) / "nimbrel" / "registry";
  return std::filesystem::path(HomeDirectory()) / ".config" / "nimbrel" / "registry";
}

std::optional<Node> LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The stream fails both for a missing file and for one that cannot be opened. Only a confirmed
  // absence gives an empty tree, and an error from exists counts as unreadable.
  if (!in) {
    std::error_code ec;
    // A root nobody has written to yet is simply empty.
    if (!std::filesystem::exists(file, ec) && !ec)
      return Node{};
    return std::nullopt;
  }
  return ParseFile(in);
}

bool SaveFile(const std::filesystem::path& file, const Node& root) {
  std::ostringstream text;
  text << kHeader << '\n';
  WriteNode(text, root, "");
  // Owner-only whatever the old file's mode: the registry holds what the program keeps
  // from other users.
  ReplaceOptions options;
  options.mode = 0600;
  return !ReplaceFile(file, text.str(), options);
}

// Data and lock are separate files because ReplaceFile renames a new file over the data, and a
// lock taken on the data file would stay on the replaced one.
struct RootFiles {
  std::filesystem::path data;
  std::filesystem::path lock;
};

// Only Update creates the directory, so a Read before any write sees a missing file and an empty
// root. ChosenDirectory is read here while callers hold StoreMutex.
std::optional<RootFiles> FilesOf(RegRoot root, bool create_directory) {
  const std::filesystem::path directory =
      ChosenDirectory().empty() ? DefaultDirectory() : ChosenDirectory();
  if (create_directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec)
      return std::nullopt;
  }
  const std::string name(RegRootName(root));
  return RootFiles{directory / (name + ".reg"), directory / (name + ".lock")};
}

// Reads the root's tree and hands it to `use`; false when the file cannot be read.
bool Read(RegRoot root, const std::function<void(const Node&)>& use) {
  // The mutex serialises this process's threads and guards ChosenDirectory; the flock serialises
  // other processes.
  std::lock_guard guard(StoreMutex());
  auto files = FilesOf(root, false);
  if (!files)
    return false;
  std::error_code ec;
  // A missing file reads as an empty tree without taking the lock. use still runs when exists
  // itself fails, but the result is then false.
  if (!std::filesystem::exists(files->data, ec)) {
    use(Node{});
    return !ec;
  }
  FileLock lock(files->lock, LockKind::Shared);
  if (!lock.Held())
    return false;
  auto tree = LoadFile(files->data);
  if (!tree)
    return false;
  use(*tree);
  return true;
}

// Reads the tree and lets `change` edit it; `change` returns whether it changed
// anything, and only then is the file written. False when it cannot be read or written.
bool Update(RegRoot root, const std::function<bool(Node&)>& change) {
  std::lock_guard guard(StoreMutex());
  auto files = FilesOf(root, true);
  if (!files)
    return false;
  // The exclusive lock spans load, change and save, so no other process's update lands between
  // this read and this write.
  FileLock lock(files->lock, LockKind::Exclusive);
  if (!lock.Held())
    return false;
  auto tree = LoadFile(files->data);
  if (!tree)
    return false;
  // A change that reports nothing altered returns true without writing.
  return !change(*tree) || SaveFile(files->data, *tree);
}

// --- paths and names ----------------------------------------------------------------

// The components of a "\"-separated path in the system code page, as UTF-8; empty
// components (leading, trailing or doubled "\") are ignored.
std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
  auto utf8 = ToUtf8(path);
  if (!utf8)
    return std::nullopt;
  std::vector<std::string> parts;
  std::string_view rest(*utf8);
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    if (cut != 0)
      parts.emplace_back(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  return parts;
}

const Node* Find(const Node& root, const std::vector<std::string>& path) {
  const Node* node = &root;
  for (const std::string& part : path) {
    auto it = node->keys.find(part);
    if (it == node->keys.end())
      return nullptr;
    node = &it->second;
  }
  return node;
}

Node* Find(Node& root, const std::vector<std::string>& path) {
  return const_cast<Node*>(Find(static_cast<const Node&>(root), path));
}

std::string ToLocal(const std::string& utf8) {
  // Unmappable characters are replaced, and a conversion that fails outright gives an empty
  // string.
  return FromUtf8(utf8, Unmappable::Replace).value_or(std::string());
}

template <typename Map>
std::vector<std::string> LocalNames(const Map& map) {
  std::vector<std::string> names;
  for (const auto& entry : map)
    names.push_back(ToLocal(entry.first));
  return names;
}

}  // namespace

std::optional<RegRoot> RegRootFromName(std::string_view name) {
  // Matching is exact and case-sensitive. The array position becomes the RegRoot value, so
  // kRootNames must follow the enumeration's order.
  for (std::size_t i = 0; i < kRootNames.size(); ++i) {
    if (kRootNames[i] == name)
      return static_cast<RegRoot>(i);
  }
  return std::nullopt;
}

std::string_view RegRootName(RegRoot root) {
  return kRootNames[static_cast<std::size_t>(root)];
}

std::filesystem::path RegistryDirectory() {
  std::lock_guard guard(StoreMutex());
  // The default is recomputed on each call, so later changes to XDG_CONFIG_HOME are seen until a
  // directory is chosen.
  return ChosenDirectory().empty() ? DefaultDirectory() : ChosenDirectory();
}

void SetRegistryDirectory(std::filesystem::path directory) {
  std::lock_guard guard(StoreMutex());
  // An empty path returns to the default directory.
  ChosenDirectory() = std::move(directory);
}

std::optional<RegistryKey> RegistryKey::Open(RegRoot root, std::string_view path, bool create) {
  auto parts = SplitPath(path);
  if (!parts)
    return std::nullopt;
  bool found = false;
  // try_emplace adds each missing component, and the file is written only when something was
  // added; opening an existing key writes nothing and still succeeds.
  if (create) {
    found = Update(root, [&](Node& tree) {
      Node* node = &tree;
      bool added = false;
      for (const std::string& part : *parts) {
        auto [it, inserted] = node->keys.try_emplace(part);
        added = added || inserted;
        node = &it->second;
      }
      return added;
    });
  } else {
    bool exists = false;
    // True only when the file was read and the key exists; an unreadable file and a missing key
    // both give nullopt.
    found = Read(root, [&](const Node& tree) { exists = Find(tree, *parts) != nullptr; }) && exists;
  }
  if (!found)
    return std::nullopt;
  // The key keeps only its root and components, so its later calls fail if the key is deleted
  // meanwhile.
  return RegistryKey(root, std::move(*parts));
}

bool RegistryKey::Exists(RegRoot root, std::string_view path) {
  return Open(root, path).has_value();
}

bool RegistryKey::Delete(RegRoot root, std::string_view path) {
  auto parts = SplitPath(path);
  // An empty path names the root itself, which this refuses to delete.
  if (!parts || parts->empty())
    return false;
  const std::string last = parts->back();
  parts->pop_back();
  bool deleted = false;
  return Update(root,
                [&](Node& tree) {
                  Node* parent = Find(tree, *parts);
                  // Erasing the child node drops its whole subtree with every value in it.
                  deleted = parent != nullptr && parent->keys.erase(last) > 0;
                  return deleted;
                }) &&
         deleted;
}

std::optional<RegValue> RegistryKey::ReadValue(std::string_view name) const {
  auto utf8_name = ToUtf8(name);
  if (!utf8_name)
    return std::nullopt;
  std::optional<RegValue> result;
  Read(root_, [&](const Node& tree) {
    const Node* node = Find(tree, path_);
    if (node == nullptr)
      return;
    auto it = node->values.find(*utf8_name);
    if (it != node->values.end())
      result = it->second;
  });
  if (result) {
    // Only string values are converted back to the code page; a read failure and a missing value
    // both give nullopt.
    if (auto* text = std::get_if<std::string>(&*result))
      *text = ToLocal(*text);
  }
  return result;
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value || !std::holds_alternative<std::string>(*value))
    return std::nullopt;
  return std::get<std::string>(std::move(*value));
}

std::optional<std::int32_t> RegistryKey::ReadInteger(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value || !std::holds_alternative<std::int32_t>(*value))
    return std::nullopt;
  return std::get<std::int32_t>(*value);
}

std::optional<std::vector<std::uint8_t>> RegistryKey::ReadBinary(std::string_view name) const {
  auto value = ReadValue(name);
  if (!value || !std::holds_alternative<std::vector<std::uint8_t>>(*value))
    return std::nullopt;
  return std::get<std::vector<std::uint8_t>>(std::move(*value));
}

bool RegistryKey::WriteValue(std::string_view name, const RegValue& value) const {
  auto utf8_name = ToUtf8(name);
  if (!utf8_name)
    return false;
  // A string that does not convert fails here, before Update locks anything or creates the
  // directory.
  RegValue stored = value;
  if (auto* text = std::get_if<std::string>(&stored)) {
    auto utf8 = ToUtf8(*text);
    if (!utf8)
      return false;
    *text = std::move(*utf8);
  }
  bool written = false;
  return Update(root_,
                [&](Node& tree) {
                  Node* node = Find(tree, path_);
                  // A key deleted since Open writes nothing and leaves written false, so the call
                  // fails.
                  if (node == nullptr)
                    return false;
                  written = true;
                  auto it = node->values.find(*utf8_name);
                  if (it != node->values.end()) {
                    it->second = std::move(stored);  // keeps the name as first written
                  } else {
                    node->values.emplace(std::move(*utf8_name), std::move(stored));
                  }
                  return true;
                }) &&
         written;
}

bool RegistryKey::DeleteValue(std::string_view name) const {
  auto utf8_name = ToUtf8(name);
  if (!utf8_name)
    return false;
  bool deleted = false;
  return Update(root_,
                [&](Node& tree) {
                  Node* node = Find(tree, path_);
                  deleted = node != nullptr && node->values.erase(*utf8_name) > 0;
                  return deleted;
                }) &&
         deleted;
}

std::optional<std::vector<std::string>> RegistryKey::SubKeyNames() const {
  std::optional<std::vector<std::string>> names;
  Read(root_, [&](const Node& tree) {
    // names stays nullopt for a missing key or unreadable file, unlike a key with no subkeys.
    if (const Node* node = Find(tree, path_))
      names = LocalNames(node->keys);
  });
  return names;
}

std::optional<std::vector<std::string>> RegistryKey::ValueNames() const {
  std::optional<std::vector<std::string>> names;
  Read(root_, [&](const Node& tree) {
    if (const Node* node = Find(tree, path_))
      names = LocalNames(node->values);
  });
  return names;
}

}  // namespace platform
