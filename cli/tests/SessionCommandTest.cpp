/*
 * Tests the connect and disconnect commands of nimbrelctl in three ways: FollowSession against a
 * scripted notifier that plays announcement packets, the same commands against a copy on this
 * machine reached through LocalCopyFixture, and the command line's rejection of bad arguments.
 * Each parameterized case pairs a request with a script of what the other side says. It then
 * checks the exit status, the exact text printed and which requests were sent. Announcements after
 * the one that ends the request must not be printed, and each FollowSession case checks that no
 * notify handler is left registered.
 */
#include "cli/SessionCommand.h"
#include "cli/tests/ScriptedNotify.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Nimbrelctl.h"
#include "cli/tests/LocalCopyFixture.h"
#include "ipc/CustomNotify.h"
#include "ipc/LineReport.h"
#include "ipc/NotifyCodes.h"
#include "ipc/Units.h"
#include "platform/tests/TestNames.h"

namespace cli {
namespace {

using testing::Answer;
using testing::TScriptedNotify;

// One scripted FollowSession case: the request, the packets the notifier plays back as code and
// text, the exit status expected and the exact standard output expected.
struct SessionCase {
  const char* name;
  SessionRequest request;
  std::vector<Answer> script;
  int exit;
  const char* printed;
  // Lets gtest name a failing case by its name instead of dumping its bytes.
  friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
};

class FollowSessionTest : public ::testing::TestWithParam<SessionCase> {
 protected:
  // Units are started once for the suite, before any case calls FollowSession.
  static void SetUpTestSuite() { ipc::StartUnits(); }
};

TEST_P(FollowSessionTest, PrintsTheAnnouncementsUntilTheLineIsThere) {
  const SessionCase& c = GetParam();
  TScriptedNotify notifier;
  notifier.script = c.script;
  std::ostringstream out, err;
  // The 50 ms timeout bounds cases that never hear an ending announcement, such as NoServer, so
  // they fail quickly; err is streamed on failure to show why.
  EXPECT_EQ(FollowSession(notifier, c.request, "DESK-7", std::chrono::milliseconds(50), out, err),
            c.exit)
      << err.str();
  EXPECT_EQ(out.str(), c.printed);
  // Exactly one request goes out, with the code matching the request and the machine name given to
  // FollowSession.
  ASSERT_EQ(notifier.requests.size(), 1u);
  EXPECT_EQ(notifier.requests[0].first,
            c.request == SessionRequest::Connect ? ipc::NM_CONNECT : ipc::NM_DISCONNECT);
  EXPECT_EQ(notifier.requests[0].second, "DESK-7");
  // No handler may stay registered once FollowSession returns, whether it succeeded, failed or
  // timed out.
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

// Connected opens with a packet repeating the request itself, which is not printed, and ends at
// NM_CONNECTED, so the later status never appears. NoServer hears only that echo and fails with
// empty output after the timeout. ConnectedIsNoEndOfADisconnect prints the announcement and still
// fails, since a connected does not end a disconnect. A line report ends the request at once when
// its state already matches it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowSessionTest,
    ::testing::Values(
        SessionCase{"Connected",
                    SessionRequest::Connect,
                    {{ipc::NM_CONNECT, "DESK-7"},
                     {ipc::NM_CONNECTING, "DESK-7"},
                     {ipc::NM_STATUS, "Port has been opened"},
                     {ipc::NM_CONNECTED, "DESK-7"},
                     {ipc::NM_STATUS, "after the end"}},
                    0,
                    "connecting\tDESK-7\nstatus\tPort has been opened\nconnected\tDESK-7\n"},
        SessionCase{"Error",
                    SessionRequest::Connect,
                    {{ipc::NM_ERROR, "Parameters are incorrect."}},
                    1,
                    "error\tParameters are incorrect.\n"},
        SessionCase{"NoServer", SessionRequest::Connect, {{ipc::NM_CONNECT, "DESK-7"}}, 1, ""},
        SessionCase{"Disconnected",
                    SessionRequest::Disconnect,
                    {{ipc::NM_DISCONNECTING, ""}, {ipc::NM_DISCONNECTED, "DESK-7"}},
                    0,
                    "disconnecting\ndisconnected\tDESK-7\n"},
        SessionCase{"ConnectedIsNoEndOfADisconnect",
                    SessionRequest::Disconnect,
                    {{ipc::NM_CONNECTED, "PC1"}},
                    1,
                    "connected\tPC1\n"},
        // A server whose line is already as asked tells the asker alone with a report.
        SessionCase{"AlreadyUp",
                    SessionRequest::Connect,
                    {{ipc::NM_LINEREPORT, "1;up;75;-;PC1"}},
                    0,
                    "connected\tPC1\n"},
        SessionCase{"AlreadyDown",
                    SessionRequest::Disconnect,
                    {{ipc::NM_LINEREPORT, "1;down;0;-;PC1"}},
                    0,
                    "disconnected\n"},
        // A line on its way, or one that would not go down: the announcements decide.
        SessionCase{"ADialUnderWayIsNoEnd",
                    SessionRequest::Connect,
                    {{ipc::NM_LINEREPORT, "1;connecting;0;-;PC1"}, {ipc::NM_CONNECTED, "PC1"}},
                    0,
                    "connected\tPC1\n"},
        SessionCase{"ALineThatWouldNotGo",
                    SessionRequest::Disconnect,
                    {{ipc::NM_LINEREPORT, "1;up;75;-;PC1"}, {ipc::NM_ERROR, "still up"}},
                    1,
                    "error\tstill up\n"}),
    platform::testing::CaseName());

// The mailbox of this machine is held by the agent: nothing could be heard.
class THeldNotify : public TScriptedNotify {
  // SetListening ignores its argument and keeps FListening false, so the notifier never listens.
  NIMBREL_CLASS(THeldNotify, TScriptedNotify)

  void SetListening(bool) override { FListening = false; }
};

// When nothing can be heard, FollowSession must send no request, return kExitFailed and name both
// the holder and the control socket in its error text.
TEST(FollowSession, AsksNothingWhenItCannotHearTheAnswers) {
  ipc::StartUnits();
  THeldNotify notifier;
  notifier.script = {{ipc::NM_CONNECTED, "PC1"}};
  std::ostringstream out, err;
  EXPECT_EQ(FollowSession(notifier, SessionRequest::Connect, "DESK-7",
                          std::chrono::milliseconds(50), out, err),
            kExitFailed);
  EXPECT_TRUE(notifier.requests.empty());
  EXPECT_NE(err.str().find("held by another copy"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("control socket"), std::string::npos) << err.str();
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

// Where a copy runs on this machine, nimbrelctl asks it through its control socket and
// follows what it passes on.
struct ControlCase {
  const char* name;
  // The nimbrelctl subcommand that is run, and the only request the copy should receive.
  const char* command;
  std::vector<std::string> script;  // the copy's lines after the request
  bool copyCloses;                  // after its script; else it keeps following
  int exit;
  const char* printed;
  const char* complaint;  // part of the error output, when it fails
  friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
};

// Builds a line as a copy sends it over the control socket: "report", a tab, then the encoded
// report. Elapsed is 61 seconds for an up line and 0 otherwise.
std::string Report(ipc::LineState state, const std::string& caller = "") {
  ipc::TLineReport report;
  report.State = state;
  report.Caller = caller;
  report.ElapsedSeconds = state == ipc::LineState::Up ? 61 : 0;
  return "report\t" + ipc::EncodeLineReport(report);
}

class ControlSessionTest : public testing::LocalCopyFixture,
                           public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlSessionTest, FollowsTheLocalCopy) {
  const ControlCase& c = GetParam();
  // With copyCloses the copy ends the conversation after its script; otherwise it stays connected
  // and the run must end by itself or by its timeout.
  Play(c.script, c.copyCloses);
  // A one-second --timeout keeps the Timeout case short.
  const testing::Outcome outcome = Run({c.command, "--timeout", "1"});
  EXPECT_EQ(outcome.exit, c.exit) << outcome.err;
  EXPECT_EQ(outcome.out, c.printed);
  // An empty complaint is found at position 0 of any string, so the cases that succeed put no
  // check on the error output.
  EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
  // Each run sends its command exactly once, whatever the copy answers.
  EXPECT_EQ(requests_, std::vector<std::string>{c.command});
}

// The first report gives the line's state at the time of the request. Down before a connect means
// the run waits for announcements. Up before a connect, or Down before a disconnect, is printed at
// once as the finished state. In OddLinesPassedOver the second report, the empty line, the
// capitalized Connected and the bare word are dropped, and the escape character becomes a space,
// which leaves two spaces before [31m. OldCopy sends an error instead of a report and fails with
// that error printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlSessionTest,
    ::testing::Values(
        ControlCase{"Connected",
                    "connect",
                    {Report(ipc::LineState::Down), "connecting\tDESK-7",
                     "status\tPort has been opened", "connected\tDESK-7", "status\tafter"},
                    false,
                    0,
                    "connecting\tDESK-7\nstatus\tPort has been opened\nconnected\tDESK-7\n",
                    ""},
        ControlCase{"AlreadyUp",
                    "connect",
                    {Report(ipc::LineState::Up, "PC1")},
                    false,
                    0,
                    "connected\tPC1\n",
                    ""},
        ControlCase{"AlreadyDown",
                    "disconnect",
                    {Report(ipc::LineState::Down)},
                    false,
                    0,
                    "disconnected\n",
                    ""},
        ControlCase{"Disconnected",
                    "disconnect",
                    {Report(ipc::LineState::Up, "PC1"), "disconnecting", "disconnected\tPC1"},
                    false,
                    0,
                    "disconnecting\ndisconnected\tPC1\n",
                    ""},
        ControlCase{"ConnectingIsNoEndOfAConnect",
                    "connect",
                    {Report(ipc::LineState::Connecting, "PC1"), "connected\tPC1"},
                    false,
                    0,
                    "connected\tPC1\n",
                    ""},
        ControlCase{"Error",
                    "connect",
                    {Report(ipc::LineState::Down), "error\tThe line is busy."},
                    false,
                    1,
                    "error\tThe line is busy.\n",
                    ""},
        // Only the first report tells the state at the request; lines that are no state
        // are passed over; texts reach the terminal without control characters.
        ControlCase{"OddLinesPassedOver",
                    "connect",
                    {Report(ipc::LineState::Down), Report(ipc::LineState::Up, "PC1"), "",
                     "Connected\tPC1", "shown", "status\tred \x1b[31mtext", "connected\tPC1"},
                    false,
                    0,
                    "status\tred  [31mtext\nconnected\tPC1\n",
                    ""},
        ControlCase{"CopyHangsUp",
                    "connect",
                    {Report(ipc::LineState::Down), "connecting\tPC1"},
                    true,
                    1,
                    "connecting\tPC1\n",
                    "ended the conversation"},
        ControlCase{"OldCopy",
                    "disconnect",
                    {"error\tunknown request"},
                    true,
                    1,
                    "error\tunknown request\n",
                    ""},
        ControlCase{"Timeout",
                    "connect",
                    {Report(ipc::LineState::Down), "connecting\tPC1"},
                    false,
                    1,
                    "connecting\tPC1\n",
                    "within the timeout"}),
    platform::testing::CaseName());

TEST(SessionCommandLine, RejectsWrongArguments) {
  // Each list holds one mistake: an extra word, a timeout that is no number, a negative timeout,
  // or an empty mailbox.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"connect", "now"},
                                               {"connect", "--timeout", "soon"},
                                               {"disconnect", "--timeout", "-1"},
                                               {"disconnect", "--mailbox", ""}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunNimbrelctl(args, out, err), kExitUsage) << args[1];
    // Each rejection must print the usage text.
    EXPECT_NE(err.str().find("usage: nimbrelctl connect"), std::string::npos);
  }
}

}  // namespace
}  // namespace cli
