/*
 * Converts one declared field to and from the object stream, copies it to another object's field,
 * or empties it, choosing the behaviour by FieldKind. Plain values go through WriteFieldValue and
 * ReadFieldValue; objects and object lists go through WriteFieldObject and ReadFieldObject, with a
 * list wrapped in a TListContainer so it travels as one object. A string list is written as a list
 * of strings, preceded by its list-type name when the declaration does not fix the type. The
 * object readers check what they read against the field's accepted class and raise EReadError
 * otherwise.
 */
#include "base/objects/FieldValues.h"

#include <cstring>
#include <string>

#include "platform/AsciiCase.h"
#include "base/objects/BaseObject.h"
#include "base/FieldNames.h"
#include "base/objects/ListContainer.h"
#include "base/Lists.h"
#include "base/objects/ObjReader.h"
#include "base/objects/ObjWriter.h"
#include "base/objects/Persistence.h"
#include "base/Scramble.h"
#include "base/StringList.h"

namespace base {
namespace {

// Raised when a stored object or list does not fit the field, or an object list comes without its
// container.
[[noreturn]] void InvalidValue() {
  throw EReadError(std::string(kInvalidPropertyValue));
}

// The position of a name among comma-separated names, in any letter case; -1 if absent.
int IndexOfValueName(std::string_view names, std::string_view name) {
  // For "Red,Green,Blue" and "green" this returns 1. An empty names string still yields one empty
  // candidate, so an empty name matches it at index 0.
  int index = 0;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = std::min(names.find(',', start), names.size());
    std::string_view candidate = names.substr(start, end - start);
    if (platform::SameTextAscii(candidate, name)) {
      return index;
    }
    ++index;
    start = end + 1;
  }
  return -1;
}

// For index 2 in "Red,Green,Blue" this gives "Blue"; an index past the last name, or a negative
// one, gives an empty view.
std::string_view ValueNameAt(std::string_view names, int index) {
  size_t start = 0;
  for (int i = 0; start <= names.size(); ++i) {
    size_t end = std::min(names.find(',', start), names.size());
    if (i == index) {
      return names.substr(start, end - start);
    }
    start = end + 1;
  }
  return {};
}

void WriteStringList(TObjWriter& writer, const FieldDecl& field) {
  TObject* list = field.object.Get();
  writer.WriteListBegin();
  // The type name is written only when the declaration leaves the type open; ReadStringList
  // expects it in the same place.
  if (field.extra == ltUnknown) {
    writer.WriteString(ValueNameAt(kListTypeNames, ListTypeOf(list)));
  }
  // A list without a string view is written as an empty list.
  if (TStringList* view = StringsViewOf(list)) {
    for (int i = 0; i < view->Count(); ++i) {
      writer.WriteString(view->Get(i));
    }
  }
  writer.WriteListEnd();
}

// A list of the type that the field can hold: the stored type when the field accepts
// it, otherwise the field's own class.
std::unique_ptr<TObject> CreateListForField(const FieldDecl& field, int type) {
  // The stored type is preferred; if the field does not accept it, the field's own class is
  // created instead, or nothing when that class cannot be created.
  std::unique_ptr<TObject> list = CreateListOfType(type);
  if (list != nullptr && !field.object.Accepts(list->ClassType())) {
    list = field.object.fieldClass->CanCreate() ? field.object.fieldClass->Create() : nullptr;
  }
  return list;
}

void ReadStringList(TObjReader& reader, const FieldDecl& field) {
  reader.ReadListBegin();
  // An unknown stored type name falls back to ltOrvStringList rather than failing.
  int type = field.extra;
  if (type == ltUnknown) {
    type = IndexOfValueName(kListTypeNames, reader.ReadString());
    if (type < 0) {
      type = ltOrvStringList;
    }
  }
  // Strings are still consumed when there is no view, so the reader stays aligned with the list
  // end; the field is then set to whatever list, possibly null, was made.
  field.object.Clear();
  std::unique_ptr<TObject> list = CreateListForField(field, type);
  TStringList* view = StringsViewOf(list.get());
  while (!reader.EndOfList()) {
    std::string text = reader.ReadString();
    if (view != nullptr) {
      view->Add(std::move(text));
    }
  }
  reader.ReadListEnd();
  field.object.Set(std::move(list));
}

template <class T>
void WriteNumber(TObjWriter& writer, const FieldDecl& field) {
  // Narrow kinds are widened to int32 on writing and cast back on reading, so a stored 300 read
  // into a UInt8 becomes 44 (300 mod 256).
  writer.WriteInteger(static_cast<int32_t>(field.As<T>()));
}

}  // namespace

// Always throws, so the callers' Component cases never fall through into the Object case.
void ComponentFieldError(const FieldDecl& field) {
  throw EFilerError("Field " + std::string(field.name) +
                    " is a component; components cannot be streamed or copied here");
}

void WriteFieldValue(TObjWriter& writer, const FieldDecl& field) {
  switch (field.kind) {
    case FieldKind::String:
    case FieldKind::CharBuffer:
    case FieldKind::ShortString:
      writer.WriteString(field.As<std::string>());
      break;
    case FieldKind::ScrambledString:
      // Written scrambled; the reader takes it with ReadString and unscrambles it.
      writer.WriteAnsiString(ScrambleText(field.As<std::string>()));
      break;
    case FieldKind::StringList:
      WriteStringList(writer, field);
      break;
    case FieldKind::Enumeration:
      // An index past the names writes an empty string, which then matches no name on reading and
      // leaves the field unchanged.
      writer.WriteString(ValueNameAt(field.names, field.As<uint8_t>()));
      break;
    case FieldKind::Integer:
    case FieldKind::Int32:
      WriteNumber<int32_t>(writer, field);
      break;
    case FieldKind::Int8:
      WriteNumber<int8_t>(writer, field);
      break;
    case FieldKind::Int16:
      WriteNumber<int16_t>(writer, field);
      break;
    case FieldKind::UInt8:
      WriteNumber<uint8_t>(writer, field);
      break;
    case FieldKind::UInt16:
      WriteNumber<uint16_t>(writer, field);
      break;
    case FieldKind::UInt32:
      // UInt32 is written as 64 bits, so a value such as 4000000000, which does not fit int32,
      // keeps its value.
      writer.WriteInteger64(field.As<uint32_t>());
      break;
    case FieldKind::Boolean:
      writer.WriteBoolean(field.As<bool>());
      break;
    case FieldKind::ByteBool:
      writer.WriteBoolean(field.As<uint8_t>() != 0);
      break;
    case FieldKind::WordBool:
      writer.WriteBoolean(field.As<uint16_t>() != 0);
      break;
    case FieldKind::LongBool:
      writer.WriteBoolean(field.As<uint32_t>() != 0);
      break;
    case FieldKind::Char:
      writer.WriteString(std::string(1, field.As<char>()));
      break;
    case FieldKind::Real:
    case FieldKind::Double:
      writer.WriteFloat(field.As<double>());
      break;
    case FieldKind::Extended:
      writer.WriteFloat(field.As<long double>());
      break;
    case FieldKind::Single:
      writer.WriteSingle(field.As<float>());
      break;
    case FieldKind::DateTime:
    case FieldKind::Date:
    case FieldKind::Time:
      writer.WriteDate(field.As<double>());
      break;
    case FieldKind::Variant:
      writer.WriteVariant(field.As<Variant>());
      break;
    case FieldKind::Bytes:
      // Bytes uses the declaration's extra as the byte count; the default case uses the kind's
      // fixed size.
      writer.WriteBinary(field.address, static_cast<size_t>(field.extra));
      break;
    default:
      writer.WriteBinary(field.address, FieldKindSize(field.kind));
      break;
  }
}

void ReadFieldValue(TObjReader& reader, const FieldDecl& field) {
  switch (field.kind) {
    case FieldKind::String:
    case FieldKind::CharBuffer:
      field.As<std::string>() = reader.ReadString();
      break;
    case FieldKind::ShortString: {
      std::string text = reader.ReadString();
      text.resize(std::min(text.size(), kMaxShortStringLength));
      field.As<std::string>() = std::move(text);
      break;
    }
    case FieldKind::ScrambledString:
      field.As<std::string>() = UnscrambleText(reader.ReadString());
      break;
    case FieldKind::StringList:
      ReadStringList(reader, field);
      break;
    case FieldKind::Enumeration: {
      int index = IndexOfValueName(field.names, reader.ReadString());
      // An unknown name, or an index above 255 that would not fit the uint8, leaves the field
      // unchanged.
      if (index >= 0 && index <= 255) {
        field.As<uint8_t>() = static_cast<uint8_t>(index);
      }
      break;
    }
    case FieldKind::Integer:
    case FieldKind::Int32:
      field.As<int32_t>() = reader.ReadInteger();
      break;
    case FieldKind::Int8:
      field.As<int8_t>() = static_cast<int8_t>(reader.ReadInteger());
      break;
    case FieldKind::Int16:
      field.As<int16_t>() = static_cast<int16_t>(reader.ReadInteger());
      break;
    case FieldKind::UInt8:
      field.As<uint8_t>() = static_cast<uint8_t>(reader.ReadInteger());
      break;
    case FieldKind::UInt16:
      field.As<uint16_t>() = static_cast<uint16_t>(reader.ReadInteger());
      break;
    case FieldKind::UInt32:
      field.As<uint32_t>() = static_cast<uint32_t>(reader.ReadInt64());
      break;
    case FieldKind::Boolean:
      field.As<bool>() = reader.ReadBoolean();
      break;
    case FieldKind::ByteBool:
      field.As<uint8_t>() = reader.ReadBoolean() ? 1 : 0;
      break;
    case FieldKind::WordBool:
      field.As<uint16_t>() = reader.ReadBoolean() ? 1 : 0;
      break;
    case FieldKind::LongBool:
      field.As<uint32_t>() = reader.ReadBoolean() ? 1 : 0;
      break;
    case FieldKind::Char: {
      std::string text = reader.ReadString();
      // Only the first character is kept; an empty string gives '\0'.
      field.As<char>() = text.empty() ? '\0' : text[0];
      break;
    }
    case FieldKind::Real:
    case FieldKind::Double:
      // Real and Double narrow the float read to double; Extended keeps it as long double.
      field.As<double>() = static_cast<double>(reader.ReadFloat());
      break;
    case FieldKind::Extended:
      field.As<long double>() = reader.ReadFloat();
      break;
    case FieldKind::Single:
      field.As<float>() = reader.ReadSingle();
      break;
    case FieldKind::DateTime:
    case FieldKind::Date:
    case FieldKind::Time:
      field.As<double>() = reader.ReadDate();
      break;
    case FieldKind::Variant:
      field.As<Variant>() = reader.ReadVariant();
      break;
    case FieldKind::Bytes:
      reader.ReadBinary(field.address, static_cast<size_t>(field.extra));
      break;
    default:
      reader.ReadBinary(field.address, FieldKindSize(field.kind));
      break;
  }
}

void WriteFieldObject(TObjWriter& writer, const FieldDecl& field) {
  switch (field.kind) {
    case FieldKind::Component:
      ComponentFieldError(field);
    case FieldKind::Object:
      // A field that holds nothing, or nothing persistent, is not written: a lone 0x00
      // here would end the list of records.
      if (auto* object = dynamic_cast<const TBaseObject*>(field.object.Get())) {
        writer.WriteObject(object, StreamFieldName(field.name));
      }
      break;
    case FieldKind::ObjectList:
      // An empty list field is not written at all.
      if (TObject* list = field.object.Get()) {
        TListContainer container;
        container.Attach(list);
        writer.WriteObject(&container, StreamFieldName(field.name));
      }
      break;
    default:
      break;
  }
}

void ReadFieldObject(TObjReader& reader, const FieldDecl& field) {
  switch (field.kind) {
    case FieldKind::Component:
      ComponentFieldError(field);
    case FieldKind::Object: {
      // A null object is accepted and leaves the field empty; an object of a class the field does
      // not accept raises EReadError.
      std::unique_ptr<TBaseObject> object = reader.ReadObject();
      if (object != nullptr && !field.object.Accepts(object->ClassType())) {
        InvalidValue();
      }
      field.object.Set(std::move(object));
      break;
    }
    case FieldKind::ObjectList: {
      // A missing container raises EReadError; the list it holds must also be of a class the field
      // accepts.
      auto container = DowncastOwned<TListContainer>(reader.ReadObject());
      if (container == nullptr) {
        InvalidValue();
      }
      std::unique_ptr<TObject> list = container->TakeList();
      if (list != nullptr && !field.object.Accepts(list->ClassType())) {
        InvalidValue();
      }
      field.object.Set(std::move(list));
      break;
    }
    default:
      break;
  }
}

void CopyFieldValue(const FieldDecl& from, const FieldDecl& to) {
  switch (from.kind) {
    case FieldKind::Component:
      ComponentFieldError(from);
    case FieldKind::Object: {
      const auto* source = dynamic_cast<const TBaseObject*>(from.object.Get());
      // The object is copied by Clone, a full stream round trip; a null or non-TBaseObject source
      // leaves the target empty.
      std::unique_ptr<TBaseObject> copy = source != nullptr ? source->Clone() : nullptr;
      if (copy != nullptr && !to.object.Accepts(copy->ClassType())) {
        // The target is not changed before this throw, so a rejected class leaves its old value.
        throw EConvertError("Cannot assign a " + copy->ClassName() + " to a " +
                            to.object.fieldClass->Name());
      }
      to.object.Set(std::move(copy));
      break;
    }
    case FieldKind::ObjectList: {
      std::unique_ptr<TObject> copy;
      if (TObject* list = from.object.Get()) {
        TListContainer container;
        container.Attach(list);
        // Cloning the container deep-copies the list and its objects through the stream.
        copy = DowncastOwned<TListContainer>(container.Clone())->TakeList();
      }
      if (copy != nullptr && !to.object.Accepts(copy->ClassType())) {
        throw EConvertError("Cannot assign a " + copy->ClassName() + " to a " +
                            to.object.fieldClass->Name());
      }
      to.object.Set(std::move(copy));
      break;
    }
    case FieldKind::StringList: {
      TObject* source = from.object.Get();
      // The target is cleared first, so when no list can be created it ends empty.
      to.object.Clear();
      std::unique_ptr<TObject> copy = CreateListForField(to, ListTypeOf(source));
      if (copy != nullptr) {
        auto* persistentSource = dynamic_cast<const TPersistent*>(source);
        auto* persistentCopy = dynamic_cast<TPersistent*>(copy.get());
        // Persistent lists are copied with Assign; a plain TList shares the source's items, so the
        // copy is set not to own them.
        if (persistentSource != nullptr && persistentCopy != nullptr) {
          persistentCopy->Assign(*persistentSource);
        } else if (auto* sourceList = dynamic_cast<const TList*>(source)) {
          auto* list = static_cast<TList*>(copy.get());
          list->SetOwnsObjects(false);  // the items stay the source's
          for (int i = 0; i < sourceList->Count(); ++i) {
            list->Add(sourceList->Get(i));
          }
        }
      }
      to.object.Set(std::move(copy));
      break;
    }
    case FieldKind::String:
    case FieldKind::ScrambledString:
    case FieldKind::CharBuffer:
    case FieldKind::ShortString:
      to.As<std::string>() = from.As<std::string>();
      break;
    case FieldKind::Variant:
      to.As<Variant>() = from.As<Variant>();
      break;
    case FieldKind::Bytes:
      // Only the smaller of the two byte counts is copied; the rest of a larger target is
      // untouched.
      std::memcpy(to.address, from.address, static_cast<size_t>(std::min(from.extra, to.extra)));
      break;
    default:
      // TargetFinder only pairs fields of the same kind, so the source's size is also the
      // target's.
      std::memcpy(to.address, from.address, FieldKindSize(from.kind));
      break;
  }
}

// Only object-holding fields and CharBuffer are emptied; String, ShortString, ScrambledString and
// all numeric kinds keep their values.
void FreeFieldValue(const FieldDecl& field) {
  switch (field.kind) {
    case FieldKind::Component:
    case FieldKind::Object:
    case FieldKind::ObjectList:
    case FieldKind::StringList:
      field.object.Clear();
      break;
    case FieldKind::CharBuffer:
      field.As<std::string>().clear();
      break;
    default:
      break;
  }
}

}  // namespace base
