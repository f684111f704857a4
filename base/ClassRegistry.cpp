/*
 * Keeps one process-wide map from upper-cased class names and aliases to class descriptions,
 * guarded by a mutex that each entry point holds for all its work. Lookups upper-case the
 * requested name the same way, so "tobject" finds "TObject". Removing a class erases every key
 * that points at it, its aliases included.
 */
#include "base/ClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/AsciiCase.h"
#include "base/Exceptions.h"

namespace base {
namespace {

// Names are keyed upper-cased; the map keeps the class for each name or alias.
struct Registry {
  std::mutex mutex;
  std::map<std::string, const ClassInfo*> byName;
};

Registry& TheRegistry() {
  // A function-local static is built on first use, so a unit's start-up finds the registry ready
  // whatever the order of initialisation.
  static Registry registry;
  return registry;
}

void EraseClassLocked(Registry& registry, const ClassInfo& info) {
  // Matches entries by pointer rather than by name, so a class's aliases go with it; the caller
  // must already hold the mutex.
  std::erase_if(registry.byName, [&](const auto& entry) { return entry.second == &info; });
}

}  // namespace

void RegisterClass(const ClassInfo& info) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto [it, inserted] = registry.byName.emplace(platform::UpperAscii(info.Name()), &info);
  if (!inserted && it->second != &info) {
    throw EFilerError("A class named " + info.Name() + " already exists");
  }
}

void RegisterClassAlias(const ClassInfo& info, std::string_view alias) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // operator[] overwrites, unlike RegisterClass's emplace, so an alias may take a name from
  // another class without any error.
  registry.byName[platform::UpperAscii(alias)] = &info;
}

void UnregisterClass(const ClassInfo& info) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  EraseClassLocked(registry, info);
}

const ClassInfo* GetClass(std::string_view name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.byName.find(platform::UpperAscii(name));
  return it != registry.byName.end() ? it->second : nullptr;
}

const ClassInfo& FindClass(std::string_view name) {
  const ClassInfo* info = GetClass(name);
  if (info == nullptr) {
    throw EClassNotFound("Class " + std::string(name) + " not found");
  }
  return *info;
}

void RegisterObjectClasses(std::initializer_list<const ClassInfo*> classes) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const ClassInfo* info : classes) {
    std::string key = platform::UpperAscii(info->Name());
    auto it = registry.byName.find(key);
    if (it != registry.byName.end() && it->second != info) {
      // The displaced class loses every name and alias it held, not only this key.
      EraseClassLocked(registry, *it->second);
    }
    registry.byName[key] = info;
  }
}

void UnregisterObjectClasses(std::initializer_list<const ClassInfo*> classes) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const ClassInfo* info : classes) {
    EraseClassLocked(registry, *info);
  }
}

std::unique_ptr<TObject> CreateObjectOfClass(std::string_view name) {
  return FindClass(name).Create();
}

}  // namespace base
