/*
 * Implements the walk up the parent chain, the guard against building abstract classes, and the
 * double dispatch behind Assign.
 */
#include "base/Classes.h"

#include "base/Exceptions.h"

namespace base {

bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
  // Follows parent links until the root's null parent.
  for (const ClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (c == &other) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<TObject> ClassInfo::Create() const {
  if (factory_ == nullptr) {
    throw EInvalidOperation("Cannot create an instance of the abstract class " + name_);
  }
  return factory_();
}

const ClassInfo& CommonAncestor(const ClassInfo& a, const ClassInfo& b) {
  // Tries `a` itself first, then each ancestor in turn, so the first match is the nearest one.
  for (const ClassInfo* c = &a; c != nullptr; c = c->Parent()) {
    if (b.InheritsFrom(*c)) {
      return *c;
    }
  }
  return TObject::StaticClass();
}

const ClassInfo& TObject::StaticClass() {
  static const ClassInfo info("TObject", nullptr, ClassFactory<TObject>());
  return info;
}

void TPersistent::Assign(const TPersistent& source) {
  // The source decides how to copy itself. The base AssignTo hands failure back to the
  // destination, whose error names both classes.
  source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const {
  dest.AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
  std::string sourceName = source != nullptr ? source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

}  // namespace base
