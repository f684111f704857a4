#include "cli/SessionCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Nimbrelctl.h"
#include "ipc/CustomNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/Units.h"

namespace cli {
namespace {

struct Answer {
  int32_t code;
  std::string text;
};

// A notifier whose "server" answers every request at once with a fixed script, on the
// main thread, as the real bus would hand the answers over.
class TScriptedNotify : public ipc::TCustomNotify {
  NIMBREL_CLASS(TScriptedNotify, ipc::TCustomNotify)

  std::vector<Answer> script;
  std::vector<std::pair<int32_t, std::string>> requests;

 protected:
  void DoSend(ipc::TNotifyPacket& packet) override {
    requests.emplace_back(packet.MsgId, packet.MSG);
    for (const Answer& answer : script) {
      ipc::TNotifyPacket reply;
      reply.MsgId = answer.code;
      reply.MSG = answer.text;
      DoReceive(reply);
    }
  }
};

struct SessionCase {
  const char* name;
  SessionRequest request;
  std::vector<Answer> script;
  int exit;
  const char* printed;
  friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
};

class FollowSessionTest : public ::testing::TestWithParam<SessionCase> {
 protected:
  static void SetUpTestSuite() { ipc::StartUnits(); }
};

TEST_P(FollowSessionTest, PrintsTheAnnouncementsUntilTheLineIsThere) {
  const SessionCase& c = GetParam();
  TScriptedNotify notifier;
  notifier.script = c.script;
  std::ostringstream out, err;
  EXPECT_EQ(FollowSession(notifier, c.request, "DESK-7", std::chrono::milliseconds(50), out, err),
            c.exit)
      << err.str();
  EXPECT_EQ(out.str(), c.printed);
  ASSERT_EQ(notifier.requests.size(), 1u);
  EXPECT_EQ(notifier.requests[0].first,
            c.request == SessionRequest::Connect ? ipc::NM_CONNECT : ipc::NM_DISCONNECT);
  EXPECT_EQ(notifier.requests[0].second, "DESK-7");
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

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
                    "connected\tPC1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mailbox of this machine is held by the agent: nothing could be heard.
class THeldNotify : public TScriptedNotify {
  NIMBREL_CLASS(THeldNotify, TScriptedNotify)

  void SetListening(bool) override { FListening = false; }
};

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
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

TEST(SessionCommandLine, RejectsWrongArguments) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"connect", "now"},
                                               {"connect", "--timeout", "soon"},
                                               {"disconnect", "--timeout", "-1"},
                                               {"disconnect", "--mailbox", ""}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunNimbrelctl(args, out, err), kExitUsage) << args[1];
    EXPECT_NE(err.str().find("usage: nimbrelctl connect"), std::string::npos);
  }
}

}  // namespace
}  // namespace cli
