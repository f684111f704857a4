#include "exp/EvalCommand.h"

#include "cli/Nimbrelctl.h"
#include "exp/OrvExp.h"

namespace cli {

int RunEvalCommand(const std::vector<std::string>& texts, std::ostream& out, std::ostream& err) {
  if (texts.empty())
    return kExitUsage;
  expr::StartUnits();
  const int status = expr::RunEvalCommand(texts, out, err);
  expr::EndUnits();
  return status;
}

}  // namespace cli
