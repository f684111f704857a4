// The persistent form of an owned string list: a TBaseObject holding a TOwnedStringList
// (stored as "List") and an AutoItemCaption flag (stored as "Auto"). The list is never
// empty: a stream or free mode that empties it leaves an empty list.
#pragma once

#include <memory>
#include <string>

#include "base/objects/BaseObject.h"
#include "base/objects/OwnedStringList.h"

namespace base {

class TStoredStrList : public TBaseObject {
  NIMBREL_CLASS(TStoredStrList, TBaseObject)

  TStoredStrList() : FList(std::make_unique<TOwnedStringList>()) {}

  virtual TObject* GetObject(int index) const { return FList->GetObject(index); }
  virtual void PutObject(int index, TObject* object) { FList->PutObject(index, object); }
  // The list takes ownership of the object.
  virtual int AddObject(const std::string& text, TObject* object) {
    return FList->AddObject(text, object);
  }
  virtual void InsertObject(int index, const std::string& text, TObject* object) {
    FList->InsertObject(index, text, object);
  }

  int Count() const { return FList->Count(); }
  const std::string& Get(int index) const { return FList->Get(index); }
  void Delete(int index) { FList->Delete(index); }
  int IndexOf(std::string_view text) const { return FList->IndexOf(text); }

  TOwnedStringList& List() const { return *FList; }
  bool AutoItemCaption() const { return FAutoItemCaption; }
  void SetAutoItemCaption(bool value) { FAutoItemCaption = value; }

  // From a persistent object field by field; from anything else into the list.
  void Assign(const TPersistent& source) override;
  // To a persistent object field by field; to anything else from the list.
  void AssignTo(TPersistent& dest) const override;
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;

 private:
  bool FAutoItemCaption = false;
  std::unique_ptr<TOwnedStringList> FList;
};

}  // namespace base
