// Field declarations of persistent objects. A class derived from TBaseObject declares
// its fields once, in DefineFields, by calling the visitor once per field; freeing,
// copying, cloning and the object stream all work from that one declaration.
//
// The C++ type each kind's field must have (checked when the field is declared):
//   1 component           none here: declaring one is allowed, using it raises EFilerError
//   2 object              std::unique_ptr<T>, T derived from TBaseObject
//   3 list of objects     std::unique_ptr<L>, L a list class (TStoredStrList, TStringList, TList,
//   ...) 4, 5, 7, 35 strings   std::string (kind 35 holds at most 255 bytes when read) 6 string
//   list         std::unique_ptr<L>, L as for kind 3 8 enumeration         uint8_t, names in the
//   declaration 9, 12 / 10 / 11       int32_t / int8_t / int16_t 13 / 14 / 15          uint8_t /
//   uint16_t / uint32_t 16 / 17 / 18 / 19     bool / uint8_t / uint16_t / uint32_t 20 character
//   char 21, 23, 26, 27, 28    double;  22 float;  24 long double (80-bit extended) 25 any 8-byte
//   trivially copyable type (e.g. int64_t) 29..34 sets           any trivially copyable type of 1,
//   2, 4, 8, 16 or 32 bytes 37 variant            Variant 38 raw bytes          any trivially
//   copyable type; its size is the declared size
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Variant.h"

namespace base {

class TObjReader;

enum class FieldMode : uint8_t { Free = 2, Write = 3, Read = 4 };

enum class FieldKind : uint8_t {
  Component = 1,
  Object = 2,
  ObjectList = 3,
  String = 4,
  ScrambledString = 5,
  StringList = 6,
  CharBuffer = 7,
  Enumeration = 8,
  Integer = 9,
  Int8 = 10,
  Int16 = 11,
  Int32 = 12,
  UInt8 = 13,
  UInt16 = 14,
  UInt32 = 15,
  Boolean = 16,
  ByteBool = 17,
  WordBool = 18,
  LongBool = 19,
  Char = 20,
  Real = 21,
  Single = 22,
  Double = 23,
  Extended = 24,
  Int64 = 25,
  DateTime = 26,
  Date = 27,
  Time = 28,
  Set8 = 29,
  Set16 = 30,
  Set32 = 31,
  Set64 = 32,
  Set128 = 33,
  Set256 = 34,
  ShortString = 35,
  Variant = 37,
  Bytes = 38,
};

// Bytes a kind's raw form holds (tag Binary); 0 for kinds without a fixed size.
size_t FieldKindSize(FieldKind kind);
bool IsObjectKind(FieldKind kind);  // 1, 2, 3, 6: the field is an ObjectRef
// Kinds 4 and above are written as name-value pairs; 1 to 3 as nested records.
inline bool IsFirstPassKind(FieldKind kind) {
  return static_cast<int>(kind) >= 4;
}

// An object-holding field seen through its owner: read it, replace it (the old object
// is freed), and the class it may hold. Valid while the object that declared it lives.
struct ObjectRef {
  void* field = nullptr;
  TObject* (*get)(void* field) = nullptr;
  void (*set)(void* field, std::unique_ptr<TObject> object) = nullptr;
  const ClassInfo* fieldClass = nullptr;

  TObject* Get() const { return get(field); }
  bool Accepts(const ClassInfo& info) const { return info.InheritsFrom(*fieldClass); }
  // The object must be accepted (or empty).
  void Set(std::unique_ptr<TObject> object) const { set(field, std::move(object)); }
  void Clear() const { set(field, nullptr); }
};

template <class T>
ObjectRef RefTo(std::unique_ptr<T>& field) {
  return ObjectRef{&field,
                   [](void* f) -> TObject* { return static_cast<std::unique_ptr<T>*>(f)->get(); },
                   [](void* f, std::unique_ptr<TObject> object) {
                     *static_cast<std::unique_ptr<T>*>(f) = DowncastOwned<T>(std::move(object));
                   },
                   &T::StaticClass()};
}

// A field that always holds an object: emptying it (a stream record that yields no
// object, free mode) leaves a new empty T, so the owner's accessors can rely on it at any
// point of a read, including when a failed read destroys the half-read owner.
template <class T>
ObjectRef RefToKept(std::unique_ptr<T>& field) {
  return ObjectRef{&field,
                   [](void* f) -> TObject* { return static_cast<std::unique_ptr<T>*>(f)->get(); },
                   [](void* f, std::unique_ptr<TObject> object) {
                     std::unique_ptr<T> kept = DowncastOwned<T>(std::move(object));
                     *static_cast<std::unique_ptr<T>*>(f) =
                         kept != nullptr ? std::move(kept) : std::make_unique<T>();
                   },
                   &T::StaticClass()};
}

// One declared field as the callback sees it.
struct FieldDecl {
  std::string_view name;
  FieldKind kind = FieldKind::String;
  FieldMode mode = FieldMode::Write;
  bool hasValue = false;
  void* address = nullptr;  // the field, for kinds that are not objects
  ObjectRef object;         // the field, for kinds 1, 2, 3 and 6
  int extra = 0;            // kind 6: list type (0 = from the object); kind 38: size
  std::string_view names;   // kind 8: comma-separated value names

  template <class T>
  T& As() const {
    return *static_cast<T*>(address);
  }
};

// The callback of DefineFields. The visitor receives the fields in declaration order.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(const FieldDecl& field) = 0;
  // The one field name the visitor is looking for, when it looks for one (the reader
  // does): a class that declares many fields by position may declare only that one.
  virtual std::optional<std::string_view> WantedName() const { return std::nullopt; }
  // The reader whose record is being read, when the visitor is a reader's.
  virtual TObjReader* Reader() const { return nullptr; }
};

template <class T>
bool FieldTypeFits(FieldKind kind) {
  switch (kind) {
    case FieldKind::String:
    case FieldKind::ScrambledString:
    case FieldKind::CharBuffer:
    case FieldKind::ShortString:
      return std::is_same_v<T, std::string>;
    case FieldKind::Enumeration:
    case FieldKind::UInt8:
    case FieldKind::ByteBool:
      return std::is_same_v<T, uint8_t>;
    case FieldKind::Integer:
    case FieldKind::Int32:
      return std::is_same_v<T, int32_t>;
    case FieldKind::Int8:
      return std::is_same_v<T, int8_t>;
    case FieldKind::Int16:
      return std::is_same_v<T, int16_t>;
    case FieldKind::UInt16:
    case FieldKind::WordBool:
      return std::is_same_v<T, uint16_t>;
    case FieldKind::UInt32:
    case FieldKind::LongBool:
      return std::is_same_v<T, uint32_t>;
    case FieldKind::Boolean:
      return std::is_same_v<T, bool>;
    case FieldKind::Char:
      return std::is_same_v<T, char>;
    case FieldKind::Real:
    case FieldKind::Double:
    case FieldKind::DateTime:
    case FieldKind::Date:
    case FieldKind::Time:
      return std::is_same_v<T, double>;
    case FieldKind::Single:
      return std::is_same_v<T, float>;
    case FieldKind::Extended:
      return std::is_same_v<T, long double>;
    case FieldKind::Variant:
      return std::is_same_v<T, base::Variant>;
    case FieldKind::Bytes:
      return std::is_trivially_copyable_v<T>;
    default:
      return std::is_trivially_copyable_v<T> && !IsObjectKind(kind) &&
             FieldKindSize(kind) == sizeof(T) && sizeof(T) > 0;
  }
}

// Declares fields to a visitor with their C++ types checked against their kinds:
//
//   void TFoo::DefineFields(FieldMode mode, FieldVisitor& visitor) {
//     TBaseObject::DefineFields(mode, visitor);
//     FieldDeclarer fields(mode, visitor);
//     fields.Value("Name", FieldKind::String, FName, !FName.empty());
//     fields.Object("Child", FieldKind::Object, FChild, FChild != nullptr);
//   }
class FieldDeclarer {
 public:
  FieldDeclarer(FieldMode mode, FieldVisitor& visitor) : mode_(mode), visitor_(visitor) {}
  FieldMode Mode() const { return mode_; }
  FieldVisitor& Visitor() const { return visitor_; }

  template <class T>
  void Value(std::string_view name, FieldKind kind, T& field, bool hasValue) {
    if (!FieldTypeFits<T>(kind) || kind == FieldKind::Enumeration) {
      MisfitField(name, kind);
    }
    FieldDecl decl = Decl(name, kind, hasValue);
    decl.address = &field;
    if (kind == FieldKind::Bytes) {
      decl.extra = static_cast<int>(sizeof(T));
    }
    visitor_.Visit(decl);
  }

  void Enumeration(std::string_view name, uint8_t& field, std::string_view names, bool hasValue) {
    FieldDecl decl = Decl(name, FieldKind::Enumeration, hasValue);
    decl.address = &field;
    decl.names = names;
    visitor_.Visit(decl);
  }

  template <class T>
  void Object(std::string_view name, FieldKind kind, std::unique_ptr<T>& field, bool hasValue,
              int extra = 0) {
    Ref(name, kind, RefTo(field), hasValue, extra);
  }

  // An object field that is never empty (RefToKept).
  template <class T>
  void KeptObject(std::string_view name, FieldKind kind, std::unique_ptr<T>& field, bool hasValue,
                  int extra = 0) {
    Ref(name, kind, RefToKept(field), hasValue, extra);
  }

  void Ref(std::string_view name, FieldKind kind, const ObjectRef& ref, bool hasValue,
           int extra = 0) {
    if (!IsObjectKind(kind)) {
      MisfitField(name, kind);
    }
    FieldDecl decl = Decl(name, kind, hasValue);
    decl.object = ref;
    decl.extra = extra;
    visitor_.Visit(decl);
  }

 private:
  FieldDecl Decl(std::string_view name, FieldKind kind, bool hasValue) const {
    FieldDecl decl;
    decl.name = name;
    decl.kind = kind;
    decl.mode = mode_;
    decl.hasValue = hasValue;
    return decl;
  }
  [[noreturn]] static void MisfitField(std::string_view name, FieldKind kind);

  FieldMode mode_;
  FieldVisitor& visitor_;
};

}  // namespace base
