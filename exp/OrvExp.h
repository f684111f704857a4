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
// built-in functions, and registers with the class registry every node class the
// translator or the function registry knows at that moment, and TVarList, so object
// streams can hold trees and variable lists. A unit that registers functions later
// registers their classes itself (base::RegisterObjectClasses). Idempotent; main thread
// only.
void StartUnits();
// Unregisters the classes, frees the translator, then GlobalVars, then ends the base
// units.
void EndUnits();

}  // namespace expr
