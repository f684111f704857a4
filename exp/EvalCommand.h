// The work of "nimbrelctl eval TEXT...": each text translated and evaluated in order in
// the same engine. Kept here so the command-line client only forwards its arguments.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace expr {

// Prints "<type>\t<value>" per text to out. A translation error prints
// "error\t<code>\t<ErrorText>" to err and gives 2; an exception while translating or
// evaluating prints its message to err and gives 1; otherwise 0. Stops at the first
// failing text. The engine must be started.
int RunEvalCommand(std::span<const std::string> texts, std::ostream& out, std::ostream& err);

}  // namespace expr
