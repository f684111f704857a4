// The process-wide class registry: the virtual constructors that readers use to build
// an object from the class name found in a stream. Names compare without regard to
// letter case, as the class library's did. Units register their classes from their
// start-up function and unregister them at the end.
#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

#include "base/Classes.h"

namespace base {

// Raises EFilerError "A class named <name> already exists" when a different class
// holds the name; registering the same class again does nothing.
void RegisterClass(const ClassInfo& info);
// A second name for a class; replaces whatever the alias named before.
void RegisterClassAlias(const ClassInfo& info, std::string_view alias);
// Removes the class and every alias that names it.
void UnregisterClass(const ClassInfo& info);

// The class registered under the name (or alias), or nullptr.
const ClassInfo* GetClass(std::string_view name);
// As GetClass; EClassNotFound "Class <name> not found" when nothing holds the name.
const ClassInfo& FindClass(std::string_view name);

// Registers each class, first unregistering a different class that holds its name.
void RegisterObjectClasses(std::initializer_list<const ClassInfo*> classes);
void UnregisterObjectClasses(std::initializer_list<const ClassInfo*> classes);

// Creates an object of the registered class; EClassNotFound when none holds the name.
std::unique_ptr<TObject> CreateObjectOfClass(std::string_view name);

}  // namespace base
