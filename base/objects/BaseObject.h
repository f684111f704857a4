// TBaseObject: the base of every persistent object of the system. A class declares its
// fields once in DefineFields (see Fields.h); freeing, copying between objects, cloning
// and the object stream (TObjWriter / TObjReader) are derived from that declaration.
//
// Fields are held by C++ types that free themselves (std::unique_ptr, std::string), so
// destruction needs no declaration; FreeFields runs the declaration in free mode for a
// class that wants to empty its fields explicitly.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/Classes.h"
#include "base/objects/Fields.h"

namespace base {

class TObjWriter;
class TObjReader;

class TBaseObject : public TPersistent {
  NIMBREL_CLASS(TBaseObject, TPersistent)

  virtual std::string GetClassName() const { return ClassName(); }

  // Called by the writer before the fields and after the sub-objects; by the reader
  // before the fields and after the sub-objects.
  virtual void BeforeWrite(TObjWriter& writer);
  virtual void AfterWrite(TObjWriter& writer);
  virtual void BeforeRead(TObjReader& reader);
  virtual void AfterRead(TObjReader& reader);

  // Empties one field by its kind: objects and lists freed, buffers emptied.
  virtual void FreeField(const FieldDecl& field);

  // Copies the declared fields of this object into `other`: those both objects have
  // from their nearest common persistent ancestor, limited to the ";"-separated names
  // when names is neither empty nor "*". Objects are cloned, lists copied.
  virtual void AssignFields(TBaseObject& other, std::string_view names) const;

  // Declares the fields; a derived class calls its parent's first. Mode Write is also
  // used to enumerate (copying, collecting names) and must not change the object.
  virtual void DefineFields(FieldMode mode, FieldVisitor& visitor);

  // To another persistent object: AssignFields with every common field.
  void AssignTo(TPersistent& dest) const override;

  // A new object of the same class with equal fields (written and read back).
  std::unique_ptr<TBaseObject> Clone() const;

  // Runs DefineFields in free mode with FreeField.
  void FreeFields();

  // DefineFields in write mode on a const object (write mode does not change it).
  void EnumerateFields(FieldVisitor& visitor) const;
};

template <class T>
std::unique_ptr<T> CloneAs(const T& object) {
  return DowncastOwned<T>(object.Clone());
}

}  // namespace base
