// The command driver with real small scripts: each test's phone book names sh scripts in
// the test's folder, and marker files there show what ran.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "platform/ras/CommandDriver.h"
#include "platform/ras/CommandWords.h"
#include "platform/ras/PhoneBookFile.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

extern char** environ;

namespace platform::ras {
namespace {

using testing::Eventually;
using testing::LineFixture;
using testing::NotifierEvent;
using testing::NotifierLog;
using testing::States;

// Reads the whole file into a string. A missing file gives an empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gone, or a zombie waiting for init: either way it runs no more.
bool ProcessEnded(pid_t pid) {
  // A stat line is the pid, the process name in parentheses, a space, and then the state letter.
  // The name may itself contain ')', so the last one is used. For "1234 (sleep) Z", close is 11
  // and line[13] is 'Z'.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // With no stat file, the pid no longer exists.
  if (!std::getline(stat, line))
    return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

class CommandDriverTest : public LineFixture {
 protected:
  // A script in the test's folder; body runs under sh with D set to that folder.
  std::string Script(const std::string& name, const std::string& body) {
    const auto path = dir_ / name;
    // The folder is written in single quotes, so $D stays one word when the path has spaces.
    std::ofstream(path) << "#!/bin/sh\nD='" << dir_.string() << "'\n" << body << "\n";
    // owner_all makes the file executable, so its path can stand as the whole command.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }

  // An entry whose link stands while the marker file "up" exists: Up makes it (after
  // upBody), Down removes it and leaves "down-ran", Check looks for it.
  std::string CommandEntry(const std::string& name, const std::string& upBody = "",
                           const std::string& extra = "") {
    // Check is a command line of its own, and CheckInterval is in seconds. Each call rewrites the
    // same up.sh and down.sh, so a phone book built this way holds one such entry.
    return "[" + name + "]\nDriver=command\nUp=" +
           Script("up.sh", upBody + "\ntouch \"$D/up\"\necho link is up") +
           "\nDown=" + Script("down.sh", "rm -f \"$D/up\"\ntouch \"$D/down-ran\"") +
           "\nCheck=test -e " + (dir_ / "up").string() + "\nCheckInterval=0.05\n" + extra;
  }

  // Loads the phone book afresh and returns the driver's failure text for the entry, or an empty
  // string when the entry is not found.
  static std::string FailureText(const std::string& entry) {
    PhoneBook book;
    EXPECT_EQ(LoadPhoneBook(nullptr, book), ERROR_SUCCESS);
    const PhoneBookEntry* found = book.Find(entry);
    return found ? DialFailureText(*found) : "";
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
};

TEST_F(CommandDriverTest, UpConnectsASecondDialIsRefusedAndHangUpRunsDown) {
  // Up records three of the variables the driver sets, and reads the password from its standard
  // input.
  WritePhoneBook(CommandEntry("Office",
                              "echo \"$NIMBREL_ENTRY $NIMBREL_USER_NAME "
                              "$NIMBREL_PHONE_NUMBER\" > \"$D/env\"\n"
                              "read password; echo \"$password\" > \"$D/password\"",
                              "PhoneNumber=555-0100\n"));
  // The dial names "office" in lower case, yet the env file shows "Office", so the entry lookup
  // ignores case and the variable carries the phone book's spelling.
  const HRASCONN handle = Dial("office", "ann", "s3cret word");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  // A command entry passes through only these four states, not the full modem sequence.
  EXPECT_EQ(States(events), (std::vector<RASCONNSTATE>{RASCS_OpenPort, RASCS_ConnectDevice,
                                                       RASCS_DeviceConnected, RASCS_Connected}));
  ASSERT_EQ(events.back().error, 0u);
  EXPECT_EQ(FileText(dir_ / "env"), "Office ann 555-0100\n");
  EXPECT_EQ(FileText(dir_ / "password"), "s3cret word\n");

  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  EXPECT_STREQ(status.szDeviceType, "command");

  const RASDIALPARAMSA params = Params("Office");
  HRASCONN second = 0;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &second),
            ERROR_PORT_ALREADY_OPEN);

  // Cleared so that any event from here on would be a drop report.
  NotifierLog::Instance().Clear();
  ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  // Down has already run when RasHangUpA returns, since its marker is there at once.
  EXPECT_TRUE(Exists("down-ran"));
  EXPECT_FALSE(Exists("up"));
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(NotifierLog::Instance().Events().empty()) << "an own hang-up is no drop";
}

struct UpFailure {
  std::string upBody;
  DWORD error;
  std::string text;
  friend void PrintTo(const UpFailure& c, std::ostream* os) { *os << c.error << " " << c.text; }
};

class CommandUpFailureTest : public CommandDriverTest,
                             public ::testing::WithParamInterface<UpFailure> {};

// The failure is reported at ConnectDevice, the state that Up runs in.
TEST_P(CommandUpFailureTest, FailsWithTheCommandsLastLineAsItsText) {
  WritePhoneBook(CommandEntry("Office", GetParam().upBody));
  const HRASCONN handle = Dial("Office");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().state, RASCS_ConnectDevice);
  EXPECT_EQ(events.back().error, GetParam().error);
  // Messages of the driver's own name the command as the phone book does.
  std::string text = GetParam().text;
  // rfind with position 0 is a prefix test. The driver's own messages start with the script name,
  // which the phone book holds as a full path.
  if (text.rfind("up.sh", 0) == 0)
    text = (dir_ / text).string();
  EXPECT_EQ(FailureText("Office"), text);
  // Up never reached its touch, so no marker was left.
  EXPECT_FALSE(Exists("up"));
  RasHangUpA(handle);
}

// Each case is named after its expected text. Per the last case, an escape character in the output
// comes back as '?'.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CommandUpFailureTest,
    ::testing::Values(
        // The last line, from standard error too, blank lines skipped.
        UpFailure{"echo dialing\necho 'Failed (BUSY)' >&2\necho\nexit 3", 651, "Failed (BUSY)"},
        UpFailure{"exit 7", 651, "up.sh failed with exit status 7"},
        UpFailure{"kill -KILL $$", 651, "up.sh was ended by a signal"},
        // A last line without its break, and one that would put escapes on a terminal.
        UpFailure{"printf 'no carrier'; exit 1", 651, "no carrier"},
        UpFailure{"printf 'bad\\033[2Jthing\\n'; exit 1", 651, "bad?[2Jthing"}),
    platform::testing::NameBy([](const UpFailure& c) { return c.text; }));

TEST_F(CommandDriverTest, AnUpThatCannotRunNamesTheProgram) {
  // Office names an absolute path that does not exist, and Nowhere a bare name that is not on
  // PATH. Both failure texts start with "Up: ".
  WritePhoneBook(
      "[Office]\nDriver=command\nUp=/nonexistent/wvdial-up\nDown=true\nCheck=true\n"
      "[Nowhere]\nDriver=command\nUp=no-such-dialer-program\nDown=true\nCheck=true\n");
  Dial("Office");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().error, 651u);
  EXPECT_EQ(FailureText("Office"),
            "Up: cannot run /nonexistent/wvdial-up: No such file or directory");
  NotifierLog::Instance().Clear();
  Dial("Nowhere");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().error, 651u);
  EXPECT_EQ(FailureText("Nowhere"),
            "Up: cannot run no-such-dialer-program: no such program in PATH");
}

TEST_F(CommandDriverTest, AnUpThatRunsPastItsTimeIsKilledWithWhatItStarted) {
  // Up starts a background sleep, writes its pid and its own, then waits, so it outlives the
  // Timeout of 0.5 seconds.
  WritePhoneBook(CommandEntry("Office",
                              "sleep 60 &\necho $! > \"$D/child\"\necho $$ > \"$D/shell\"\nwait",
                              "Timeout=0.5\n"));
  Dial("Office");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().error, 638u);
  EXPECT_EQ(FailureText("Office"),
            (dir_ / "up.sh").string() + " did not finish within 0.5 s and was stopped");
  const pid_t shell = std::stoi(FileText(dir_ / "shell"));
  const pid_t child = std::stoi(FileText(dir_ / "child"));
  // The shell is already gone by now. The sleep it started is only required to end within a while.
  EXPECT_TRUE(ProcessEnded(shell));
  EXPECT_TRUE(Eventually([&] { return ProcessEnded(child); }));
  EXPECT_TRUE(Exists("down-ran")) << "what the stopped Up may have left is taken down";
}

TEST_F(CommandDriverTest, AHangUpDuringUpStopsItWithoutAnError) {
  // exec replaces the shell with sleep, so the pid written is the one that must end.
  WritePhoneBook(CommandEntry("Office", "echo $$ > \"$D/shell\"\nexec sleep 60"));
  const HRASCONN handle = Dial("Office");
  // The redirection creates the file before the pid is written, so the test waits until the file
  // also has text in it.
  ASSERT_TRUE(Eventually([&] { return Exists("shell") && !FileText(dir_ / "shell").empty(); }));
  ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  const pid_t shell = std::stoi(FileText(dir_ / "shell"));
  EXPECT_TRUE(Eventually([&] { return ProcessEnded(shell) && Exists("down-ran"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Stopping Up for a hang-up must report no error in any event.
  for (const auto& e : NotifierLog::Instance().Events())
    EXPECT_EQ(e.error, 0u);
  EXPECT_FALSE(Exists("up"));
}

TEST_F(CommandDriverTest, AHangUpByAnotherProcessDuringUpStopsItToo) {
  WritePhoneBook(CommandEntry("Office", "echo $$ > \"$D/shell\"\nexec sleep 60"));
  const HRASCONN handle = Dial("Office");
  ASSERT_TRUE(Eventually([&] { return Exists("shell") && !FileText(dir_ / "shell").empty(); }));
  // Another process hangs up the line while this one is still in Up.
  HangUpAsAnotherProcess(handle);
  const pid_t shell = std::stoi(FileText(dir_ / "shell"));
  // Well before Up's own minute is over.
  EXPECT_TRUE(Eventually([&] { return ProcessEnded(shell) && Exists("down-ran"); }));
}

TEST_F(CommandDriverTest, ALinkThatCheckFindsDownIsReportedOnceAsADrop) {
  WritePhoneBook(CommandEntry("Office"));
  const HRASCONN handle = Dial("Office");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  NotifierLog::Instance().Clear();
  // With the marker gone, Check fails at its next 0.05 s interval.
  std::filesystem::remove(dir_ / "up");
  NotifierLog::Instance().WaitFor([](auto& e) { return e.state == RASCS_Disconnected; });
  // Many check intervals later there is still only the one report.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto events = NotifierLog::Instance().Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, RASCS_Disconnected);
  EXPECT_EQ(events[0].error, 0u);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  // The handle still answers and shows the drop, yet the line is no longer listed among the
  // connections.
  EXPECT_EQ(status.dwError, ERROR_PORT_DISCONNECTED);
  EXPECT_TRUE(Connections().empty());
  EXPECT_FALSE(Exists("down-ran")) << "a link that went by itself needs no Down";
}

TEST_F(CommandDriverTest, AnUpThatOnlyStartsTheLinkIsConnectedOnceCheckSaysSo) {
  // Up returns at once; the link comes up a little later, as with pon.
  WritePhoneBook(
      "[Office]\nDriver=command\nUp=" +
      Script("up.sh", "(sleep 0.3; touch \"$D/up\") >/dev/null 2>&1 &") +
      "\nDown=" + Script("down.sh", "rm -f \"$D/up\"") + "\nCheck=test -e " +
      (dir_ / "up").string() + "\nCheckInterval=0.05\n" +
      "[Never]\nDriver=command\nUp=true\nDown=" + Script("never-down.sh", "touch \"$D/down-ran\"") +
      "\nCheck=sh -c 'echo not yet; exit 1'\nTimeout=0.3\nCheckInterval=0.05\n");
  Dial("Office");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(events.back().state, RASCS_Connected);
  EXPECT_TRUE(Exists("up"));

  NotifierLog::Instance().Clear();
  Dial("Never");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().error, 638u);
  // The text carries Check's last line.
  EXPECT_EQ(FailureText("Never"), "the link was not up 0.3 s after Up (Check: not yet)");
  // Down runs after a link that never came up, in case Up left something running.
  EXPECT_TRUE(Exists("down-ran"));
}

struct RefusedEntry {
  std::string keys;
  std::string problem;
};

TEST_F(CommandDriverTest, AnEntryWithAMissingOrBadKeyIsRefusedAtOnceSayingWhich) {
  // One missing or bad key per case. The problem must appear after "Office: ", and find checks
  // only that part of the text.
  for (const auto& [keys, problem] : std::vector<RefusedEntry>{
           {"Up=pon\nDown=poff\n", "Check is missing"},
           {"Up=pon\nCheck=true\n", "Down is missing"},
           {"Down=poff\nCheck=true\nUp= \n", "Up is missing"},
           {"Up=pon 'isp\nDown=poff\nCheck=true\n", "Up: the command has an unclosed '"},
           {"Up=pon\nDown=poff\nCheck=true\nTimeout=0\n", "Timeout=0 (seconds"},
           {"Up=pon\nDown=poff\nCheck=true\nTimeout=soon\n", "Timeout=soon (seconds"},
           {"Up=pon\nDown=poff\nCheck=true\nCheckInterval=0.001\n", "CheckInterval=0.001"},
       }) {
    WritePhoneBook("[Office]\nDriver=command\n" + keys);
    const RASDIALPARAMSA params = Params("Office");
    HRASCONN handle = 0;
    EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
              ERROR_CORRUPT_PHONEBOOK)
        << keys;
    EXPECT_NE(FailureText("Office").find("Office: " + problem), std::string::npos)
        << FailureText("Office");
  }
}

TEST_F(CommandDriverTest, ALaterProcessFindsTheLinkThroughCheckAndHangsItUp) {
  WritePhoneBook(CommandEntry("Office"));
  // RAS_DIAL_HELPER dials in a separate process, which exits with the line left up.
  ASSERT_EQ(testing::RunToEnd({RAS_DIAL_HELPER, phoneBook_, "Office"}), 0);

  // The dialing process is gone; Check says the link stands, so the line is listed.
  auto connections = Connections();
  ASSERT_EQ(connections.size(), 1u);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(connections[0].hrasconn, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  ASSERT_EQ(RasHangUpA(connections[0].hrasconn), ERROR_SUCCESS);
  EXPECT_TRUE(Exists("down-ran"));
  EXPECT_EQ(Status(connections[0].hrasconn, status), ERROR_INVALID_HANDLE);

  // Dialed again elsewhere and dropped while nobody watched: Check tells, and the line
  // is forgotten.
  testing::RunToEnd({RAS_DIAL_HELPER, phoneBook_, "Office"});
  ASSERT_EQ(Connections().size(), 1u);
  std::filesystem::remove(dir_ / "up");
  // Listing the connections runs Check, which finds the link down, so the line is dropped.
  EXPECT_TRUE(Connections().empty());
}

TEST_F(CommandDriverTest, ADownThatLeavesTheLinkStandingKeepsTheLineUntilCheckSaysItIsGone) {
  // Down fails and leaves the marker, so the link still counts as up after the hang-up.
  WritePhoneBook("[Office]\nDriver=command\nUp=" + Script("up.sh", "touch \"$D/up\"") +
                 "\nDown=" + Script("down.sh", "echo still going; exit 1") + "\nCheck=test -e " +
                 (dir_ / "up").string() + "\n");
  const HRASCONN handle = Dial("Office");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS) << "the handle stays while the link does";
  EXPECT_EQ(status.rasconnstate, RASCS_Disconnected);
  std::filesystem::remove(dir_ / "up");
  // Once Check fails, the handle is released.
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace platform::ras

namespace platform::ras {
namespace {

// The README's example must be an entry the driver takes, split as the text explains.
TEST(CommandDriverReadme, TheCommandEntryExampleParses) {
  // The README sits three levels above this test's folder.
  const auto readme = std::filesystem::path(__FILE__).parent_path() / "../../../README.md";
  const std::string text = FileText(readme);
  const std::size_t driver = text.find("Driver=command\n");
  ASSERT_NE(driver, std::string::npos) << readme;
  // The start is the ```ini fence opening the block that holds the entry, and the 7 skipped
  // characters are that fence and its line break.
  const std::size_t start = text.rfind("```ini\n", driver);
  const std::size_t end = text.find("```", driver);
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
  const PhoneBook book = ParsePhoneBook(text.substr(start + 7, end - start - 7));
  ASSERT_EQ(book.entries.size(), 1u);
  CommandDriverSettings settings;
  std::string problem;
  ASSERT_TRUE(CommandDriverSettings::Parse(book.entries[0], settings, problem)) << problem;
  // The example's timeout reads as 90 seconds.
  EXPECT_EQ(settings.timeout, std::chrono::seconds(90));
  std::vector<std::string> words;
  ASSERT_TRUE(SplitCommandWords(settings.up, words, problem));
  EXPECT_EQ(words, (std::vector<std::string>{"/usr/bin/pon", "provider", "updetach"}));
}

}  // namespace
}  // namespace platform::ras
