/*
 * Persists a string list together with an auto-caption flag through the fields Auto and List.
 * Assign and AssignTo copy either whole persistent objects or only the strings, depending on the
 * other side's type.
 */
#include "base/StoredStrList.h"

namespace base {

void TStoredStrList::Assign(const TPersistent& source) {
  // A persistent source copies fields through TBaseObject; any other source is handed to the inner
  // list.
  if (source.Is<TBaseObject>()) {
    TBaseObject::Assign(source);
  } else {
    FList->Assign(source);
  }
}

void TStoredStrList::AssignTo(TPersistent& dest) const {
  if (auto* object = dynamic_cast<TBaseObject*>(&dest)) {
    AssignFields(*object, "");
  } else {
    dest.Assign(*FList);
  }
}

void TStoredStrList::AfterRead(TObjReader& reader) {
  TBaseObject::AfterRead(reader);
  // Reading may leave FList null, and Assign dereferences it, so an empty list is made here.
  if (FList == nullptr) {
    FList = std::make_unique<TOwnedStringList>();
  }
}

void TStoredStrList::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  FieldDeclarer fields(mode, visitor);
  fields.Value("Auto", FieldKind::Boolean, FAutoItemCaption, FAutoItemCaption);
  fields.Object("List", FieldKind::ObjectList, FList, FList != nullptr);
}

}  // namespace base
