// Translates and evaluates arbitrary texts: no crash, no hang, no unbounded growth.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Exceptions.h"
#include "exp/OrvExp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    expr::StartUnits();
    return true;
  }();
  (void)started;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    expr::TExpressionPtr tree = expr::CompileExp(text);
    if (tree) {
      tree->Evaluate(-1);
      (void)tree->AsString();
      expr::TExpressionPtr copy = tree->Clone();
      copy->Evaluate(-1);
    } else {
      (void)expr::ExpTranslator()->ErrorText();
    }
  } catch (const base::Exception&) {
    // Conversion and evaluation errors are reported to the caller: expected.
  }
  return 0;
}
