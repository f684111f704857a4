// String tables: each module (the executable, each shared library) registers its own
// texts under their identifiers; LoadStringA / LoadStringW read them. Identifiers are
// 16-bit, as in Windows string tables: only the low 16 bits of an id count.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Module.h"
#include "platform/user32/User32.h"

namespace platform {

// One text of a table, written as UTF-8.
struct StringResource {
  unsigned id;
  std::string_view text;
};

// Adds the texts to `module`'s table; an id already there gets the new text.
NIMBREL_USER32_API void RegisterStrings(HINSTANCE module, std::span<const StringResource> table);

// Removes those ids from `module`'s table.
NIMBREL_USER32_API void UnregisterStrings(HINSTANCE module, std::span<const StringResource> table);

// String `id` in the system code page, read through LoadStringA (so that interceptions
// of it apply); "" when the module has no such string. The default module is the
// caller's own.
NIMBREL_USER32_API std::string LoadResString(unsigned id, HINSTANCE module = ThisModule());

// Registers a module's table for as long as it lives; a unit keeps one at namespace
// scope: `const platform::StringTableRegistration kTexts(platform::ThisModule(), kTable);`
class StringTableRegistration {
 public:
  StringTableRegistration(HINSTANCE module, std::span<const StringResource> table)
      : module_(module), table_(table.begin(), table.end()) {
    RegisterStrings(module_, table_);
  }
  ~StringTableRegistration() { UnregisterStrings(module_, table_); }
  StringTableRegistration(const StringTableRegistration&) = delete;
  StringTableRegistration& operator=(const StringTableRegistration&) = delete;

 private:
  HINSTANCE module_;
  std::vector<StringResource> table_;
};

}  // namespace platform
