/*
 * Tests the process-wide notifier. Each test starts the units, points the global notifier at a
 * mailbox no other test uses, and ends the units afterwards. Registering a handler makes the
 * notifier listen, and posted or sent packets then reach that handler. Ending the units frees the
 * notifier, its registered packet class and its mailbox.
 */
#include "ipc/Notifier.h"

#include <gtest/gtest.h>

#include "base/ClassRegistry.h"
#include "base/Exceptions.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/Units.h"
#include "ipc/tests/BusTestSupport.h"
#include "platform/SystemIdentity.h"

namespace ipc {
namespace {

using testing::Recorder;

// The process-wide notifier on a mailbox of its own, freed after each test.
class GlobalBus : public ::testing::Test {
 protected:
  // The units are started before the global notifier is touched. The reference cast throws
  // std::bad_cast if the notifier is not a TMailSlotNotify.
  void SetUp() override {
    StartUnits();
    mailbox_ = testing::FreeMailBox("G");
    dynamic_cast<TMailSlotNotify&>(GlobalNotifier()).SetMailBox(mailbox_);
  }
  void TearDown() override { EndUnits(); }

  std::string mailbox_;
  Recorder recorder_;
};

TEST_F(GlobalBus, RegisteringListensAndPostNotifyReachesTheHandler) {
  RegisterNotifyHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(recorder_));
  ASSERT_TRUE(GlobalNotifier().Listening());
  PostNotify(NM_CONNECT, platform::ComputerName());
  SendNotify(NM_CONNECTING, platform::ComputerName(), "to me");
  // A packet to an unknown computer is lost, so only the broadcast and the packet to this computer
  // arrive. The pump below checks that no third packet comes late.
  SendNotify(NM_ERROR, "no-such-computer-q3", "lost");
  ASSERT_TRUE(testing::WaitUntil([&] { return recorder_.seen.size() >= 2; }));
  EXPECT_EQ(recorder_.seen[0].msgId, NM_CONNECT);
  EXPECT_EQ(recorder_.seen[0].receiver, "*");
  EXPECT_EQ(recorder_.seen[1].msgId, NM_CONNECTING);
  EXPECT_EQ(recorder_.seen[1].receiver, platform::ComputerName());
  testing::Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(recorder_.seen.size(), 2u);
  UnregisterNotifyHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(recorder_));
  EXPECT_FALSE(GlobalNotifier().Listening());
}

TEST_F(GlobalBus, UnitEndFreesTheNotifierAndClosesItsMailBox) {
  RegisterNotifyHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(recorder_));
  ASSERT_NE(base::GetClass("TNotifyPacket"), nullptr);
  EndUnits();
  EXPECT_EQ(base::GetClass("TNotifyPacket"), nullptr);
  // Creating the same mailbox again succeeds here because ending the units closed it.
  EXPECT_TRUE(platform::CreateUdpMailSlots(platform::BusScope::Loopback)->Create(mailbox_));
  StartUnits();
  // A fresh notifier: nothing registered, not listening.
  EXPECT_EQ(GlobalNotifier().HandlerCount(), 0);
  EXPECT_FALSE(GlobalNotifier().Listening());
}

TEST(NotifierClass, IsTheMailSlotNotifierAndRefusesWhatIsNoNotifier) {
  EXPECT_EQ(&NotifierClass(), &TMailSlotNotify::StaticClass());
  EXPECT_THROW(SetNotifierClass(base::TPersistent::StaticClass()), base::EInvalidOperation);
  EXPECT_THROW(SetNotifierClass(TCustomNotify::StaticClass()), base::EInvalidOperation);
  EXPECT_EQ(&NotifierClass(), &TMailSlotNotify::StaticClass());
}

}  // namespace
}  // namespace ipc
