// Feeds arbitrary bytes to the language-file reader: it must not crash or hang, damage
// it reports must lie on one of the text's lines, every item it stores must be found
// again by its name, and the first definition of a language must win.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/langfile/LangFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::TMultiLangList list;
  // Damage is found on the file's own lines: never before the first nor past the last.
  if (const std::optional<ui::TLangFileDamage> damage = ui::ReadLangText(text, list, 1033)) {
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                 std::count(text.begin(), text.end(), '\r'));
    if (damage->Places == 0 || damage->Line < 1 ||
        static_cast<std::size_t>(damage->Line) > breaks + 1)
      std::abort();
    ui::DescribeLangFileDamage(*damage);
  }
  for (int i = 0; i < list.Count(); ++i) {
    const ui::TMLStrResItem& item = list.Items(i);
    const int first = list.IndexOf(item.Name);
    if (first < 0 || first > i)
      std::abort();
    if (list.FindLangItem(item.LangId, item.Name) == nullptr)
      std::abort();
  }

  // Reading the same text again adds no language and keeps every display name.
  const int languages = list.Languages().Count();
  std::vector<std::string> names;
  for (int i = 0; i < languages; ++i)
    names.push_back(list.Languages()[i]);
  ui::ReadLangText(text, list, 2052);
  if (list.Languages().Count() != languages)
    std::abort();
  for (int i = 0; i < languages; ++i) {
    if (list.Languages()[i] != names[static_cast<std::size_t>(i)])
      std::abort();
  }
  return 0;
}
