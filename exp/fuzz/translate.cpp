// Translates and evaluates arbitrary texts with the whole function library: no crash, no
// hang, no unbounded growth. Functions that would start programs or show dialogs reach
// inert stand-ins, the registry lives in a private folder, and each text gets a bounded
// number of loop passes and user-defined calls.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Dialogs.h"
#include "base/Exceptions.h"
#include "base/objects/Persistence.h"
#include "base/objects/Stream.h"
#include "exp/OrvExp.h"
#include "exp/ShellProcesses.h"
#include "platform/Registry.h"

namespace {

class InertProcesses : public expr::TShellProcesses {
 public:
  int ShellOpen(const std::string&, const std::string&, int) override {
    return expr::kShellFileNotFound;
  }
  bool RunAndWait(const std::string&, int) override { return false; }
};

// Answers like the headless default without writing every message to the terminal.
class QuietDialogs : public base::DialogProvider {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned flags) override {
    return base::DefaultButton(flags);
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  void MessageBeep(unsigned) override {}
};

void Start() {
  expr::StartUnits();
  expr::SetShellProcesses(std::make_unique<InertProcesses>());
  base::SetDialogProvider(std::make_unique<QuietDialogs>());
  platform::SetRegistryDirectory(std::filesystem::temp_directory_path() /
                                 ("nimbrel-fuzz-registry-" + std::to_string(getpid())));
  expr::EvalLimits().MaxTextSize = 1 << 16;
  expr::EvalLimits().MaxCallDepth = 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    Start();
    return true;
  }();
  (void)started;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    expr::EvalLimits().StepsLeft = 2000;
    expr::TExpressionPtr tree = expr::CompileExp(text);
    if (tree) {
      tree->Evaluate(-1);
      // Again, through what the first evaluation prepared.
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
  // Variables left by one input must not feed the next: a name built from "_VarList"
  // would grow with every input that stores one.
  expr::TVarList& globals = *expr::GlobalVars();
  for (int i = globals.Count() - 1; i >= 0; --i)
    if (globals.Name(i) != "YES" && globals.Name(i) != "NO")
      globals.SetVar(globals.Name(i), nullptr);
  return 0;
}
