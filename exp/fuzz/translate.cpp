// Translates and evaluates arbitrary texts: no crash, no hang, no unbounded growth.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Exceptions.h"
#include "base/Persistence.h"
#include "base/Stream.h"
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
      // The tree's object stream reads back into a tree that evaluates as well.
      base::TMemoryStream stream;
      base::SaveObject(stream, tree.get());
      stream.Seek(0, base::SeekOrigin::Begin);
      if (auto read = base::DowncastOwned<expr::TExpression>(base::LoadObject(stream)))
        read->Evaluate(-1);
    } else {
      (void)expr::ExpTranslator()->ErrorText();
    }
  } catch (const base::Exception&) {
    // Conversion and evaluation errors are reported to the caller: expected.
  }
  return 0;
}
