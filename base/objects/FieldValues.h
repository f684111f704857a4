// The field kinds table in code: how each kind's value is written, read, copied and
// freed. Used by the writer, the reader and TBaseObject; not part of the public face.
#pragma once

#include "base/objects/Fields.h"

namespace base {

class TObjWriter;
class TObjReader;

// First-pass kinds (4 and above): the value after the field name.
void WriteFieldValue(TObjWriter& writer, const FieldDecl& field);
void ReadFieldValue(TObjReader& reader, const FieldDecl& field);
// Second-pass kinds (1, 2, 3): the nested record named after the field.
void WriteFieldObject(TObjWriter& writer, const FieldDecl& field);
void ReadFieldObject(TObjReader& reader, const FieldDecl& field);
// Copies one field's value into the same field of another object.
void CopyFieldValue(const FieldDecl& from, const FieldDecl& to);
// Empties a field by its kind.
void FreeFieldValue(const FieldDecl& field);

[[noreturn]] void ComponentFieldError(const FieldDecl& field);

}  // namespace base
