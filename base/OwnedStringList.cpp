/*
 * Appends another string list's entries to this one. An object that is a TBaseObject gets its own
 * clone, and any other object keeps the same pointer.
 */
#include "base/OwnedStringList.h"

#include <vector>

#include "base/BaseObject.h"

namespace base {

void TOwnedStringList::AddStrings(const TStringList& source) {
  // Copy first: the source may be this list, and cloning may raise.
  std::vector<std::pair<std::string, std::unique_ptr<TObject>>> copies;
  std::vector<TObject*> shared;
  for (int i = 0; i < source.Count(); ++i) {
    TObject* object = source.GetObject(i);
    std::unique_ptr<TObject> copy;
    if (auto* persistent = dynamic_cast<const TBaseObject*>(object)) {
      copy = persistent->Clone();
    }
    // shared keeps the original pointer only for entries that got no clone: objects that are not
    // TBaseObject, and null.
    shared.push_back(copy == nullptr ? object : nullptr);
    copies.emplace_back(source.Get(i), std::move(copy));
  }
  BeginUpdate();
  try {
    for (size_t i = 0; i < copies.size(); ++i) {
      TObject* object = copies[i].second != nullptr ? copies[i].second.get() : shared[i];
      AddObject(std::move(copies[i].first), object);
      // The clone is released only after AddObject returns; if an add throws, that clone and the
      // ones not yet added are destroyed along with copies.
      copies[i].second.release();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

}  // namespace base
