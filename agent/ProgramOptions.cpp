/*
 * Reads the command line in one pass and sorts the arguments into ours and Qt's. Ours are "--"
 * options and -h, looked up in a table whose entries point at the flag or string member each
 * option sets. Qt's are one-dash arguments and the plain words that follow them. After the pass
 * come the checks of option combinations, the --system locations, the trailing slash of the log
 * folder and the length of the socket path. The first problem ends the parse with an error line
 * instead of options.
 */
#include "agent/ProgramOptions.h"

#include <sys/un.h>

#include <string_view>

#include "agent/ControlChannel.h"

#ifndef NIMBREL_VERSION
#error "NIMBREL_VERSION must name the build's version (agent/CMakeLists.txt)"
#endif

namespace agent {

namespace {

// The longest path a Unix socket address holds; a longer one would be cut at bind time
// and the socket would appear somewhere nobody looks.
constexpr std::size_t kSocketPathLimit = sizeof(sockaddr_un::sun_path) - 1;

// A Flag sets a bool and takes no value; a Value stores a non-empty string.
enum class OptionKind { Flag, Value };

struct OptionSpec {
  std::string_view name;  // without the leading "--"
  OptionKind kind;
  // Only the pointer that matches kind is set; the parser dereferences the one kind selects.
  bool TProgramOptions::*flag;
  std::string TProgramOptions::*value;
};

constexpr OptionSpec kOptions[] = {
    {"headless", OptionKind::Flag, &TProgramOptions::Headless, nullptr},
    {"hidden", OptionKind::Flag, &TProgramOptions::Hidden, nullptr},
    {"help", OptionKind::Flag, &TProgramOptions::Help, nullptr},
    {"version", OptionKind::Flag, &TProgramOptions::Version, nullptr},
    {"control-group", OptionKind::Flag, &TProgramOptions::ControlGroup, nullptr},
    {"system", OptionKind::Flag, &TProgramOptions::System, nullptr},
    {"settings", OptionKind::Value, nullptr, &TProgramOptions::SettingsFile},
    {"phonebook", OptionKind::Value, nullptr, &TProgramOptions::PhoneBook},
    {"log-dir", OptionKind::Value, nullptr, &TProgramOptions::LogDir},
    {"control-socket", OptionKind::Value, nullptr, &TProgramOptions::ControlSocket},
};

// Exact, case-sensitive match. Null for any unknown name, including the empty name of "--" alone
// or "--=x".
const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.name == name)
      return &spec;
  }
  return nullptr;
}

// Fills what the command line left empty with the system service's locations.
void ApplySystemLocations(TProgramOptions& options) {
  // Only empty fields are filled, so a location given on the command line wins wherever --system
  // stands.
  if (options.SettingsFile.empty())
    options.SettingsFile = kSystemSettingsFile;
  if (options.PhoneBook.empty())
    options.PhoneBook = kSystemPhoneBook;
  if (options.LogDir.empty())
    options.LogDir = kSystemLogDir;
  if (options.ControlSocket.empty())
    options.ControlSocket = kSystemControlSocket;
  // --system always turns on the group access, whatever else was given.
  options.ControlGroup = true;
}

}  // namespace

TProgramOptionsResult ParseProgramOptions(const std::vector<std::string>& args) {
  TProgramOptions options;
  // Plain words belong to the Qt option just before them (-platform offscreen).
  bool afterQtOption = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Checked first, because as a one-dash argument it would otherwise go to Qt.
    if (arg == "-h") {
      options.Help = true;
      afterQtOption = false;
      continue;
    }
    if (!arg.starts_with("--")) {
      // A lone "-" is not taken as a Qt option: it is a plain word, and an error unless a Qt
      // option came before it.
      if (arg.size() > 1 && arg[0] == '-') {
        options.QtArguments.push_back(arg);
        afterQtOption = true;
      } else if (afterQtOption) {
        options.QtArguments.push_back(arg);
      } else {
        return "unexpected argument \"" + arg + "\"";
      }
      continue;
    }
    afterQtOption = false;
    // The name ends at the first '=', so "--settings=a=b" gives the name "settings" and the value
    // "a=b".
    const std::string_view body = std::string_view(arg).substr(2);
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const OptionSpec* spec = FindOption(name);
    if (!spec)
      return "unknown option \"" + std::string(arg) + "\"";
    if (spec->kind == OptionKind::Flag) {
      // Even an empty "--help=" is refused.
      if (equals != std::string_view::npos)
        return "--" + std::string(name) + " takes no value";
      options.*(spec->flag) = true;
      continue;
    }
    std::string value;
    if (equals != std::string_view::npos) {
      value = body.substr(equals + 1);
    } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
      value = args[++i];
    } else {
      return "--" + std::string(name) + " needs a value";
    }
    // Catches "--settings=" and an empty next argument.
    if (value.empty())
      return "--" + std::string(name) + " needs a value";
    // A repeated option overwrites the earlier value.
    options.*(spec->value) = std::move(value);
  }

  // The checks run after the loop, so the order of the options on the command line does not
  // matter.
  if (options.Headless && options.Hidden)
    return "--hidden starts the window hidden; with --headless there is no window";
  // Only the first argument left for Qt is named in the error.
  if (options.Headless && !options.QtArguments.empty())
    return "\"" + options.QtArguments.front() +
           "\" is not an option of nimbrel; with --headless there is no window to take it";
  // Filled before the slash is added; the system log folder already ends with one and stays as it
  // is. "--log-dir /tmp/logs" becomes "/tmp/logs/".
  if (options.System)
    ApplySystemLocations(options);
  if (!options.LogDir.empty() && !options.LogDir.ends_with('/'))
    options.LogDir += '/';
  // Checked after --system has filled its location, so the system path is measured too. One byte
  // of sun_path is left for the terminating NUL, and a path exactly at the limit passes.
  if (options.ControlSocket.size() > kSocketPathLimit)
    return "the control socket path is " + std::to_string(options.ControlSocket.size()) +
           " bytes long; a socket path holds at most " + std::to_string(kSocketPathLimit);
  return options;
}

std::string ProgramUsage() {
  // The raw string ends with the line break before its closing delimiter, as the header requires.
  return R"(Usage: nimbrel [OPTION]... [QT-OPTION]...
Shares one dial-up line among the computers of a LAN. Without --headless the program
shows its window and tray icon; with it, it runs without a display until it is stopped.

Options:
  --headless              run without a window; no display is needed
  --hidden                start with only the tray icon on show (as the desktop
                          session starts the program); without a system tray the
                          window shows all the same
  --settings FILE         the settings file (role, phone-book entry, credentials,
                          first day of the billing month)
  --phonebook FILE        the phone book of the dial-up lines
  --log-dir DIR           the folder of the monthly usage logs (M<year><month>.log)
  --control-socket PATH   the local control socket that nimbrelctl talks to
  --control-group         open the control socket to the group of its folder as well
  --system                the system service's locations (below) and --control-group;
                          options given as well win over them
  -h, --help              print this text and exit
  --version               print the version and exit
An option with a value is written "--name VALUE" or "--name=VALUE".

Qt options: arguments that begin with a single "-" (other than -h), and the words that
follow them, are passed to Qt, for instance "-platform offscreen" or "-style fusion".
With --headless they are errors.

Files (without --system):
  settings     nimbrel.ini beside the program when its folder is writable, else
               $XDG_CONFIG_HOME/nimbrel/nimbrel.ini (~/.config/nimbrel/nimbrel.ini)
  phone book   rasphone.pbk beside the program when its folder is writable, else
               $XDG_CONFIG_HOME/nimbrel/rasphone.pbk
  usage logs   beside the program when its folder is writable, else
               $XDG_DATA_HOME/nimbrel/ (~/.local/share/nimbrel/)
  control      $NIMBREL_CONTROL_SOCKET, else $XDG_RUNTIME_DIR/nimbrel/control
Files with --system:
  settings     /etc/nimbrel/nimbrel.ini
  phone book   /etc/nimbrel/rasphone.pbk
  usage logs   /var/lib/nimbrel/logs/
  control      /run/nimbrel/control, usable by root and the group nimbrel

Environment:
  NIMBREL_BUS  "loopback" (only copies on this machine hear each other) or "lan";
               wins over the settings file's [Bus] Scope

Signals:
  SIGTERM, SIGINT  end the program as closing its window does; a line that is up
                   stays up
)";
}

std::string BuildVersion() {
  // The #error guard above means the build fails when the macro is not defined.
  return NIMBREL_VERSION;
}

std::string ProgramVersion() {
  return "nimbrel " + BuildVersion();
}

}  // namespace agent
