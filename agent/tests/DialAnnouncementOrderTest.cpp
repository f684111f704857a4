// The LAN hears a server's dial in the order the server shows it: "connecting" first,
// then the dial's states, however soon the line service reports its first state. A line
// service reports on a thread of its own and may do so before the dial's start returns
// (a fast driver does, now and then); a client that heard that state before "connecting"
// showed "Connecting" while the server showed the state.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "agent/AgentSession.h"
#include "agent/RasError.h"
#include "agent/RasHelpers.h"
#include "agent/tests/RecordedLan.h"
#include "agent/tests/SessionTestSupport.h"
#include "base/Synchronize.h"
#include "base/Units.h"
#include "ipc/NotifyCodes.h"

namespace agent {
namespace {

using namespace ipc;
using platform::ras::HRASCONN;
using platform::ras::RASDIALPARAMSA;

class DialAnnouncementOrder : public ::testing::Test, protected testing::RecordedLan {
 protected:
  static void SetUpTestSuite() { base::StartUnits(); }

  std::unique_ptr<TAgentSession> Copy(TAgentBus& bus, const TSessionOptions& options) {
    TSessionEnvironment environment;
    environment.Bus = &bus;
    environment.LogDir = folder_.path().string() + "/";
    environment.Line.Find = [](const std::string&) { return HRASCONN{0}; };
    environment.Line.Dial = [](const RASDIALPARAMSA&, HRASCONN& connection) {
      connection = 9;
      std::thread([] { RasDialCallback(0, platform::ras::RASCS_OpenPort, 0); }).join();
      return platform::ras::DWORD{0};
    };
    environment.Line.HangUp = [](HRASCONN) { return platform::ras::DWORD{0}; };
    auto session = std::make_unique<TAgentSession>(std::move(environment));
    session->SetOptions(options);
    session->Start();
    return session;
  }

  void Settle() {
    for (int round = 0; round < 3; ++round) {
      base::CheckSynchronize();
      lan_->Deliver();
    }
  }

  platform::ras::testing::TemporaryDirectory folder_;
};

TEST_F(DialAnnouncementOrder, AStateReportedBeforeTheDialStartReturnsFollowsConnecting) {
  const auto serverBus = lan_->Join("SERVER");
  const auto clientBus = lan_->Join("PC1");
  const auto server = Copy(*serverBus, testing::ServerOptions());
  const auto client = Copy(*clientBus, testing::ClientOptions());
  client->RequestConnect();
  Settle();

  std::vector<int32_t> announced;
  for (const TAgentPacket& packet : packets_) {
    // Reports answer what copies ask as they start; they tell no news of the dial.
    if (packet.Dispatcher == "SERVER" && packet.MsgId != NM_LINEREPORT)
      announced.push_back(packet.MsgId);
  }
  EXPECT_EQ(announced, (std::vector<int32_t>{NM_CONNECTING, NM_STATUS}));
  EXPECT_EQ(client->View().Status, server->View().Status);
  EXPECT_EQ(client->View().Status, RasStateText(platform::ras::RASCS_OpenPort, 0));
}

}  // namespace
}  // namespace agent
