#include "base/objects/OwnedStringList.h"

#include <vector>

#include "base/objects/BaseObject.h"
#include "base/Exceptions.h"

namespace base {
namespace {

// The list frees what it holds, so it can only take a copy; an object that cannot be
// cloned would be freed by both lists.
void RefuseUncopyableObjects(const TStringList& source) {
  for (int i = 0; i < source.Count(); ++i) {
    TObject* object = source.GetObject(i);
    if (object != nullptr && dynamic_cast<const TBaseObject*>(object) == nullptr) {
      throw EStringListError("The object of \"" + source.Get(i) +
                             "\" is not persistent and cannot be copied into a list that "
                             "owns its objects");
    }
  }
}

}  // namespace

void TOwnedStringList::AddStrings(const TStringList& source) {
  RefuseUncopyableObjects(source);
  // Copy first: the source may be this list, and cloning may raise.
  std::vector<std::pair<std::string, std::unique_ptr<TObject>>> copies;
  for (int i = 0; i < source.Count(); ++i) {
    std::unique_ptr<TObject> copy;
    if (auto* persistent = dynamic_cast<const TBaseObject*>(source.GetObject(i))) {
      copy = persistent->Clone();
    }
    copies.emplace_back(source.Get(i), std::move(copy));
  }
  BeginUpdate();
  try {
    for (auto& [text, object] : copies) {
      AddObject(std::move(text), object.get());
      object.release();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TOwnedStringList::Assign(const TPersistent& source) {
  // Refused before the list is cleared, so a refusal leaves it as it was.
  if (const auto* list = dynamic_cast<const TStringList*>(&source)) {
    RefuseUncopyableObjects(*list);
  }
  TStringList::Assign(source);
}

}  // namespace base
