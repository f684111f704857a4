// The expression engine's public face: values and nodes, the translator, variables and
// the registry, and the engine's start-up and end.
#pragma once

#include "exp/Expression.h"
#include "exp/FunctionBases.h"
#include "exp/FunctionList.h"
#include "exp/Operators.h"
#include "exp/Translator.h"
#include "exp/Variables.h"

namespace expr {

// Starts the base units, then creates GlobalVars ("Yes", "No"), the translator and its
// built-in functions. Idempotent; main thread only.
void StartUnits();
// Frees the translator, then GlobalVars, then ends the base units.
void EndUnits();

}  // namespace expr
