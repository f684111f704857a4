/*
 * A case-insensitive registry of function names, kept in a vector in registration order. Every
 * lookup upper-cases the ASCII letters of the name and scans the vector from the start.
 * RegisterFunction reuses an existing entry in place, while RegisterCustomFunction removes the
 * name and appends it, taking ownership of the definition. CreateFunction builds a node of the
 * registered class and binds a user definition to it when the node is a TFunction.
 */
#include "exp/FunctionList.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "base/Exceptions.h"

namespace expr {

// Both register methods reuse or remove an existing key, so at most one entry matches; "sum" and
// "Sum" both look up "SUM".
const TFunctionList::Entry* TFunctionList::Find(std::string_view name) const {
  std::string key = platform::UpperAscii(name);
  for (const Entry& entry : FEntries)
    if (entry.Key == key)
      return &entry;
  return nullptr;
}

void TFunctionList::RegisterFunction(std::string_view name, TExpressionClass functionClass) {
  if (const Entry* found = Find(name)) {
    // The entry keeps its index and any Definition it already owns; only the class changes.
    const_cast<Entry*>(found)->Info.FunctionClass = functionClass;
    return;
  }
  FEntries.push_back(Entry{platform::UpperAscii(name), TFuncionRegisterInfo{functionClass, nullptr}});
}

void TFunctionList::RegisterCustomFunction(std::string_view name, TExpressionPtr definition) {
  std::string key = platform::UpperAscii(name);
  // Any earlier definition of the name is destroyed here, and the indices used by Name and
  // FunctionClass of later entries shift down by one.
  std::erase_if(FEntries, [&](const Entry& entry) { return entry.Key == key; });
  // Before SetCustomCallClass is called, the class stored here is null, so CreateFunction returns
  // nothing for this name.
  FEntries.push_back(Entry{key, TFuncionRegisterInfo{FCustomCallClass, std::move(definition)}});
}

TExpressionClass TFunctionList::FindFunctionClass(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry ? entry->Info.FunctionClass : nullptr;
}

TExpression* TFunctionList::FindCustomFunction(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry ? entry->Info.Definition.get() : nullptr;
}

TExpressionPtr TFunctionList::CreateFunction(std::string_view name) const {
  const Entry* entry = Find(name);
  if (!entry || !entry->Info.FunctionClass)
    return nullptr;
  TExpressionPtr node = CreateExpression(*entry->Info.FunctionClass);
  if (entry->Info.Definition) {
    // The name is passed as the caller wrote it, not upper-cased. A node that is not a TFunction
    // is returned without its definition.
    if (auto* call = dynamic_cast<TFunction*>(node.get()))
      call->BindDefinition(name, entry->Info.Definition.get());
  }
  return node;
}

void RegisterFunctions(TFunctionList& list, std::span<const std::string> names,
                       std::span<const TExpressionClass> classes) {
  // The lengths are checked before any call, so a mismatch registers nothing.
  if (names.size() != classes.size())
    throw base::EInvalidOperation("RegisterFunctions: names and classes differ in length");
  for (std::size_t i = 0; i < names.size(); ++i)
    list.RegisterFunction(names[i], classes[i]);
}

}  // namespace expr
