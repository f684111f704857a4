/*
 * Keeps translation items in a vector in the order stored, with firstByName_ mapping each
 * upper-cased Name to the index of the first item of that name. Store either overwrites that first
 * item or appends a new one. FindLangItem begins its linear scan at that index. Languages live in
 * a case-insensitive string list, and damage is kept as one entry per file name.
 */
#include "ui/langfile/LangList.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace ui {

TMultiLangList::TMultiLangList() {
  // Case-insensitive, so that IndexOfName in DefineLanguage treats "1033" and a differently cased
  // name as the same language.
  languages_.SetCaseSensitive(false);
}

int TMultiLangList::IndexOf(std::string_view name) const {
  auto found = firstByName_.find(platform::UpperAscii(name));
  return found == firstByName_.end() ? -1 : found->second;
}

// Only the first item of a name is compared. For items A(lang 1) and A(lang 2), a new A(lang 2)
// does not match the first and is appended as a third item, not merged.
void TMultiLangList::Store(TMLStrResItem item) {
  std::string key = platform::UpperAscii(item.Name);
  auto found = firstByName_.find(key);
  if (found != firstByName_.end()) {
    TMLStrResItem& first = items_[static_cast<std::size_t>(found->second)];
    if (first.LangId == item.LangId && first.IsResItem == item.IsResItem) {
      first = std::move(item);
      return;
    }
  } else {
    // Count() is read before the push_back below, so it is the new item's index.
    firstByName_.emplace(std::move(key), Count());
  }
  items_.push_back(std::move(item));
}

const TMLStrResItem* TMultiLangList::FindLangItem(std::int32_t langId,
                                                  std::string_view text) const {
  const int first = IndexOf(text);
  if (first < 0)
    return nullptr;
  // Starting at the first index skips nothing, because no earlier item has this name. Each item is
  // still checked by name because items of other names lie in between. IsResItem is not compared.
  for (std::size_t i = static_cast<std::size_t>(first); i < items_.size(); ++i) {
    if (items_[i].LangId == langId && platform::SameTextAscii(items_[i].Name, text))
      return &items_[i];
  }
  return nullptr;
}

void TMultiLangList::DefineLanguage(std::string_view name, std::string_view displayName) {
  // The first definition of a name wins; a later one, or any with an empty display name, is
  // dropped.
  if (displayName.empty() || languages_.IndexOfName(name) >= 0)
    return;
  std::string entry(name);
  entry += languages_.NameValueSeparator();
  entry += displayName;
  languages_.Add(std::move(entry));
}

void TMultiLangList::NoteDamage(TLangFileDamage damage) {
  // The comparison is by file name alone, so texts read without a file, which all have an empty
  // name, share a single entry.
  for (const TLangFileDamage& noted : damage_) {
    if (noted.File == damage.File)
      return;
  }
  damage_.push_back(std::move(damage));
}

}  // namespace ui
