/*
 * Implements TBaseObject's declaration-driven operations through small FieldVisitor classes that
 * DefineFields calls once per declared field. AssignFields first gathers the field names of the
 * two objects' common ancestor with NameCollector. FieldCopier then walks the source's fields and,
 * for each wanted name, runs the target's DefineFields with a TargetFinder, which copies into the
 * first target field of the same name and kind. FreeFields feeds FieldFreer in Free mode, and
 * Clone writes the object to a memory stream and reads it back.
 */
#include "base/objects/BaseObject.h"

#include <string>
#include <vector>

#include "platform/AsciiCase.h"
#include "base/objects/FieldValues.h"
#include "base/objects/Persistence.h"

namespace base {
namespace {

class NameCollector : public FieldVisitor {
 public:
  void Visit(const FieldDecl& field) override { names.emplace_back(field.name); }
  std::vector<std::string> names;
};

// Calls back with the target's field of one name (the first declared by that name).
class TargetFinder : public FieldVisitor {
 public:
  TargetFinder(const FieldDecl& source) : source_(source) {}
  void Visit(const FieldDecl& field) override {
    // Names match ignoring ASCII case and the kinds must be equal; done_ keeps a later target
    // field with the same name from being overwritten too.
    if (!done_ && field.kind == source_.kind && platform::SameTextAscii(field.name, source_.name)) {
      done_ = true;
      CopyFieldValue(source_, field);
    }
  }
  std::optional<std::string_view> WantedName() const override { return source_.name; }

 private:
  const FieldDecl& source_;
  bool done_ = false;
};

class FieldCopier : public FieldVisitor {
 public:
  FieldCopier(TBaseObject& target, const std::vector<std::string>& names)
      : target_(target), names_(names) {}
  void Visit(const FieldDecl& field) override {
    for (const std::string& name : names_) {
      if (platform::SameTextAscii(name, field.name)) {
        TargetFinder finder(field);
        // Write mode here only enumerates the target's fields; the target changes only through
        // CopyFieldValue in the finder.
        target_.DefineFields(FieldMode::Write, finder);
        return;
      }
    }
  }

 private:
  TBaseObject& target_;
  const std::vector<std::string>& names_;
};

class FieldFreer : public FieldVisitor {
 public:
  explicit FieldFreer(TBaseObject& object) : object_(object) {}
  void Visit(const FieldDecl& field) override { object_.FreeField(field); }

 private:
  TBaseObject& object_;
};

// The declared names of the nearest common persistent ancestor of two objects. An
// ancestor without a virtual constructor cannot be asked; the target answers instead.
std::vector<std::string> CommonFieldNames(const TBaseObject& a, const TBaseObject& b) {
  const ClassInfo& ancestor = CommonAncestor(a.ClassType(), b.ClassType());
  NameCollector collector;
  // When the ancestor is b's own class, or cannot be created, b's fields stand in. Otherwise a
  // temporary ancestor instance lists just the ancestor's fields, so fields added by either
  // subclass are left out.
  if (&ancestor == &b.ClassType() || !ancestor.CanCreate()) {
    b.EnumerateFields(collector);
  } else {
    auto instance = DowncastOwned<TBaseObject>(ancestor.Create());
    instance->EnumerateFields(collector);
  }
  return collector.names;
}

}  // namespace

void TBaseObject::BeforeWrite(TObjWriter&) {}
void TBaseObject::AfterWrite(TObjWriter&) {}
void TBaseObject::BeforeRead(TObjReader&) {}
void TBaseObject::AfterRead(TObjReader&) {}
void TBaseObject::DefineFields(FieldMode, FieldVisitor&) {}

void TBaseObject::FreeField(const FieldDecl& field) {
  FreeFieldValue(field);
}

void TBaseObject::FreeFields() {
  FieldFreer freer(*this);
  DefineFields(FieldMode::Free, freer);
}

void TBaseObject::EnumerateFields(FieldVisitor& visitor) const {
  const_cast<TBaseObject*>(this)->DefineFields(FieldMode::Write, visitor);
}

void TBaseObject::AssignFields(TBaseObject& other, std::string_view names) const {
  if (&other == this) {
    return;
  }
  std::vector<std::string> collected = CommonFieldNames(*this, other);
  std::vector<std::string> wanted;
  if (names.empty() || names == "*") {
    wanted = std::move(collected);
  } else {
    size_t start = 0;
    // Each ";"-separated piece is looked up in collected; for "Name;Size", start 0 gives "Name",
    // start 5 gives "Size", and start 10 passes the end. An empty piece, as from "A;;B" or a
    // trailing ";", is also looked up, and unknown names are dropped silently.
    while (start <= names.size()) {
      size_t end = std::min(names.find(';', start), names.size());
      std::string_view name = names.substr(start, end - start);
      for (const std::string& candidate : collected) {
        if (platform::SameTextAscii(candidate, name)) {
          wanted.push_back(candidate);
          break;
        }
      }
      start = end + 1;
    }
  }
  // No matching name means nothing is copied and the target is left untouched.
  if (wanted.empty()) {
    return;
  }
  FieldCopier copier(other, wanted);
  EnumerateFields(copier);
}

void TBaseObject::AssignTo(TPersistent& dest) const {
  // Only a TBaseObject destination gets field copying; any other goes to TPersistent's own
  // handling.
  if (auto* object = dynamic_cast<TBaseObject*>(&dest)) {
    AssignFields(*object, "");
    return;
  }
  TPersistent::AssignTo(dest);
}

// The copy goes through the stream, so a field whose stored condition is false is not written and
// keeps the new object's default.
std::unique_ptr<TBaseObject> TBaseObject::Clone() const {
  TMemoryStream stream;
  SaveObject(stream, this);
  stream.SetPosition(0);
  return LoadObject(stream);
}

}  // namespace base
