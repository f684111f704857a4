// The expression engine's public face: values and nodes, the translator, variables and
// the registry, and the engine's start-up and end.
#pragma once

#include "exp/EvalLimits.h"
#include "exp/Expression.h"
#include "exp/FuncControl.h"
#include "exp/FuncConversion.h"
#include "exp/FuncNumeric.h"
#include "exp/FuncSystem.h"
#include "exp/FuncText.h"
#include "exp/FunctionBases.h"
#include "exp/FunctionList.h"
#include "exp/Operators.h"
#include "exp/Translator.h"
#include "exp/Variables.h"

namespace expr {

// Starts the base units, then creates GlobalVars ("Yes", "No"), the translator and its
// built-in functions. Idempotent; main thread only.
void StartUnits();
// Frees the translator, then GlobalVars.
void EndUnits();

}  // namespace expr
