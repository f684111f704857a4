/*
 * Runs the built "nimbrelctl line" as separate processes against a private phone book and runtime
 * directory. It checks that a dialed line stays up after the dialing process ends and is seen by
 * later runs. It checks that failed dials print one error line and leave the line free for another
 * try. It also checks where passwords are taken from and which command lines are usage errors.
 * Each run goes through the shell with its arguments single-quoted, standard input from a file,
 * and both outputs captured to files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"
#include "platform/tests/TestNames.h"

namespace cli {
namespace {

using platform::testing::ReadFileText;

// The exit status (-1 if the run did not exit normally) and the captured text of both streams.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the built nimbrelctl as a separate process with a private runtime directory and
// phone book, the way an administrator's script would.
class NimbrelctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run directory is the runtime directory of every run, so line state is kept per test.
    std::filesystem::create_directory(dir_ / "run");
    phoneBook_ = (dir_ / "lines.pbk").string();
    // Office stores a user name and password in the entry. Busy Line is simulated to end busy.
    // Home names no driver, and kIdle shows it listed with the simulated modem.
    WritePhoneBook(
        "[Office]\nDriver=simulated-modem\nDelay=1\nUserName=ann\nPassword=secret\n"
        "[Busy Line]\nDriver=simulated-modem\nDelay=1\nOutcome=busy\n"
        "[Home]\nDelay=1\n");
  }

  // Hangs up every entry after each test. Errors from entries that are not connected are ignored.
  void TearDown() override {
    for (const char* entry : {"Office", "Busy Line", "Home"}) {
      Nimbrelctl({"line", "hangup", entry, "--phonebook", phoneBook_});
    }
  }

  void WritePhoneBook(const std::string& text) {
    // trunc replaces any earlier phone book, so a test can rewrite it completely.
    std::ofstream(phoneBook_, std::ios::trunc) << text;
  }

  static std::string Quote(const std::string& arg) {
    // Single-quotes arg for the shell and turns each inner quote into '\''. For example, a'b
    // becomes 'a'\''b'.
    std::string quoted = "'";
    for (char c : arg)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // input is what the program finds on its standard input.
  Outcome Nimbrelctl(const std::vector<std::string>& args, const std::string& input = "") {
    // Standard input always comes from this file, so an empty input gives the program an empty
    // standard input instead of the test's own.
    std::ofstream(dir_ / "in", std::ios::binary | std::ios::trunc) << input;
    std::string command =
        "XDG_RUNTIME_DIR=" + Quote((dir_ / "run").string()) + " " + Quote(NIMBRELCTL_PATH);
    for (const auto& arg : args)
      command += " " + Quote(arg);
    command += " <" + Quote((dir_ / "in").string());
    command += " >" + Quote((dir_ / "out").string()) + " 2>" + Quote((dir_ / "err").string());
    // std::system returns a wait status. Only a normal exit is turned into its exit code.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileText(dir_ / "out"),
            ReadFileText(dir_ / "err")};
  }

  Outcome Line(std::vector<std::string> args, const std::string& input = "") {
    // "line" goes in front and the phone book option goes after the caller's arguments, which are
    // already in the order the command takes.
    args.insert(args.begin(), "line");
    args.insert(args.end(), {"--phonebook", phoneBook_});
    return Nimbrelctl(args, input);
  }

  platform::ras::testing::TemporaryDirectory temporary_;
  // temporary_ is declared before this reference, so the path exists before it is bound.
  const std::filesystem::path& dir_ = temporary_.path();
  std::string phoneBook_;
};

// Every entry of the fixture's phone book, none connected.
constexpr const char* kIdle =
    "Office\t\tsimulated-modem\nBusy Line\t\tsimulated-modem\nHome\t\tsimulated-modem\n";

// The states a successful simulated dial prints, in order, ending with Connected.
constexpr const char* kDialStates =
    "Port is about to be opened\n"
    "Port has been opened\n"
    "A device is about to be connected\n"
    "A device has connected successfully\n"
    "All devices in the device chain have successfully connected\n"
    "The authentication process is starting\n"
    "The client has successfully completed authentication\n"
    "Connected\n";

TEST_F(NimbrelctlTest, ListsDialsAndHangsUpAcrossProcesses) {
  Outcome run = Line({"list"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kIdle);

  // Entry names match regardless of case: office dials Office here, and OFFICE hangs it up below.
  // The password is read from standard input.
  run = Line({"dial", "office", "ann", "--password-stdin"}, "secret\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kDialStates);
  EXPECT_EQ(run.err, "");

  // The dialing process has ended; the line is still up for the next one to see.
  run = Line({"list"});
  EXPECT_EQ(run.out,
            "Office\tconnected\tsimulated-modem\n"
            "Busy Line\t\tsimulated-modem\n"
            "Home\t\tsimulated-modem\n");

  // Dialing a line that is up announces it rather than failing.
  run = Line({"dial", "Office", "ann", "--password-stdin"}, "secret\n");
  // The repeated dial exits 0 and prints only Connected, without the dial states.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Connected\n");

  run = Line({"hangup", "OFFICE"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Line({"list"}).out, kIdle);

  run = Line({"hangup", "Office"});
  // Once hung up, a further hangup exits 1 and names the entry in its error.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Office has no active connection"), std::string::npos) << run.err;
}

// The arguments after "dial", the exact error line expected, and the text given on standard input.
struct FailedDial {
  std::vector<std::string> args;
  std::string error;
  std::string input = "";
  // Lets gtest name a failing case by its error text.
  friend void PrintTo(const FailedDial& c, std::ostream* os) { *os << c.error; }
};

class NimbrelctlDialFailureTest : public NimbrelctlTest,
                                  public ::testing::WithParamInterface<FailedDial> {};

TEST_P(NimbrelctlDialFailureTest, PrintsTheErrorTextAndFreesTheLine) {
  std::vector<std::string> args{"dial"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  Outcome run = Line(args, GetParam().input);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().error + "\n");

  // Nothing is left holding the line: the next dial is not refused as "already open".
  run = Line(args, GetParam().input);
  // A failed dial that left the line held would give a different error on this second run.
  EXPECT_EQ(run.err, GetParam().error + "\n");
}

// A wrong password read from standard input is refused with 691. Office dialed with no further
// arguments is also refused with 691 here, although its entry stores a password.
INSTANTIATE_TEST_SUITE_P(
    Errors, NimbrelctlDialFailureTest,
    ::testing::Values(
        FailedDial{{"Busy Line"}, "error 676: The line is busy."},
        FailedDial{{"Office", "ann", "--password-stdin"},
                   "error 691: Access denied because username and/or password is invalid on the "
                   "domain.",
                   "guess\n"},
        FailedDial{{"Office"},
                   "error 691: Access denied because username and/or password is invalid on the "
                   "domain."},
        FailedDial{{"Nowhere"}, "error 623: Cannot find the phone book entry."}));

// The busy outcome ends after "A device is about to be connected". Only the states reached before
// that are printed.
TEST_F(NimbrelctlTest, TheStatesOfAFailedDialArePrintedUpToTheFailure) {
  const Outcome run = Line({"dial", "Busy Line"});
  EXPECT_EQ(run.out,
            "Port is about to be opened\nPort has been opened\n"
            "A device is about to be connected\n");
}

TEST_F(NimbrelctlTest, AMissingPhoneBookIsReported) {
  // A phone book path that does not exist makes even list fail, with exit 1 and error 621.
  const Outcome run = Nimbrelctl({"line", "list", "--phonebook", (dir_ / "none.pbk").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "error 621: Cannot open the phone book file.\n");
}

TEST_F(NimbrelctlTest, AWrongCommandLineShowsTheUsage) {
  // These include a missing or unknown action, too many arguments, a password given two ways, a
  // password option on list, options without their values, an unknown option, and a misspelled
  // command. Each must exit 2 and show the line usage on standard error.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"line"},
           {"line", "frobnicate"},
           {"line", "dial"},
           {"line", "hangup"},
           {"line", "hangup", "a", "b"},
           {"line", "dial", "a", "b", "c", "d"},
           {"line", "dial", "a", "b", "c", "--password-stdin"},
           {"line", "dial", "a", "--password-stdin", "--password-file", "f"},
           {"line", "list", "--password-stdin"},
           {"line", "dial", "a", "--password-file"},
           {"line", "list", "--phonebook"},
           {"line", "list", "--verbose"},
           {"lines", "list"}}) {
    const Outcome run = Nimbrelctl(args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.err.find("nimbrelctl line"), std::string::npos);
  }
  // --help is not a mistake: it exits 0 and prints the usage, option list included, on standard
  // output.
  const Outcome help = Nimbrelctl({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--phonebook FILE"), std::string::npos);
}

// A password given as an argument is readable by every user through ps, so it is taken
// from standard input or a file instead; the argument still works for old scripts.
struct PasswordSource {
  std::string name;
  std::vector<std::string> options;
  std::string input;     // standard input
  std::string fileText;  // the file named by "@file" in options
  // The exit status the run must give.
  int status;
  std::string errorPart;  // "" when standard error must be empty
  // Lets gtest name each case by its name.
  friend void PrintTo(const PasswordSource& c, std::ostream* os) { *os << c.name; }
};

class NimbrelctlPasswordTest : public NimbrelctlTest,
                               public ::testing::WithParamInterface<PasswordSource> {};

TEST_P(NimbrelctlPasswordTest, TakesThePasswordFromItsSource) {
  const PasswordSource& c = GetParam();
  // The password file is written for every case, so "@file" always names an existing file that
  // holds fileText.
  std::ofstream(dir_ / "password", std::ios::binary | std::ios::trunc) << c.fileText;
  std::vector<std::string> args{"dial", "Office", "ann"};
  for (const auto& option : c.options)
    args.push_back(option == "@file" ? (dir_ / "password").string() : option);
  // The user name comes after the entry and before the password options, so "secret" alone in
  // options is the old password argument.
  const Outcome run = Line(args, c.input);
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.errorPart.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
  // Only a successful dial is checked for the full list of states.
  if (c.status == 0) {
    EXPECT_EQ(run.out, kDialStates);
  }
}

// 300 characters, beyond the 256-character limit the error reports.
const std::string kTooLong(300, 'x');

// Only the first line is the password. Text after the first line break is never read, a final line
// break may be missing, and "secret\r\n" still succeeds. The =/dev/stdin form shows that the file
// option reads any readable file. /dev/zero shows that reading stops at the limit.
INSTANTIATE_TEST_SUITE_P(
    Sources, NimbrelctlPasswordTest,
    ::testing::Values(
        PasswordSource{"StdinLine", {"--password-stdin"}, "secret\nnot read\n", "", 0, ""},
        PasswordSource{"StdinWithoutLineBreak", {"--password-stdin"}, "secret", "", 0, ""},
        PasswordSource{"StdinCrLf", {"--password-stdin"}, "secret\r\n", "", 0, ""},
        PasswordSource{"FileFirstLine", {"--password-file", "@file"}, "", "secret\nrest\n", 0, ""},
        PasswordSource{"FileEqualsForm", {"--password-file=/dev/stdin"}, "secret\n", "", 0, ""},
        PasswordSource{"ArgumentWarns", {"secret"}, "", "", 0, "visible to every user"},
        PasswordSource{"WrongPassword", {"--password-stdin"}, "guess\n", "", 1, "invalid"},
        PasswordSource{"EmptyStdin", {"--password-stdin"}, "", "", 1, "no password"},
        PasswordSource{
            "MissingFile", {"--password-file", "/nonexistent/pw"}, "", "", 1, "/nonexistent/pw"},
        PasswordSource{
            "TooLongLine", {"--password-stdin"}, kTooLong + "\n", "", 1, "longer than 256"},
        // A file with no line break at all is read no further than the limit.
        PasswordSource{
            "EndlessFile", {"--password-file", "/dev/zero"}, "", "", 1, "longer than 256"}),
    platform::testing::CaseName());

TEST_F(NimbrelctlTest, ThePhoneBookOptionMayComeFirst) {
  // Options may come before the command, in either the = form or with the value separate. Home
  // dials with no user name or password and still connects.
  const Outcome run = Nimbrelctl({"--phonebook=" + phoneBook_, "line", "dial", "Home"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Nimbrelctl({"--phonebook", phoneBook_, "line", "list"}).out,
            "Office\t\tsimulated-modem\n"
            "Busy Line\t\tsimulated-modem\n"
            "Home\tconnected\tsimulated-modem\n");
}

}  // namespace
}  // namespace cli
