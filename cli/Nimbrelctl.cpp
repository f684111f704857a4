#include "cli/Nimbrelctl.h"

#include "exp/EvalCommand.h"
#include "exp/OrvExp.h"

namespace cli {

namespace {

constexpr const char* kUsage =
    "usage: nimbrelctl line list [--phonebook FILE]\n"
    "       nimbrelctl line dial ENTRY [USER [PASSWORD]] [--phonebook FILE]\n"
    "       nimbrelctl line hangup ENTRY [--phonebook FILE]\n"
    "       nimbrelctl eval EXPRESSION...\n"
    "\n"
    "  list     every phone-book entry on its own line, with a tab and \"connected\"\n"
    "           after an entry whose line is up\n"
    "  dial     dials ENTRY, printing each state as it is reached; exit 0 once connected\n"
    "  hangup   hangs ENTRY's line up; exit 1 when it has none\n"
    "  eval     evaluates each expression in turn with the whole function library,\n"
    "           printing its type, a tab and its value\n"
    "  --phonebook FILE   use FILE instead of the default phone book\n";

}  // namespace

int RunNimbrelctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Expressions may begin with "-": everything after "eval" is an expression.
  if (!args.empty() && args[0] == "eval") {
    if (args.size() == 1) {
      err << "nimbrelctl: eval needs an expression\n" << kUsage;
      return kExitUsage;
    }
    expr::StartUnits();
    std::vector<std::string> texts(args.begin() + 1, args.end());
    return expr::RunEvalCommand(texts, out, err);
  }
  std::vector<std::string> words;
  std::string phoneBook;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return kExitDone;
    }
    if (arg == "--phonebook") {
      if (i + 1 == args.size()) {
        err << "nimbrelctl: --phonebook needs a file\n" << kUsage;
        return kExitUsage;
      }
      phoneBook = args[++i];
    } else if (arg.rfind("--phonebook=", 0) == 0) {
      phoneBook = arg.substr(12);
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      err << "nimbrelctl: unknown option " << arg << "\n" << kUsage;
      return kExitUsage;
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty() || words[0] != "line") {
    err << kUsage;
    return kExitUsage;
  }
  words.erase(words.begin());
  const int status = RunLineCommand(words, phoneBook, out, err);
  if (status == kExitUsage)
    err << kUsage;
  return status;
}

}  // namespace cli
