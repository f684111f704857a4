/*
 * Checks the eval command's arguments and hands them to the expression evaluator, after starting
 * its units.
 */
#include "exp/EvalCommand.h"
#include "cli/Nimbrelctl.h"
#include "exp/OrvExp.h"

namespace cli {
namespace {

constexpr const char* kEvalUsage =
    "usage: nimbrelctl eval EXPRESSION...\n"
    "  evaluates each expression in turn with the whole function library and prints\n"
    "  its type, a tab and its value; the texts are in the system code page\n";

}  // namespace

int RunEvalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kEvalUsage;
    return kExitUsage;
  }
  // A --help given among other expressions is passed on as an expression.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kEvalUsage;
    return kExitDone;
  }
  expr::StartUnits();
  return expr::RunEvalCommand(args, out, err);
}

}  // namespace cli
