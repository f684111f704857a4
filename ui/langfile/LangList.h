// The translations read from language files: component items (a property path and its
// text) and resource items (a string-table text and its translation), and the languages
// the files define. Qt-free, so the reader can be fuzzed and the string-table side used
// without a GUI.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/StringList.h"
#include "ui/langfile/LangFileDamage.h"

namespace ui {

// One translation item.
struct TMLStrResItem {
  // Component item: the path (form class, "\" steps, "." sub-objects, property).
  // Resource item: the untranslated text as the string table holds it.
  std::string Name;
  // The translated text, verbatim as the file holds it between the parentheses.
  std::string Value;
  std::int32_t LangId = 0;
  // True for an item read from an ".R" entry, false for an ".L" entry.
  bool IsResItem = false;
};

class TMultiLangList {
 public:
  TMultiLangList();

  int Count() const { return static_cast<int>(items_.size()); }
  const TMLStrResItem& Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }

  // The first item whose Name equals `name` ignoring case; -1 when none does.
  int IndexOf(std::string_view name) const;

  // Stores an item read from a file: the first item of that name takes the new fields
  // when it has the same language and kind; otherwise the item is appended.
  void Store(TMLStrResItem item);

  // The first item of either kind in `langId` whose Name equals `text` ignoring case;
  // nullptr when none does.
  const TMLStrResItem* FindLangItem(std::int32_t langId, std::string_view text) const;

  // Language identifiers in decimal = display names, in the order first defined.
  const base::TStringList& Languages() const { return languages_; }
  // Adds a language unless its name is defined already (the first definition wins) or
  // the display name is empty.
  void DefineLanguage(std::string_view name, std::string_view displayName);

  // The damage found in the files read into this list, one entry per file: a file read
  // again (or named twice) is not noted twice, so its user hears of it once.
  const std::vector<TLangFileDamage>& Damage() const { return damage_; }
  void NoteDamage(TLangFileDamage damage);

 private:
  std::vector<TMLStrResItem> items_;
  // Upper-cased Name -> index of the first item of that name, so that storing and
  // finding stay fast in large files.
  std::unordered_map<std::string, int> firstByName_;
  base::TStringList languages_;
  std::vector<TLangFileDamage> damage_;
};

}  // namespace ui
