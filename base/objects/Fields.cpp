/*
 * Maps each field kind to the fixed width of its raw form, tells which kinds are held as object
 * references, and raises the error for a field whose C++ type does not fit its declared kind.
 */
#include "base/objects/Fields.h"

#include <string>

namespace base {

// Kinds without a case here, such as the object kinds, the string kinds, variant and raw bytes,
// get 0. The default branch of FieldTypeFits treats 0 as no fixed size, so no type fits those
// kinds by size.
size_t FieldKindSize(FieldKind kind) {
  switch (kind) {
    case FieldKind::Enumeration:
    case FieldKind::Int8:
    case FieldKind::UInt8:
    case FieldKind::Boolean:
    case FieldKind::ByteBool:
    case FieldKind::Char:
    case FieldKind::Set8:
      return 1;
    case FieldKind::Int16:
    case FieldKind::UInt16:
    case FieldKind::WordBool:
    case FieldKind::Set16:
      return 2;
    case FieldKind::Integer:
    case FieldKind::Int32:
    case FieldKind::UInt32:
    case FieldKind::LongBool:
    case FieldKind::Single:
    case FieldKind::Set32:
      return 4;
    // The class library's table gave the real (21) six bytes, but it is read and
    // written as an 8-byte double; copies use the same width.
    case FieldKind::Real:
    case FieldKind::Double:
    case FieldKind::Int64:
    case FieldKind::DateTime:
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::Set64:
      return 8;
    case FieldKind::Extended:
      return 10;
    case FieldKind::Set128:
      return 16;
    case FieldKind::Set256:
      return 32;
    default:
      return 0;
  }
}

bool IsObjectKind(FieldKind kind) {
  return kind == FieldKind::Component || kind == FieldKind::Object ||
         kind == FieldKind::ObjectList || kind == FieldKind::StringList;
}

// For a field Count declared as kind 9, the message reads "Field Count does not fit its kind 9".
void FieldDeclarer::MisfitField(std::string_view name, FieldKind kind) {
  throw EInvalidOperation("Field " + std::string(name) + " does not fit its kind " +
                          std::to_string(static_cast<int>(kind)));
}

}  // namespace base
