/*
 * Checks the command-line parser and the texts around it. Accepted command lines are compared with
 * the defaults as each case changes them, both sides turned into one line of text. Refused command
 * lines must yield an error that holds a given fragment and has no line break. Each option listed
 * by ProgramUsage must parse, and ProgramVersion must have the expected form. The service unit
 * file named by NIMBREL_SERVICE_UNIT must start the program with --headless --system and must
 * create the folders those system locations lie in.
 */
#include "agent/ProgramOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "agent/ControlChannel.h"
#include "platform/tests/TestNames.h"

namespace agent {
namespace {

// Puts every field on one line, with booleans as 0 or 1. Comparing two such strings needs no
// operator== on TProgramOptions, and a mismatch shows all the fields at once. Qt arguments are
// quoted one by one, so {"a b"} and {"a", "b"} print differently.
std::string Describe(const TProgramOptions& o) {
  std::ostringstream text;
  text << "Headless=" << o.Headless << " Hidden=" << o.Hidden << " Help=" << o.Help
       << " Version=" << o.Version << " Settings=\"" << o.SettingsFile << "\" PhoneBook=\""
       << o.PhoneBook << "\" LogDir=\"" << o.LogDir << "\" ControlSocket=\"" << o.ControlSocket
       << "\" ControlGroup=" << o.ControlGroup << " System=" << o.System << " Qt=[";
  for (const std::string& arg : o.QtArguments)
    text << " \"" << arg << "\"";
  text << " ]";
  return text.str();
}

// A refused command line turns into "error: " plus the message. An accepted case that was refused
// then fails as a plain text mismatch that shows the parser's reason.
std::string Describe(const TProgramOptionsResult& result) {
  if (const auto* error = std::get_if<std::string>(&result))
    return "error: " + *error;
  return Describe(std::get<TProgramOptions>(result));
}

// Joins with single spaces and no leading space; no arguments give "". PrintTo uses it, so gtest
// shows a case as its command line.
std::string Join(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args)
    text += (text.empty() ? "" : " ") + arg;
  return text;
}

// The options a command line gives, as changes to the defaults.
using Expectation = void (*)(TProgramOptions&);

// expect changes a default TProgramOptions into what args should produce; "Nothing" changes
// nothing, so it checks the defaults.
struct AcceptedCase {
  friend void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << Join(c.args); }
  const char* name;
  std::vector<std::string> args;
  Expectation expect;
};

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

// Default-constructed options with the case's changes applied are the expected result; a refusal
// shows up as "error: ..." on the left.
TEST_P(AcceptedCommandLine, GivesTheseOptions) {
  const AcceptedCase& c = GetParam();
  TProgramOptions expected;
  c.expect(expected);
  EXPECT_EQ(Describe(ParseProgramOptions(c.args)), Describe(expected));
}

// "/tmp/" is 5 bytes and 102 more make 107. The refused case adds one "x" for 108 bytes, which the
// parser rejects as too long for a socket path.
const std::string kLongestSocketPath = "/tmp/" + std::string(102, 's');  // 107 bytes

// Rules these cases fix: a value follows as the next argument or after the first "=" only. A value
// may start with "-" or, after "=", with "--". The last value given wins. --log-dir gains a
// trailing slash if it lacks one. Single-dash Qt options pass through in order, each with the
// words it takes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedCommandLine,
    ::testing::Values(
        AcceptedCase{"Nothing", {}, [](TProgramOptions&) {}},
        AcceptedCase{"Headless", {"--headless"}, [](TProgramOptions& o) { o.Headless = true; }},
        AcceptedCase{"HiddenWithQtOptions",
                     {"--hidden", "-platform", "offscreen"},
                     [](TProgramOptions& o) {
                       // --hidden is accepted alongside Qt options when the program is not
                       // headless.
                       o.Hidden = true;
                       o.QtArguments = {"-platform", "offscreen"};
                     }},
        AcceptedCase{"HelpLong", {"--help"}, [](TProgramOptions& o) { o.Help = true; }},
        AcceptedCase{"HelpShort", {"-h"}, [](TProgramOptions& o) { o.Help = true; }},
        AcceptedCase{"Version", {"--version"}, [](TProgramOptions& o) { o.Version = true; }},
        AcceptedCase{"ValueAsNextArgument",
                     {"--settings", "a.ini"},
                     [](TProgramOptions& o) { o.SettingsFile = "a.ini"; }},
        AcceptedCase{"ValueAfterEquals",
                     {"--settings=a.ini"},
                     [](TProgramOptions& o) { o.SettingsFile = "a.ini"; }},
        AcceptedCase{"ValueHoldingEquals",
                     {"--settings=a=b.ini"},
                     [](TProgramOptions& o) { o.SettingsFile = "a=b.ini"; }},
        AcceptedCase{"DashesAfterEqualsAreAValue",
                     {"--settings=--odd"},
                     [](TProgramOptions& o) { o.SettingsFile = "--odd"; }},
        AcceptedCase{"SingleDashValueIsAValue",
                     {"--phonebook", "-x.pbk"},
                     [](TProgramOptions& o) { o.PhoneBook = "-x.pbk"; }},
        AcceptedCase{"LaterValueWins",
                     {"--settings", "a.ini", "--settings=b.ini"},
                     [](TProgramOptions& o) { o.SettingsFile = "b.ini"; }},
        AcceptedCase{"LogDirGetsItsSlash",
                     {"--log-dir", "logs"},
                     [](TProgramOptions& o) { o.LogDir = "logs/"; }},
        AcceptedCase{"LogDirKeepsItsSlash",
                     {"--log-dir=/var/x/"},
                     [](TProgramOptions& o) { o.LogDir = "/var/x/"; }},
        AcceptedCase{"EveryLocation",
                     {"--headless", "--settings", "s.ini", "--phonebook", "p.pbk", "--log-dir", "l",
                      "--control-socket", "/tmp/c", "--control-group"},
                     [](TProgramOptions& o) {
                       // "l" becomes "l/", and --control-group is a flag that takes no value.
                       o.Headless = true;
                       o.SettingsFile = "s.ini";
                       o.PhoneBook = "p.pbk";
                       o.LogDir = "l/";
                       o.ControlSocket = "/tmp/c";
                       o.ControlGroup = true;
                     }},
        AcceptedCase{"LongestSocketPath",
                     {"--control-socket", kLongestSocketPath},
                     [](TProgramOptions& o) { o.ControlSocket = kLongestSocketPath; }},
        AcceptedCase{"System",
                     {"--headless", "--system"},
                     [](TProgramOptions& o) {
                       // --system does not imply --headless; Headless comes from the explicit
                       // flag. --system fills in the settings, phone book, log and socket
                       // locations and sets ControlGroup and System.
                       o.Headless = true;
                       o.SettingsFile = "/etc/nimbrel/nimbrel.ini";
                       o.PhoneBook = "/etc/nimbrel/rasphone.pbk";
                       o.LogDir = "/var/lib/nimbrel/logs/";
                       o.ControlSocket = "/run/nimbrel/control";
                       o.ControlGroup = true;
                       o.System = true;
                     }},
        AcceptedCase{"SystemLosesToOptionsBeforeAndAfter",
                     {"--log-dir", "/tmp/l", "--system", "--settings=/tmp/s.ini",
                      "--control-socket", "/tmp/c"},
                     [](TProgramOptions& o) {
                       // Options given before or after --system both override its locations:
                       // --log-dir comes before it and --settings after it. The phone book, which
                       // is not given, keeps the system value. Headless stays false.
                       o.SettingsFile = "/tmp/s.ini";
                       o.PhoneBook = "/etc/nimbrel/rasphone.pbk";
                       o.LogDir = "/tmp/l/";
                       o.ControlSocket = "/tmp/c";
                       o.ControlGroup = true;
                       o.System = true;
                     }},
        AcceptedCase{"QtOptionWithItsValue",
                     {"-platform", "offscreen"},
                     [](TProgramOptions& o) {
                       // -platform takes the next word as its value, so "offscreen" is not refused
                       // as a bare word.
                       o.QtArguments = {"-platform", "offscreen"};
                     }},
        AcceptedCase{
            "QtOptionsAmongOursInOrder",
            {"-style", "fusion", "--settings", "a.ini", "-reverse", "-geometry", "300x200", "-h"},
            [](TProgramOptions& o) {
              // The trailing -h is ours and sets Help. -reverse takes no value while -style and
              // -geometry take one, and the Qt words keep their order with ours removed.
              o.Help = true;
              o.SettingsFile = "a.ini";
              o.QtArguments = {"-style", "fusion", "-reverse", "-geometry", "300x200"};
            }},
        AcceptedCase{"QtOptionWithTwoWords",
                     {"-qwindowtitle", "Line", "server", "--version"},
                     [](TProgramOptions& o) {
                       // -qwindowtitle takes two words here, so "Line" and "server" both go to Qt
                       // and --version is still parsed as ours.
                       o.Version = true;
                       o.QtArguments = {"-qwindowtitle", "Line", "server"};
                     }}),
    platform::testing::CaseName());

// error is matched as a substring, so the message may say more than the fragment.
struct RefusedCase {
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << Join(c.args); }
  const char* name;
  std::vector<std::string> args;
  const char* error;  // a part of the message that tells the user what is wrong
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal must fit on one line.
TEST_P(RefusedCommandLine, SaysWhy) {
  const RefusedCase& c = GetParam();
  const TProgramOptionsResult result = ParseProgramOptions(c.args);
  ASSERT_TRUE(std::holds_alternative<std::string>(result)) << Describe(result);
  const std::string& error = std::get<std::string>(result);
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// Names are matched exactly: no case folding and no prefixes. Flags refuse "=value". Value options
// refuse a missing value, an empty one, or a following "--" option. Stray words and a lone "-" are
// refused. Qt options and --hidden are refused with --headless whichever comes first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(
        RefusedCase{"UnknownOption", {"--bogus"}, "unknown option \"--bogus\""},
        RefusedCase{"UnknownWithValue", {"--bogus=1"}, "unknown option \"--bogus=1\""},
        RefusedCase{"NamesAreCaseSensitive", {"--Headless"}, "unknown option \"--Headless\""},
        RefusedCase{"PrefixIsNoAbbreviation", {"--head"}, "unknown option \"--head\""},
        RefusedCase{"BareDoubleDash", {"--"}, "unknown option \"--\""},
        RefusedCase{"FlagWithValue", {"--headless=yes"}, "--headless takes no value"},
        RefusedCase{"SystemWithValue", {"--system=1"}, "--system takes no value"},
        RefusedCase{"ValueMissingAtEnd", {"--settings"}, "--settings needs a value"},
        RefusedCase{
            "ValueSwallowsNoOption", {"--settings", "--headless"}, "--settings needs a value"},
        RefusedCase{"EmptyValueAfterEquals", {"--log-dir="}, "--log-dir needs a value"},
        RefusedCase{"EmptyValueArgument", {"--phonebook", ""}, "--phonebook needs a value"},
        RefusedCase{"BareWord", {"settings.ini"}, "unexpected argument \"settings.ini\""},
        RefusedCase{"WordAfterOurFlag", {"--headless", "now"}, "unexpected argument \"now\""},
        RefusedCase{
            "WordAfterOurValue", {"--settings", "a.ini", "b.ini"}, "unexpected argument \"b.ini\""},
        RefusedCase{"WordAfterHelp", {"-h", "x"}, "unexpected argument \"x\""},
        RefusedCase{"LoneDash", {"-"}, "unexpected argument \"-\""},
        RefusedCase{"QtOptionWhenHeadless",
                    {"--headless", "-platform", "offscreen"},
                    "\"-platform\" is not an option of nimbrel; with --headless"},
        RefusedCase{"QtOptionBeforeHeadless", {"-reverse", "--headless"}, "\"-reverse\""},
        RefusedCase{"HiddenWhenHeadless",
                    {"--headless", "--hidden"},
                    "--hidden starts the window hidden; with --headless there is no window"},
        RefusedCase{"HiddenWithValue", {"--hidden=1"}, "--hidden takes no value"},
        RefusedCase{"SocketPathTooLong",
                    {"--control-socket", kLongestSocketPath + "x"},
                    "108 bytes long; a socket path holds at most 107"}),
    platform::testing::CaseName());

// What the usage text lists must be what the parser takes.
TEST(ProgramUsage, EveryOptionListedIsAccepted) {
  // Matches usage lines such as "  -h, --help  ..." or "  --settings FILE  ...": two leading
  // spaces, an optional "-h, ", the long name in group 2 and an optional upper-case placeholder in
  // group 4, then two spaces.
  const std::regex optionLine(R"(^  (-h, )?(--[a-z-]+)( ([A-Z]+))?  )");
  std::istringstream usage(ProgramUsage());
  int listed = 0;
  for (std::string line; std::getline(usage, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, optionLine))
      continue;
    ++listed;
    // When a placeholder is listed, the dummy value "x" is supplied, so {"--settings", "x"} is
    // parsed.
    std::vector<std::string> args{match[2]};
    if (match[4].matched)
      args.push_back("x");
    EXPECT_TRUE(std::holds_alternative<TProgramOptions>(ParseProgramOptions(args)))
        << line << ": " << Describe(ParseProgramOptions(args));
    // A line that also lists "-h, " must have the short form give Help on its own.
    if (match[1].matched) {
      EXPECT_TRUE(std::get<TProgramOptions>(ParseProgramOptions({"-h"})).Help);
    }
  }
  // Without at least one match the loop would pass vacuously, for instance if the usage layout
  // changed.
  EXPECT_GT(listed, 0) << "no option lines found in\n" << ProgramUsage();
}

// The version must be "nimbrel " followed by at least two dot-separated number groups, such as
// "nimbrel 1.2".
TEST(ProgramVersion, IsTheProgramNameAndADottedVersion) {
  EXPECT_TRUE(std::regex_match(ProgramVersion(), std::regex(R"(nimbrel [0-9]+(\.[0-9]+)+)")))
      << ProgramVersion();
}

// The service unit starts the program with a command line of its own and makes the folders
// that --system expects; both sides must keep agreeing.
class ServiceUnit : public ::testing::Test {
 protected:
  // Each line that does not start with "#" and holds an "=" is stored as its text before the first
  // "=" mapped to the rest. Section headers have no "=" and are skipped; a repeated key keeps its
  // last value.
  void SetUp() override {
    std::ifstream in(NIMBREL_SERVICE_UNIT);
    ASSERT_TRUE(in) << NIMBREL_SERVICE_UNIT;
    for (std::string line; std::getline(in, line);) {
      const std::size_t equals = line.find('=');
      if (!line.starts_with('#') && equals != std::string::npos)
        keys_[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }

  // An absent key gives "", which makes the path checks below fail instead of throwing.
  std::string Key(const std::string& name) const {
    const auto it = keys_.find(name);
    return it == keys_.end() ? "" : it->second;
  }

  // The options the unit's ExecStart gives the program.
  TProgramOptions StartOptions() const {
    // ExecStart is split on whitespace and its first word, the program, is dropped; no shell
    // quoting is interpreted.
    std::istringstream words(Key("ExecStart"));
    std::vector<std::string> args;
    std::string program;
    words >> program;
    for (std::string word; words >> word;)
      args.push_back(word);
    // A refused ExecStart records a failure but returns defaults, so the calling test goes on and
    // reports its own expectations too.
    const TProgramOptionsResult result = ParseProgramOptions(args);
    if (const auto* error = std::get_if<std::string>(&result))
      ADD_FAILURE() << Key("ExecStart") << ": " << *error;
    return std::holds_alternative<TProgramOptions>(result) ? std::get<TProgramOptions>(result)
                                                           : TProgramOptions{};
  }

  std::map<std::string, std::string> keys_;
};

TEST_F(ServiceUnit, StartsTheProgramHeadlessWithTheSystemLocations) {
  const TProgramOptions options = StartOptions();
  EXPECT_TRUE(options.Headless);
  EXPECT_TRUE(options.System);
  EXPECT_FALSE(options.Help || options.Version);
}

TEST_F(ServiceUnit, MakesTheFoldersTheSystemLocationsLieIn) {
  const TProgramOptions options = StartOptions();
  // With RuntimeDirectory=nimbrel this is "/run/nimbrel/". The socket's folder, its path up to and
  // including the last "/", must equal it, and the socket must be exactly kSystemControlSocket.
  const std::string runtime = "/run/" + Key("RuntimeDirectory") + "/";
  EXPECT_EQ(options.ControlSocket.substr(0, options.ControlSocket.rfind('/') + 1), runtime);
  EXPECT_EQ(options.ControlSocket, kSystemControlSocket);
  // The line table goes into the runtime folder too.
  EXPECT_EQ(Key("Environment"), "XDG_RUNTIME_DIR=" + runtime.substr(0, runtime.size() - 1));
  // The log folder must lie under /var/lib/ followed by the unit's StateDirectory.
  EXPECT_TRUE(options.LogDir.starts_with("/var/lib/" + Key("StateDirectory") + "/"))
      << options.LogDir;
  // Settings and phone book must both lie under /etc/ followed by the unit's
  // ConfigurationDirectory.
  const std::string configuration = "/etc/" + Key("ConfigurationDirectory") + "/";
  EXPECT_TRUE(options.SettingsFile.starts_with(configuration)) << options.SettingsFile;
  EXPECT_TRUE(options.PhoneBook.starts_with(configuration)) << options.PhoneBook;
}

}  // namespace
}  // namespace agent
