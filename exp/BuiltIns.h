// Registration of the engine's built-in functions with the translator's registry.
#pragma once

#include "exp/FunctionList.h"

namespace expr {

// Registers every built-in name (read from the string table) with its class, in the
// order of the built-in table.
void RegisterBuiltInFunctions(TFunctionList& list);

}  // namespace expr
