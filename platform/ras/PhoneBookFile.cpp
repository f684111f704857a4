#include "platform/ras/PhoneBookFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/AsciiCase.h"

namespace platform::ras {

namespace {

// The profile reader's rules, applied in one pass. The profile reader answers each
// question (sections, keys of a section, a value) by walking the whole file, which made
// a phone book of n entries cost n walks; here every line is looked at once and the
// names already seen are found through an index.

// A stray CR, as at the end of a CR LF line, trims like a blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

std::size_t FoldedHash(std::string_view s) {
  std::size_t hash = 14695981039346656037ull;  // FNV-1a over the folded bytes
  for (const char c : s)
    hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
  return hash;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

// The positions of the names of a list, found by name ignoring ASCII case. The list keeps
// the names; the index keeps only their hashes and positions, in one table probed
// linearly and kept at most half full, so a look-up touches one or two neighbouring
// slots and the name it compares with (a node-based hash set cost a few cache misses
// per name, which dominated large phone books).
class FoldedNameIndex {
 public:
  // Adds position for name unless the list already holds the name; nameAt(i) is the
  // list's i-th name. False when the name was there.
  template <typename NameAt>
  bool Add(std::string_view name, std::size_t position, const NameAt& nameAt) {
    if (2 * (used_ + 1) > slots_.size())
      Grow();
    const auto hash = static_cast<std::uint32_t>(FoldedHash(name) >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.positionPlusOne == 0) {
        slot = {hash, static_cast<std::uint32_t>(position + 1)};
        ++used_;
        return true;
      }
      if (slot.hash == hash && SameTextAscii(nameAt(slot.positionPlusOne - 1), name))
        return false;
    }
  }

  bool Empty() const { return used_ == 0; }
  void Clear() { *this = FoldedNameIndex(); }

 private:
  // Eight bytes, so that more of a large table stays in the processor's caches: the
  // probe is the one access per name that is not to memory just touched. A phone book is
  // at most kMaxPhoneBookBytes, far fewer lines than 32 bits count.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t positionPlusOne = 0;  // 0: free
  };

  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.positionPlusOne == 0)
        continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].positionPlusOne != 0)
        i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// Up to this many keys an entry is searched from the front, which for the few keys of a
// usual entry is quicker than any index; beyond it the keys are indexed.
constexpr std::size_t kKeysSearchedInTurn = 8;

}  // namespace

PhoneBook ParsePhoneBook(const std::string& text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::string_view rest = text;
  if (rest.starts_with(kBom))
    rest.remove_prefix(kBom.size());

  PhoneBook book;
  FoldedNameIndex sections;
  const auto entryName = [&](std::size_t i) -> std::string_view { return book.entries[i].name; };
  FoldedNameIndex keys;  // of the entry being read, once it has many
  // The entry that the lines being read belong to; null before the first section and in
  // a repeated section, whose lines the first one hides.
  PhoneBookEntry* entry = nullptr;
  const auto keyName = [&](std::size_t i) -> std::string_view { return entry->values[i].first; };
  // Whether the entry being read has key already, and if not, notes it.
  const auto isNewKey = [&](std::string_view key) {
    const std::size_t count = entry->values.size();
    if (count < kKeysSearchedInTurn) {
      for (const auto& [name, value] : entry->values) {
        if (SameTextAscii(name, key))
          return false;
      }
      return true;
    }
    if (keys.Empty()) {
      for (std::size_t i = 0; i < count; ++i)
        keys.Add(keyName(i), i, keyName);
    }
    return keys.Add(key, count, keyName);
  };

  std::size_t lineNumber = 0;
  const auto odd = [&] {
    if (book.oddLines++ == 0)
      book.firstOddLine = lineNumber;
  };
  // Lines of a repeated section are hidden by its first occurrence, not odd.
  bool inSection = false;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, nl));
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';')
      continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) {
        odd();
        continue;  // neither section nor entry, and it ends no section
      }
      inSection = true;
      const std::string_view name = Trim(line.substr(1, close - 1));
      if (!keys.Empty())
        keys.Clear();
      entry = nullptr;
      if (sections.Add(name, book.entries.size(), entryName))
        entry = &book.entries.emplace_back(PhoneBookEntry{std::string(name), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos)
      odd();
    if (!entry || eq == std::string_view::npos)
      continue;
    const std::string_view key = Trim(line.substr(0, eq));
    if (!key.empty() && isNewKey(key))
      entry->values.emplace_back(key, Unquote(Trim(line.substr(eq + 1))));
  }
  return book;
}

}  // namespace platform::ras
