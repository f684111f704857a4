// The command line of the program `nimbrel`, read before anything else starts: it decides
// whether a window is made at all, and where the settings, the phone book, the logs and
// the control socket are.
//
// Which arguments are ours and which are Qt's: a GUI program also takes Qt's own options
// (-platform offscreen, -style fusion, -geometry 300x200, ...), written with one dash and
// often followed by a value. So every option of ours is written with two dashes (only
// -h has a one-dash form too); an unknown "--" option is an error. Any other argument
// that begins with one dash, together with the plain words that follow it, is left for
// Qt untouched and in order. A plain word that follows no such argument is an error, so
// a mistyped option name is never dropped silently. With --headless there is no Qt
// application to take them, so arguments left for Qt are errors too.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace agent {

// The system service's locations (--system).
inline constexpr const char* kSystemSettingsFile = "/etc/nimbrel/nimbrel.ini";
inline constexpr const char* kSystemPhoneBook = "/etc/nimbrel/rasphone.pbk";
inline constexpr const char* kSystemLogDir = "/var/lib/nimbrel/logs/";

struct TProgramOptions {
  bool Headless = false;
  // The window starts with only its tray icon on show (as the desktop session starts it);
  // without a system tray to bring it back from, it shows all the same.
  bool Hidden = false;
  bool Help = false;
  bool Version = false;
  // Empty: the program's usual location (agent/AgentPaths.h, platform/ras/PhoneBook.h,
  // agent/ControlChannel.h).
  std::string SettingsFile;
  std::string PhoneBook;
  std::string LogDir;  // ends with "/" when not empty
  std::string ControlSocket;
  // The control socket is opened to the group of its folder as well (mode 0660).
  bool ControlGroup = false;
  bool System = false;
  // The arguments left for Qt, in their order (without the program name).
  std::vector<std::string> QtArguments;
};

// The error is one line for the error stream, without the program's name and without a
// line break; the caller adds "nimbrel: " and a hint to try --help.
using TProgramOptionsResult = std::variant<TProgramOptions, std::string>;

// args without the program name. Options that take a value accept "--name VALUE" and
// "--name=VALUE"; the value may not be empty, and in the first form it may not begin
// with "--" (so a forgotten value does not swallow the next option; "--name=--x" still
// gives such a value). An option given twice takes the later value. --system fills only
// the locations no option gave, and turns on --control-group.
TProgramOptionsResult ParseProgramOptions(const std::vector<std::string>& args);

// The --help text: synopsis, every option, the files used, the signals. Ends with "\n".
std::string ProgramUsage();

// "nimbrel " and the version of the build, without a line break.
std::string ProgramVersion();
// The build's version number alone ("0.1"), for the other programs of the package.
std::string BuildVersion();

}  // namespace agent
