/*
 * Dispatches nimbrelctl's command line to one of the functions in kCommands. RunNimbrelctl first
 * collects leading value options and handles the top-level --help and --version. It then finds the
 * command by name and appends the leading options to the command's own arguments. For send and
 * listen, it first strips --secret-file and installs that bus access as the process default.
 */
#include "cli/Nimbrelctl.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "agent/ProgramOptions.h"
#include "cli/BusNotifier.h"
#include "ipc/BusCommands.h"
#include "ipc/MailSlotNotify.h"

namespace cli {

namespace {

using CommandFunction = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

// name is matched against the command word, and synopsis is printed as one usage line.
struct Command {
  std::string_view name;
  CommandFunction run;
  std::string_view synopsis;
};

// One row per command, in the order the usage lists them.
constexpr std::array kCommands{
    Command{"line", RunLineCommand,
            "line list|dial ENTRY [USER] [--password-stdin|--password-file FILE]|hangup ENTRY "
            "[--phonebook FILE]"},
    Command{"connect", RunConnectCommand,
            "connect [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]"},
    Command{"disconnect", RunDisconnectCommand,
            "disconnect [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]"},
    Command{"status", RunStatusCommand,
            "status [--json] [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]"},
    Command{"password", RunPasswordCommand, "password encipher|decipher TEXT"},
    Command{"packet", RunPacketCommand, "packet encode [OPTIONS] | packet decode HEX"},
    Command{"send", ipc::RunSendCommand,
            "send CODE [TEXT] [--to NAME] [--mailbox NAME] [--secret-file FILE]"},
    Command{"listen", ipc::RunListenCommand,
            "listen [--count N] [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]"},
    Command{"eval", RunEvalCommand, "eval EXPRESSION..."},
};

// Options that may stand before the command word; they belong to the command.
constexpr std::array<std::string_view, 3> kLeadingValueOptions{"--phonebook", "--mailbox",
                                                               "--secret-file"};

// send and listen make the process's default notifier and know no secret of their own:
// takes "--secret-file FILE" out of their arguments and gives that notifier the secret
// (or the one NIMBREL_BUS_SECRET_FILE names). False, with the reason on err, when the
// file cannot be used.
bool UseSecretOfArguments(std::vector<std::string>& args, std::ostream& err) {
  std::string file;
  // Both the "--secret-file FILE" form and the "--secret-file=FILE" form are erased, and the last
  // one given wins. A trailing "--secret-file" with no value is left in args.
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--secret-file" && it + 1 != args.end()) {
      file = *(it + 1);
      it = args.erase(it, it + 2);
    } else if (it->rfind("--secret-file=", 0) == 0) {
      file = it->substr(std::string_view("--secret-file=").size());
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  // This is called even when file is empty, so that NIMBREL_BUS_SECRET_FILE is still consulted.
  auto access = BusAccessFromSecretFile(file, err);
  if (!access)
    return false;
  ipc::SetDefaultBusAccess(std::move(*access));
  return true;
}

void PrintUsage(std::ostream& stream) {
  stream << "usage: nimbrelctl COMMAND [ARGUMENTS]   (nimbrelctl COMMAND --help for more)\n"
         << "       nimbrelctl --version\n";
  for (const Command& command : kCommands)
    stream << "  nimbrelctl " << command.synopsis << "\n";
}

bool IsLeadingValueOption(std::string_view arg) {
  return std::find(kLeadingValueOptions.begin(), kLeadingValueOptions.end(), arg) !=
         kLeadingValueOptions.end();
}

bool IsLeadingOptionWithValue(std::string_view arg) {
  return std::any_of(kLeadingValueOptions.begin(), kLeadingValueOptions.end(),
                     [&](std::string_view option) {
                       // The '=' must follow the name directly, so "--mailboxes=x" does not match
                       // "--mailbox".
                       return arg.size() > option.size() &&
                              arg.substr(0, option.size()) == option && arg[option.size()] == '=';
                     });
}

}  // namespace

int RunNimbrelctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> leading;
  std::size_t i = 0;
  // The loop stops at the first argument that is not a leading option. A value option standing
  // last without its value also stops it, so "nimbrelctl --mailbox" reports "unknown command
  // --mailbox".
  for (; i < args.size(); ++i) {
    if (IsLeadingOptionWithValue(args[i])) {
      leading.push_back(args[i]);
    } else if (IsLeadingValueOption(args[i]) && i + 1 < args.size()) {
      leading.push_back(args[i]);
      leading.push_back(args[++i]);
    } else {
      break;
    }
  }
  // A line holding only leading options, or nothing at all, is a usage error.
  if (i == args.size()) {
    PrintUsage(err);
    return kExitUsage;
  }
  // Only a --help standing at the command word's place is handled here. One after the command word
  // goes to the command's own usage.
  if (args[i] == "--help" || args[i] == "-h") {
    PrintUsage(out);
    return kExitDone;
  }
  if (args[i] == "--version") {
    out << "nimbrelctl " << agent::BuildVersion() << "\n";
    return kExitDone;
  }
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const Command& c) { return c.name == args[i]; });
  if (command == kCommands.end()) {
    err << "nimbrelctl: unknown command " << args[i] << "\n";
    PrintUsage(err);
    return kExitUsage;
  }
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  // Leading options go after the command's own arguments. For example, "--mailbox m status --json"
  // runs status with "--json", "--mailbox", "m".
  rest.insert(rest.end(), leading.begin(), leading.end());
  // The secret is taken out before run, so the argument parsing of send and listen never sees
  // --secret-file.
  if ((command->name == "send" || command->name == "listen") && !UseSecretOfArguments(rest, err))
    return kExitFailed;
  return command->run(rest, out, err);
}

}  // namespace cli
