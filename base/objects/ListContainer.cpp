/*
 * Carries a list of objects through the stream as a TListContainer record. When writing, Attach
 * takes the list's type, count and string view, and DefineFields declares ListType, ListCount and
 * Strings as values, followed by one Object_<i> record per item. When reading, the Strings field
 * creates the list through ListRef into ownedList_, and ReadObjectAt drops each later nested
 * record into its position; TakeList then hands the list to the caller.
 */
#include "base/objects/ListContainer.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/AsciiCase.h"
#include "base/Format.h"
#include "base/Lists.h"
#include "base/objects/ObjReader.h"
#include "base/objects/OwnedStringList.h"
#include "base/objects/StoredStrList.h"
#include "base/StringList.h"

namespace base {
namespace {

constexpr std::string_view kObjectPrefix = "Object_";

std::string ObjectFieldName(int index) {
  return std::string(kObjectPrefix) + std::to_string(index);
}

// The index in a name of the form Object_<i> (any letter case), or -1.
int ObjectIndexOf(std::string_view name) {
  // A name no longer than the prefix, such as "Object_" alone, has no digits and is rejected.
  if (name.size() <= kObjectPrefix.size()) {
    return -1;
  }
  if (!platform::SameTextAscii(name.substr(0, kObjectPrefix.size()), kObjectPrefix)) {
    return -1;
  }
  std::string_view digits = name.substr(kObjectPrefix.size());
  int index = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // Rebuilding the name rejects other spellings of the same number: "Object_07" parses as 7, but
  // "Object_7" is one character shorter, so the result is -1. A number out of int range fails in
  // from_chars.
  if (error != std::errc() || end != digits.data() + digits.size() || index < 0 ||
      ObjectFieldName(index).size() != name.size()) {
    return -1;
  }
  return index;
}

// The object a list holds at a position: the view's object or the plain list's item.
TObject* ItemOf(TObject* list, TStringList* view, int index) {
  if (view != nullptr) {
    return index < view->Count() ? view->GetObject(index) : nullptr;
  }
  auto* plain = dynamic_cast<TList*>(list);
  return plain != nullptr && index < plain->Count() ? plain->Get(index) : nullptr;
}

int ItemCountOf(TObject* list, TStringList* view) {
  if (view != nullptr) {
    return view->Count();
  }
  auto* plain = dynamic_cast<TList*>(list);
  return plain != nullptr ? plain->Count() : 0;
}

}  // namespace

ListType ListTypeOf(const TObject* object) {
  if (object == nullptr) {
    return ltUnknown;
  }
  if (object->Is<TStoredStrList>()) {
    return ltStoredStrList;
  }
  if (object->Is<TOwnedStringList>()) {
    return ltOrvStringList;
  }
  if (object->Is<TStringList>()) {
    return ltStringList;
  }
  if (object->Is<TStack>()) {
    return ltStack;
  }
  if (object->Is<TList>()) {
    return ltList;
  }
  return ltUserDefine;
}

std::unique_ptr<TObject> CreateListOfType(int type) {
  switch (type) {
    case ltStoredStrList:
      return std::make_unique<TStoredStrList>();
    case ltOrvStringList:
      return std::make_unique<TOwnedStringList>();
    case ltStringList:
      return std::make_unique<TStringList>(/*ownsObjects=*/true);
    case ltStack:
      return std::make_unique<TStack>(/*ownsObjects=*/true);
    case ltList:
      return std::make_unique<TList>(/*ownsObjects=*/true);
    default:
      return nullptr;
  }
}

TStringList* StringsViewOf(TObject* list) {
  if (auto* stored = dynamic_cast<TStoredStrList*>(list)) {
    return &stored->List();
  }
  return dynamic_cast<TStringList*>(list);
}

// A list of no known kind leaves the count at 0, so neither its Strings field nor any item record
// is written. Any owned list is left as it is.
void TListContainer::Attach(TObject* list) {
  list_ = list;
  listType_ = ListTypeOf(list);
  view_ = StringsViewOf(list);
  if (view_ != nullptr) {
    listCount_ = view_->Count();
  } else if (auto* plain = dynamic_cast<TList*>(list)) {
    listCount_ = plain->Count();
  } else {
    listCount_ = 0;
  }
}

// list_ and view_ are cleared only when they point at the owned list, so the container keeps no
// pointer into a list it has given away; a list attached later stays. Returns nullptr when no read
// made a list.
std::unique_ptr<TObject> TListContainer::TakeList() {
  if (ownedList_ != nullptr && ownedList_.get() == list_) {
    list_ = nullptr;
    view_ = nullptr;
  }
  return std::move(ownedList_);
}

// The reference's field is the container itself. Setting it frees any earlier owned list, keeps
// the new one and points list_ and view_ at it; listCount_ is left to the ListCount field.
ObjectRef TListContainer::ListRef(TListContainer& self) {
  return ObjectRef{
      &self, [](void* field) -> TObject* { return static_cast<TListContainer*>(field)->list_; },
      [](void* field, std::unique_ptr<TObject> list) {
        auto* container = static_cast<TListContainer*>(field);
        container->ownedList_ = std::move(list);
        container->list_ = container->ownedList_.get();
        container->view_ = StringsViewOf(container->list_);
      },
      &TObject::StaticClass()};
}

void TListContainer::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  // A record read without a ListType value still gives Strings a concrete list type rather than 0.
  if (mode == FieldMode::Read && listType_ == ltUnknown) {
    listType_ = ltOrvStringList;
  }
  FieldDeclarer fields(mode, visitor);
  fields.Enumeration("ListType", listType_, kListTypeNames, true);
  fields.Value("ListCount", FieldKind::Integer, listCount_, true);
  // Strings is written only for an attached list with at least one item; its extra carries the
  // list type the reader should create.
  fields.Ref("Strings", FieldKind::StringList, ListRef(*this), list_ != nullptr && listCount_ > 0,
             listType_);
  // On reads, item records are declared only after Strings has produced a list, and view_ is taken
  // again from list_ first.
  if (mode == FieldMode::Write) {
    DeclareWrittenObjects(fields);
  } else if (mode == FieldMode::Read && list_ != nullptr) {
    view_ = StringsViewOf(list_);
    DeclareReadObjects(fields);
  }
}

void TListContainer::DeclareWrittenObjects(FieldDeclarer& fields) {
  // A borrowed object is declared through a holder that never frees it.
  struct Borrowed {
    TObject* object;
  };
  // A count read from a stream may exceed what the list holds: only the items are walked.
  int count = std::min(listCount_, ItemCountOf(list_, view_));
  for (int i = 0; i < count; ++i) {
    Borrowed item{ItemOf(list_, view_, i)};
    // The setter does nothing, so the stream code can neither replace nor free an item the list
    // holds.
    ObjectRef ref{&item, [](void* field) { return static_cast<Borrowed*>(field)->object; },
                  [](void*, std::unique_ptr<TObject>) {}, &TBaseObject::StaticClass()};
    // Items that are empty or not TBaseObject are declared without a value, so no record is
    // written under their number.
    bool persistent = item.object != nullptr && item.object->Is<TBaseObject>();
    fields.Ref(ObjectFieldName(i), FieldKind::Object, ref, persistent);
  }
}

void TListContainer::DeclareReadObjects(FieldDeclarer& fields) {
  // The reader names the record it holds: only that position needs declaring, so a
  // damaged count costs nothing.
  if (std::optional<std::string_view> wanted = fields.Visitor().WantedName()) {
    int index = ObjectIndexOf(*wanted);
    if (index >= 0 && index < listCount_) {
      ReadObjectAt(fields, index);
    }
    return;
  }
  // Without a wanted name, string lists are walked only up to their actual string count, while
  // plain lists are walked to the stored count because ReadObjectAt grows them.
  int limit = view_ != nullptr ? std::min(listCount_, view_->Count()) : listCount_;
  for (int i = 0; i < limit; ++i) {
    ReadObjectAt(fields, i);
  }
}

void TListContainer::ReadObjectAt(FieldDeclarer& fields, int index) {
  // The item starts empty and is declared without a value; the reader fills it only when this
  // position's record is the one being read.
  std::unique_ptr<TBaseObject> item;
  fields.Object(ObjectFieldName(index), FieldKind::Object, item, false);
  if (item == nullptr) {
    return;
  }
  // In a string list the object is placed only at an existing string; past the end, the read
  // object is freed when item leaves scope. The replaced object is deleted only if the list owns
  // its objects.
  if (view_ != nullptr) {
    if (index < view_->Count()) {
      TObject* old = view_->GetObject(index);
      view_->PutObject(index, item.release());
      if (view_->OwnsObjects()) {
        delete old;
      }
    }
  } else if (auto* plain = dynamic_cast<TList*>(list_)) {
    // Positions are kept: missing (empty) items before this one stay empty. They cost
    // the stream no bytes, so the reader bounds how many it may ask for.
    if (index > plain->Count()) {
      // For example, a plain list of 2 items receiving index 5 is charged 3 blank positions, then
      // grows by positions 2 to 5, and position 5 is filled.
      if (TObjReader* reader = fields.Visitor().Reader()) {
        reader->ChargeBlankPositions(static_cast<uint64_t>(index - plain->Count()));
      }
    }
    while (plain->Count() <= index) {
      plain->Add(nullptr);
    }
    TObject* old = plain->Get(index);
    plain->Put(index, item.release());
    if (plain->OwnsObjects()) {
      delete old;
    }
  }
}

}  // namespace base
