#include "base/objects/StoredStrList.h"

namespace base {

void TStoredStrList::Assign(const TPersistent& source) {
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

void TStoredStrList::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  FieldDeclarer fields(mode, visitor);
  fields.Value("Auto", FieldKind::Boolean, FAutoItemCaption, FAutoItemCaption);
  // Kept: a derived list reads and frees its entries through the list even when a
  // damaged stream gave it none.
  fields.KeptObject("List", FieldKind::ObjectList, FList, true);
}

}  // namespace base
