// Identifiers of the engine's texts in the program's string table: the built-in function
// names and the messages. The multi-language component replaces texts by identifier, so
// every user-visible text of the engine is read through LoadExpString.
#pragma once

#include <string>

namespace expr {

// Built-in function names, in registration order: kSidFunctionNames + index.
constexpr int kSidFunctionNames = 65104;
constexpr int kFunctionNameCount = 85;

// Translator messages for error codes 0..10; code 11 has its own identifier.
constexpr int kSidErrorMessages = 65189;
constexpr int kSidErrorNotEnoughArgs = 65209;
constexpr int kSidNoMatchingResult = 65210;
constexpr int kSidConfirmCaption = 65211;
constexpr int kSidTooComplex = 65212;
// Messages of the function library's evaluation limits and of "Argv".
constexpr int kSidCallsTooDeep = 65213;
constexpr int kSidArgvOutsideCall = 65214;
constexpr int kSidEvaluationLimit = 65215;

// The text of an identifier as the program's string table holds it (a language switch
// replaces it there), in the system code page; empty for an unknown identifier or
// before RegisterExpStrings.
std::string LoadExpString(int id);

// Identifier of the built-in name at index (0-based, registration order).
constexpr int FunctionNameId(int index) {
  return kSidFunctionNames + index;
}

// Registers the engine's texts with the string table of the module the engine is linked
// into, and takes them back.
void RegisterExpStrings();
void UnregisterExpStrings();

}  // namespace expr
