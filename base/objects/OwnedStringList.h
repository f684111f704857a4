// A string list that owns the objects attached to its strings: Delete, Clear and
// destruction free them; Move and PutObject free nothing. Copying (AddStrings, Assign)
// clones persistent objects; a source holding any other object is refused with
// EStringListError before anything changes, as sharing it would free it twice.
#pragma once

#include <memory>

#include "base/StringList.h"

namespace base {

class TOwnedStringList : public TStringList {
  NIMBREL_CLASS(TOwnedStringList, TStringList)

  TOwnedStringList() : TStringList(/*ownsObjects=*/true) {}

  using TStringList::AddObject;
  int AddObject(std::string text, std::unique_ptr<TObject> object) {
    int index = AddObject(std::move(text), object.get());
    object.release();
    return index;
  }

  void AddStrings(const TStringList& source) override;
  void Assign(const TPersistent& source) override;
};

}  // namespace base
