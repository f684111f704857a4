// The pppd driver end to end on this machine: the line service dials a pppd entry whose
// pppd is the stand-in (tests/standin-pppd), which runs the real chat on the generated
// script against a simulated Hayes modem on a pseudo-terminal.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/PppdDriver.h"
#include "platform/ras/tests/HayesModem.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

extern char** environ;

namespace platform::ras {
namespace {

using platform::testing::ReadFileText;
using testing::HayesModem;
using testing::kFullDial;
using testing::LineFixture;
using testing::NotifierEvent;
using testing::NotifierLog;
using testing::States;

constexpr const char* kChat = "/usr/sbin/chat";

class PppdDriverTest : public LineFixture {
 protected:
  // The dial runs the real chat, so the whole fixture is skipped when chat is not executable.
  void SetUp() override {
    if (access(kChat, X_OK) != 0)
      GTEST_SKIP() << kChat << " is not installed (package ppp)";
    LineFixture::SetUp();
    // setenv is process-wide, so variables that earlier tests set to steer the test pppd are
    // cleared before each test.
    for (const char* name :
         {"STANDIN_PPPD_FAIL", "STANDIN_PPPD_DROP", "STANDIN_PPPD_PASSWORD", "STANDIN_PPPD_ARGS"}) {
      unsetenv(name);
    }
  }
  void TearDown() override {
    LineFixture::TearDown();
    // Nothing the dials started may outlive the test.
    EXPECT_TRUE(WaitUntilDialProcessesGone());
  }

  // The Device is the simulated modem's pseudo-terminal, and DialTimeout=2 keeps failing dials
  // short; passing extra "DialTimeout=60\n" overrides it.
  std::string PppdEntry(const std::string& name, const std::string& number,
                        const std::string& extra = "") {
    // The first value of a key counts: extra goes first to override the others.
    return "[" + name + "]\n" + extra + "Driver=pppd\nDevice=" + modem_.path() +
           "\nPhoneNumber=" + number + "\nPppd=" RAS_STANDIN_PPPD "\nDialTimeout=2\n";
  }

  // Dialed() reports the digits the modem received.
  HayesModem modem_;
};

TEST_F(PppdDriverTest, WalksTheStatesAsPppdReportsThemAndHangsUpWithoutAnError) {
  WritePhoneBook(PppdEntry("Home", "555-0101"));
  const HRASCONN handle = Dial("Home");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(States(events), kFullDial);
  for (const auto& e : events)
    EXPECT_EQ(e.error, 0u);
  // The dash in "555-0101" does not appear among the received digits.
  EXPECT_EQ(modem_.Dialed(), "5550101");

  // While connected, the status reads Connected and pppd's processes are still running.
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  EXPECT_FALSE(DialProcesses().empty());

  // Clearing the log means only the events produced by the hang-up are checked below.
  NotifierLog::Instance().Clear();
  ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_TRUE(WaitUntilDialProcessesGone());
  // Once the hang-up completes, the handle is no longer valid.
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
  for (const auto& e : NotifierLog::Instance().Events())
    EXPECT_EQ(e.error, 0u);
}

// Rows with an empty failure differ only by number, so the number alone decides how the line ends.
struct PppdFailure {
  const char* name;
  std::string number;
  std::string failure;  // STANDIN_PPPD_FAIL
  std::string extra;    // more keys of the entry
  // The state and error of the last event; the connection's status must carry the same error.
  RASCONNSTATE state;
  DWORD error;
  friend void PrintTo(const PppdFailure& c, std::ostream* os) { *os << c.name; }
};

class PppdDialFailureTest : public PppdDriverTest,
                            public ::testing::WithParamInterface<PppdFailure> {};

TEST_P(PppdDialFailureTest, FailsWithTheLinesError) {
  const PppdFailure& c = GetParam();
  // SetUp cleared the variable, so rows without a failure text run the test pppd with no injected
  // failure.
  if (!c.failure.empty())
    setenv("STANDIN_PPPD_FAIL", c.failure.c_str(), 1);
  setenv("STANDIN_PPPD_PASSWORD", "right", 1);
  WritePhoneBook(PppdEntry("Home", c.number, c.extra));
  // Rows with a failure text dial with the password the test pppd expects, so only the injected
  // failure ends them; the others dial with a wrong one, which only matters once the line is up.
  const HRASCONN handle = Dial("Home", "alice", c.failure.empty() ? "wrong" : "right");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().error, c.error);
  EXPECT_EQ(events.back().state, c.state);
  RASCONNSTATUSA status;
  // A failed dial keeps its handle, and its status still reports the error.
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.dwError, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PppdDialFailureTest,
    ::testing::Values(
        PppdFailure{"Busy", "555-0102", "", "", RASCS_ConnectDevice, 676},
        PppdFailure{"NoCarrier", "555-0103", "", "", RASCS_ConnectDevice, 679},
        PppdFailure{"NoDialtone", "555-0104", "", "", RASCS_ConnectDevice, 680},
        PppdFailure{"NoAnswer", "555-0105", "", "", RASCS_ConnectDevice, 678},
        PppdFailure{"NeverAnswers", "555-0106", "", "", RASCS_ConnectDevice, 678},
        PppdFailure{"WrongPassword", "555-0101", "", "", RASCS_Authenticate, 691},
        PppdFailure{"MsChapCode", "555-0101", "mschap=649", "", RASCS_Authenticate, 649},
        PppdFailure{"LcpTimeout", "555-0101", "lcp-timeout", "", RASCS_Authenticate, 718},
        PppdFailure{"NoKernelSupport", "555-0101", "no-kernel", "", RASCS_OpenPort, 635},
        PppdFailure{"BadOption", "555-0101", "", "Options=frobnicate\n", RASCS_OpenPort, 625},
        PppdFailure{"PppdMissing", "555-0101", "", "Pppd=/nonexistent/pppd\n", RASCS_OpenPort,
                    609}),
    platform::testing::CaseName());

// There is no DialTimeout and the device path does not exist, yet the dial must still end, with
// 633 as its error.
TEST_F(PppdDriverTest, AMissingDeviceFailsAtOnce) {
  WritePhoneBook(
      "[Home]\nDriver=pppd\nDevice=/dev/nimbrel-no-such-modem\nPhoneNumber=1\n"
      "Pppd=" RAS_STANDIN_PPPD "\n");
  Dial("Home");
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().error, 633u);
}

TEST_F(PppdDriverTest, APeerEntryWalksEveryStateFromPppdsFirstLine) {
  // The test pppd writes its argv to this file, one word per line.
  const auto recorded = dir_ / "pppd-args";
  setenv("STANDIN_PPPD_ARGS", recorded.c_str(), 1);
  WritePhoneBook("[DSL]\nDriver=pppd\nPeer=dsl-provider\nPppd=" RAS_STANDIN_PPPD "\n");
  const HRASCONN handle = Dial("DSL");
  // A PPPoE line says nothing of ports and modems: the first of those states come with
  // the first line that says more.
  EXPECT_EQ(States(NotifierLog::Instance().WaitForDialEnd()), kFullDial);
  // This matches PppdArguments for a peer entry, with the Pppd path first.
  EXPECT_EQ(ReadFileText(recorded),
            RAS_STANDIN_PPPD "\ncall\ndsl-provider\nnodetach\nipparam\nnimbrel:DSL\n");
  ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
}

TEST_F(PppdDriverTest, AnEntryThatDoesNotParseFailsAtOnceNamingTheKey) {
  // Speed=fast comes before the defaults, so Parse fails and RasDialA returns at once, before any
  // dial starts.
  WritePhoneBook(PppdEntry("Home", "555-0101", "Speed=fast\n"));
  const RASDIALPARAMSA params = Params("Home");
  HRASCONN handle = 0;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
            ERROR_CORRUPT_PHONEBOOK);
  PhoneBook book;
  ASSERT_EQ(LoadPhoneBook(nullptr, book), ERROR_SUCCESS);
  // The failure text of the loaded entry quotes the offending pair.
  EXPECT_NE(DialFailureText(*book.Find("Home")).find("Speed=fast"), std::string::npos);
  // Mended, it dials, and the old words are gone.
  WritePhoneBook(PppdEntry("Home", "555-0102"));
  ASSERT_EQ(LoadPhoneBook(nullptr, book), ERROR_SUCCESS);
  Dial("Home");
  EXPECT_EQ(NotifierLog::Instance().WaitForDialEnd().back().error, ERROR_LINE_BUSY);
  EXPECT_EQ(DialFailureText(*book.Find("Home")), "");
}

TEST_F(PppdDriverTest, ThePasswordReachesPppdThroughThePipeOnly) {
  // A distinctive password makes any copy of it easy to find by search.
  const std::string password = "Pw-7c1e9-only-here";
  setenv("STANDIN_PPPD_PASSWORD", password.c_str(), 1);
  const auto recorded = dir_ / "pppd-args";
  setenv("STANDIN_PPPD_ARGS", recorded.c_str(), 1);
  WritePhoneBook(PppdEntry("Home", "555-0101"));

  // Watches every process's command line for as long as the dial runs.
  std::atomic<bool> done{false};
  std::vector<std::string> seen;
  // The watcher polls about every 2 ms; seen is only read after join, so it needs no lock, while
  // done is atomic because the main thread writes it as the watcher reads it.
  std::thread watch([&] {
    while (!done) {
      for (const auto& p : testing::ProcessesMentioning(password))
        seen.push_back(std::to_string(p.pid) + ": " + p.commandLine);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const HRASCONN handle = Dial("Home", "alice", password);
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  done = true;
  watch.join();
  // Connected: the stand-in checked the password it read from the descriptor.
  EXPECT_EQ(events.back().state, RASCS_Connected) << events.back().error;
  EXPECT_EQ(seen, std::vector<std::string>{});
  // The recorded argv names the plugin and the user but never the password.
  const std::string args = ReadFileText(recorded);
  EXPECT_NE(args.find("passwordfd"), std::string::npos) << args;
  EXPECT_NE(args.find("alice"), std::string::npos) << args;
  EXPECT_EQ(args.find(password), std::string::npos) << args;

  // Nothing the driver left in the runtime directory holds it, or is open to others.
  for (const auto& file : std::filesystem::recursive_directory_iterator(dir_ / "run")) {
    if (!file.is_regular_file())
      continue;
    EXPECT_EQ(ReadFileText(file.path()).find(password), std::string::npos) << file.path();
    struct stat info {};
    ASSERT_EQ(stat(file.path().c_str(), &info), 0);
    // No file may carry any group or other permission bits.
    EXPECT_EQ(info.st_mode & 077, 0u) << file.path();
  }
  // The hang-up's result is ignored, since the checks are done.
  RasHangUpA(handle);
}

TEST_F(PppdDriverTest, HangingUpWhileDialingEndsPppdAndChatWithNoError) {
  // 555-0106 never answers and DialTimeout=60 keeps chat waiting, so the hang-up lands in
  // mid-dial.
  WritePhoneBook(PppdEntry("Home", "555-0106", "DialTimeout=60\n"));
  const HRASCONN handle = Dial("Home");
  NotifierLog::Instance().WaitFor(
      [](const NotifierEvent& e) { return e.state == RASCS_ConnectDevice; });
  // pppd, its shell and chat, waiting for the modem's answer.
  ASSERT_GE(DialProcesses().size(), 3u);
  ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_TRUE(WaitUntilDialProcessesGone());
  // The wait gives late notifications time to arrive before the check that none carries an error.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const auto& e : NotifierLog::Instance().Events())
    EXPECT_EQ(e.error, 0u) << e.state;
  EXPECT_TRUE(Connections().empty());
}

TEST_F(PppdDriverTest, AnotherProcessHangingUpWhileDialingEndsPppd) {
  WritePhoneBook(PppdEntry("Home", "555-0106", "DialTimeout=60\n"));
  const HRASCONN handle = Dial("Home");
  NotifierLog::Instance().WaitFor(
      [](const NotifierEvent& e) { return e.state == RASCS_ConnectDevice; });
  // A hang-up from a separate process must also end the pppd started here.
  HangUpAsAnotherProcess(handle);
  EXPECT_TRUE(WaitUntilDialProcessesGone());
  for (const auto& e : NotifierLog::Instance().Events())
    EXPECT_EQ(e.error, 0u) << e.state;
}

TEST_F(PppdDriverTest, ALineThatDropsAfterConnectingIsReportedOnce) {
  // The test pppd is told to drop the line after connecting.
  setenv("STANDIN_PPPD_DROP", "0.3", 1);
  WritePhoneBook(PppdEntry("Home", "555-0101"));
  const HRASCONN handle = Dial("Home");
  const auto events = NotifierLog::Instance().WaitFor(
      [](const NotifierEvent& e) { return e.state == RASCS_Disconnected; });
  ASSERT_EQ(events.back().state, RASCS_Disconnected);
  // Waiting after the first Disconnected event gives a duplicate report time to appear; the count
  // must stay at one.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const auto all = NotifierLog::Instance().Events();
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const NotifierEvent& e) { return e.state == RASCS_Disconnected; }),
            1);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Disconnected);
  // The dropped connection keeps its status with ERROR_PORT_DISCONNECTED, but it leaves the
  // connection list.
  EXPECT_EQ(status.dwError, ERROR_PORT_DISCONNECTED);
  EXPECT_TRUE(Connections().empty());
}

TEST_F(PppdDriverTest, ALaterProcessFindsTheLinkUpAndHangsItUp) {
  WritePhoneBook(PppdEntry("Home", "555-0101"));
  // A helper process dials the entry and exits with status 0.
  ASSERT_EQ(testing::RunToEnd({RAS_DIAL_HELPER, phoneBook_, "Home"}), 0);

  // The dialing process is gone; pppd, in a session of its own, is not.
  const auto connections = Connections();
  ASSERT_EQ(connections.size(), 1u);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(connections[0].hrasconn, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  ASSERT_FALSE(DialProcesses().empty());
  ASSERT_EQ(RasHangUpA(connections[0].hrasconn), ERROR_SUCCESS);
  EXPECT_TRUE(WaitUntilDialProcessesGone());
  EXPECT_TRUE(Connections().empty());
}

TEST_F(PppdDriverTest, AStaleLinkTextNeverSignalsAnUnrelatedProcess) {
  // This process's own id with another start time: a pppd long gone whose id was reused.
  PppdLink link;
  // The link text has the form "pppd <pid> <start> <interface>"; here the pid is this test's own,
  // with start time 1.
  ASSERT_TRUE(PppdLink::Parse("pppd " + std::to_string(getpid()) + " 1 ppp0", link));
  PppdDriver driver;
  // The start time does not match, so the link is not up, and HangUp reports success while this
  // process keeps running.
  EXPECT_FALSE(driver.IsUp(link.Format()));
  EXPECT_TRUE(driver.HangUp(link.Format()));
  // Malformed text counts as not up; a link naming pid 1 still hangs up with true.
  EXPECT_FALSE(driver.IsUp("pppd garbage"));
  EXPECT_TRUE(driver.HangUp("pppd 1 1 -"));
}

}  // namespace
}  // namespace platform::ras
