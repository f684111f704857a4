#include "cli/Nimbrelctl.h"

namespace cli {

namespace {

constexpr const char* kUsage =
    "usage: nimbrelctl line list [--phonebook FILE]\n"
    "       nimbrelctl line dial ENTRY [USER [PASSWORD]] [--phonebook FILE]\n"
    "       nimbrelctl line hangup ENTRY [--phonebook FILE]\n"
    "       nimbrelctl eval TEXT...\n"
    "\n"
    "  list     every phone-book entry on its own line, with a tab and \"connected\"\n"
    "           after an entry whose line is up\n"
    "  dial     dials ENTRY, printing each state as it is reached; exit 0 once connected\n"
    "  hangup   hangs ENTRY's line up; exit 1 when it has none\n"
    "  --phonebook FILE   use FILE instead of the default phone book\n"
    "  eval     evaluates each expression TEXT in turn, printing its type, a tab and its\n"
    "           value; a TEXT that does not translate gives \"error\", its code and text\n"
    "           on the error stream and exit 2\n";

}  // namespace

int RunNimbrelctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "eval") {
    const int status = RunEvalCommand({args.begin() + 1, args.end()}, out, err);
    if (status == kExitUsage && args.size() == 1)
      err << kUsage;
    return status;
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
