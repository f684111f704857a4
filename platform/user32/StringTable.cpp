#include "platform/user32/StringTable.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "platform/CodePage.h"

namespace platform {

namespace {

unsigned TableId(unsigned id) {
  return id & 0xFFFFu;
}

// The texts are kept as UTF-16 because LoadStringW with size 0 hands out a pointer to
// the stored text itself.
class StringTables {
 public:
  void Add(HINSTANCE module, std::span<const StringResource> table) {
    std::unique_lock lock(mutex_);
    auto& texts = tables_[module];
    for (const StringResource& entry : table) {
      texts[TableId(entry.id)] =
          Utf8ToUtf16(entry.text, Unmappable::Replace).value_or(std::u16string());
    }
  }

  void Remove(HINSTANCE module, std::span<const StringResource> table) {
    std::unique_lock lock(mutex_);
    auto found = tables_.find(module);
    if (found == tables_.end())
      return;
    for (const StringResource& entry : table)
      found->second.erase(TableId(entry.id));
    if (found->second.empty())
      tables_.erase(found);
  }

  // Calls `use` with the text, or with nullptr when there is none, under the lock.
  template <typename Use>
  auto With(HINSTANCE module, unsigned id, Use use) {
    std::shared_lock lock(mutex_);
    auto table = tables_.find(module == nullptr ? MainModule() : module);
    const std::u16string* text = nullptr;
    if (table != tables_.end()) {
      auto entry = table->second.find(TableId(id));
      if (entry != table->second.end())
        text = &entry->second;
    }
    return use(text);
  }

 private:
  std::shared_mutex mutex_;
  std::map<HINSTANCE, std::map<unsigned, std::u16string>> tables_;
};

StringTables& Tables() {
  static StringTables tables;
  return tables;
}

}  // namespace

void RegisterStrings(HINSTANCE module, std::span<const StringResource> table) {
  Tables().Add(module, table);
}

void UnregisterStrings(HINSTANCE module, std::span<const StringResource> table) {
  Tables().Remove(module, table);
}

std::string LoadResString(unsigned id, HINSTANCE module) {
  // LoadStringA cuts at whole characters, so a result within a character's length of
  // the limit may have been cut: try again with more room.
  constexpr int kLongestChar = 4;
  for (int size = 256; size <= (1 << 22); size *= 4) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const int length = LoadStringA(module, id, buffer.data(), size);
    if (length < size - kLongestChar) {
      buffer.resize(static_cast<std::size_t>(std::max(length, 0)));
      return buffer;
    }
  }
  return {};
}

}  // namespace platform

using platform::Tables;

extern "C" {

// noinline keeps every call on the exported entry, where the hooker patches it.
__attribute__((noinline)) int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size) {
  if (buffer == nullptr || size < 1)
    return 0;
  const auto room = static_cast<std::size_t>(size - 1);
  // Only the start that can fit is converted, whatever the length of the text.
  const std::optional<std::string> text =
      Tables().With(module, id, [room](const std::u16string* found) {
        return found ? platform::FromUtf16(platform::Utf16PrefixFor(*found, room),
                                           platform::Unmappable::Replace)
                     : std::optional<std::string>();
      });
  const std::string_view copied = text ? platform::WholeCharPrefix(*text, room) : "";
  std::memcpy(buffer, copied.data(), copied.size());
  buffer[copied.size()] = '\0';
  return static_cast<int>(copied.size());
}

__attribute__((noinline)) int LoadStringW(HINSTANCE module, UINT id, char16_t* buffer, int size) {
  if (buffer == nullptr || size < 0)
    return 0;
  return Tables().With(module, id, [&](const std::u16string* text) {
    if (size == 0) {
      *reinterpret_cast<const char16_t**>(buffer) = text ? text->c_str() : nullptr;
      return text ? static_cast<int>(text->size()) : 0;
    }
    std::size_t length = text ? std::min(text->size(), static_cast<std::size_t>(size - 1)) : 0;
    // Half a surrogate pair is no character.
    if (length > 0 && length < text->size() && (*text)[length - 1] >= 0xD800 &&
        (*text)[length - 1] <= 0xDBFF) {
      --length;
    }
    if (length > 0)
      std::copy_n(text->data(), length, buffer);
    buffer[length] = u'\0';
    return static_cast<int>(length);
  });
}

}  // extern "C"
