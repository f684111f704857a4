// The window on the real bus: the process's notifier on loopback, under a mailbox of the
// test's own so that copies of the program elsewhere on this machine are not disturbed.
#include <unistd.h>

#include "agent/NotifierBus.h"
#include "agent/UsageLog.h"
#include "app/tests/AgentTestSupport.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/Notifier.h"
#include "ui/StdCtrls.h"

namespace app {
namespace {

// Gives each test the process-wide notifier under its own mailbox, then frees the notifier before
// the base fixture tears down, so that no test's notifier outlives it.
class NotifierBusTest : public testing::AgentLanTest {
 protected:
  void SetUp() override {
    AgentLanTest::SetUp();
    // The reference form of dynamic_cast throws std::bad_cast if the global notifier is not a
    // mail-slot one.
    auto& notifier = dynamic_cast<ipc::TMailSlotNotify&>(ipc::GlobalNotifier());
    notifier.SetMailBox("NIMBRELAPPTEST" + std::to_string(::getpid()));
  }
  void TearDown() override {
    ipc::FreeGlobalNotifier();
    AgentLanTest::TearDown();
  }
};

TEST_F(NotifierBusTest, ServerDialsThroughItsOwnBroadcastAndHangsUp) {
  agent::TNotifierBus bus;
  TAgentEnvironment environment;
  environment.Bus = &bus;
  // The window reads time only from now_, so the test moves the clock by changing that field.
  environment.Clock = [this] { return now_; };
  std::filesystem::create_directories(Folder("SERVER"));
  std::ofstream(Folder("SERVER") / "nimbrel.ini") << testing::ServerSettings();
  environment.SettingsFile = (Folder("SERVER") / "nimbrel.ini").string();
  environment.LogDir = Folder("SERVER").string() + "/";
  TAgentMainform form(std::move(environment));
  EXPECT_TRUE(ipc::GlobalNotifier().Listening());

  form.ActConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return form.SessionUp(); }));
  EXPECT_EQ(testing::Text(form.lblDialer), bus.ComputerName());
  EXPECT_NE(form.Connection(), 0u);

  // Advances the clock 61 seconds, counted as a fraction of a day; the logged duration 0:1:1 reads
  // as 0 hours, 1 minute, 1 second.
  now_ += 61 / base::kSecsPerDay;
  form.ActDisConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return !form.SessionUp(); }));
  EXPECT_EQ(testing::Text(form.lblStatus), "Off");
  std::vector<agent::TSessionRow> rows;
  ASSERT_TRUE(agent::ReadLogFile((Folder("SERVER") / "M200312.log").string(), rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Duration, "0:1:1");
}

TEST_F(NotifierBusTest, ClosingTheWindowStopsListening) {
  agent::TNotifierBus bus;
  TAgentEnvironment environment;
  environment.Bus = &bus;
  environment.SettingsFile = (dir_ / "nimbrel.ini").string();
  environment.LogDir = dir_.string() + "/";
  auto form = std::make_unique<TAgentMainform>(std::move(environment));
  // Building the window registered exactly one handler; closing it must remove that handler and
  // stop the listening.
  EXPECT_EQ(ipc::GlobalNotifier().HandlerCount(), 1);
  form->close();
  EXPECT_EQ(ipc::GlobalNotifier().HandlerCount(), 0);
  EXPECT_FALSE(ipc::GlobalNotifier().Listening());
}

}  // namespace
}  // namespace app
