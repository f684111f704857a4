/*
 * Translates and evaluates each command-line text in turn, printing its type and value, and stops
 * with a nonzero result at the first text that fails.
 */
#include "exp/EvalCommand.h"

#include <exception>

#include "exp/OrvExp.h"

namespace expr {

int RunEvalCommand(std::span<const std::string> texts, std::ostream& out, std::ostream& err) {
  for (const std::string& text : texts) {
    try {
      TExpressionPtr tree = CompileExp(text);
      if (!tree) {
        // With no translator the error line carries code 0 and an empty message.
        const TExpTranslator* translator = ExpTranslator();
        err << "error\t" << (translator ? translator->ErrorCode() : 0) << '\t'
            << (translator ? translator->ErrorText() : std::string()) << '\n';
        return 2;
      }
      // Stamp -1 passes BeginEvaluate's memo test every time, so the whole tree is computed fresh.
      tree->Evaluate(-1);
      out << DataTypeName(tree->DataType()) << '\t' << tree->AsString() << '\n';
    } catch (const std::exception& error) {
      err << error.what() << '\n';
      return 1;
    }
  }
  return 0;
}

}  // namespace expr
