// Lists of objects inside object streams. A list field (kinds 3 and 6) is written as a
// TListContainer record: the list type, the count, the strings and one "Object_<i>"
// record per attached object.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/objects/BaseObject.h"

namespace base {

class TStringList;

// The list types, in their stored order.
enum ListType : uint8_t {
  ltUnknown = 0,
  ltStoredStrList = 1,
  ltOrvStringList = 2,
  ltStringList = 3,
  ltStack = 4,
  ltList = 5,
  ltUserDefine = 6,
};
inline constexpr std::string_view kListTypeNames =
    "Unknown,StoredStrList,OrvStringList,StringList,Stack,List,UserDefine";

// TStoredStrList, TOwnedStringList, TStringList, TStack, TList, anything else; tested in
// that order, so a derived class gets its nearest listed ancestor's type. 0 for none.
ListType ListTypeOf(const TObject* object);
// An empty list of the type (types 1 to 5; nothing for the others). Lists made here
// own the objects later attached to them.
std::unique_ptr<TObject> CreateListOfType(int type);
// The strings of a list: the stored list's inner list, a string list itself, or none.
TStringList* StringsViewOf(TObject* list);

class TListContainer : public TBaseObject {
  NIMBREL_CLASS(TListContainer, TBaseObject)

  // Sets the type, the view and the count from the list (not owned).
  void Attach(TObject* list);
  TObject* List() const { return list_; }
  // The list a read made, handed to the caller.
  std::unique_ptr<TObject> TakeList();
  uint8_t ListType() const { return listType_; }
  int32_t ListCount() const { return listCount_; }

  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;

 private:
  static ObjectRef ListRef(TListContainer& self);
  void DeclareWrittenObjects(FieldDeclarer& fields);
  void DeclareReadObjects(FieldDeclarer& fields);
  void ReadObjectAt(FieldDeclarer& fields, int index);

  uint8_t listType_ = ltUnknown;
  int32_t listCount_ = 0;
  TObject* list_ = nullptr;
  std::unique_ptr<TObject> ownedList_;  // made by a read, until taken
  TStringList* view_ = nullptr;
};

}  // namespace base
