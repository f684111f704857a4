// The small object model the rest of the base library stands on: a root class with a
// virtual destructor, the persistent base with Assign/AssignTo, and explicit class
// information (name, parent, virtual constructor).
//
// Every class of the model carries NIMBREL_CLASS(Self, Parent) at the top of its body.
// That gives it a ClassInfo built on first use (no static-initialiser registration: the
// class registry learns of classes only through explicit calls at unit start-up).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

class TObject;

// A class's run-time description: its name, its parent and, for concrete classes that
// can be built without arguments, its virtual constructor.
class ClassInfo {
 public:
  using Factory = std::unique_ptr<TObject> (*)();

  ClassInfo(std::string name, const ClassInfo* parent, Factory factory)
      : name_(std::move(name)), parent_(parent), factory_(factory) {}
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  const std::string& Name() const { return name_; }
  const ClassInfo* Parent() const { return parent_; }
  bool CanCreate() const { return factory_ != nullptr; }

  // True when this class is `other` or derives from it.
  bool InheritsFrom(const ClassInfo& other) const;

  // The virtual constructor; EInvalidOperation for a class that has none.
  std::unique_ptr<TObject> Create() const;

 private:
  std::string name_;
  const ClassInfo* parent_;
  Factory factory_;
};

// The nearest class both derive from (every class derives from TObject).
const ClassInfo& CommonAncestor(const ClassInfo& a, const ClassInfo& b);

template <class T>
constexpr ClassInfo::Factory ClassFactory() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    return []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); };
  } else {
    return nullptr;
  }
}

// Leaves the class body in `public:` access.
#define NIMBREL_CLASS(Self, Parent)                                    \
 public:                                                               \
  static const ::base::ClassInfo& StaticClass() {                      \
    static const ::base::ClassInfo info(#Self, &Parent::StaticClass(), \
                                        ::base::ClassFactory<Self>()); \
    return info;                                                       \
  }                                                                    \
  const ::base::ClassInfo& ClassType() const override {                \
    return StaticClass();                                              \
  }

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const ClassInfo& StaticClass();
  virtual const ClassInfo& ClassType() const { return StaticClass(); }

  const std::string& ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const ClassInfo& info) const { return ClassType().InheritsFrom(info); }
  template <class T>
  bool Is() const {
    return InheritsFrom(T::StaticClass());
  }
};

// The class library's persistent base: objects that can copy themselves to and from
// other objects. Assign asks the source to AssignTo this object; when neither side
// knows the other, the result is EConvertError "Cannot assign a <source> to a <dest>".
class TPersistent : public TObject {
  NIMBREL_CLASS(TPersistent, TObject)

  virtual void Assign(const TPersistent& source);
  virtual void AssignTo(TPersistent& dest) const;

 protected:
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

// Owning cast for objects made by a virtual constructor or a reader: the object when
// it is a T, otherwise it is freed and the result is empty.
template <class T>
std::unique_ptr<T> DowncastOwned(std::unique_ptr<TObject> object) {
  if (auto* typed = dynamic_cast<T*>(object.get())) {
    object.release();
    return std::unique_ptr<T>(typed);
  }
  return nullptr;
}

}  // namespace base
