#include "ipc/MailSlotNotify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/AppPaths.h"
#include "ipc/NotifyCodes.h"
#include "ipc/tests/BusTestSupport.h"
#include "platform/SystemIdentity.h"

namespace ipc {
namespace {

using namespace std::chrono_literals;
using testing::FreeMailBox;
using testing::Pump;
using testing::Recorder;
using testing::WaitUntil;

std::shared_ptr<platform::MailSlots> LoopbackSlots() {
  return platform::CreateUdpMailSlots(platform::BusScope::Loopback);
}

// A listening notifier on a mailbox of its own, with a recording handler.
class Listening : public ::testing::Test {
 protected:
  void SetUp() override {
    mailbox_ = FreeMailBox("N");
    notifier_.SetMailBox(mailbox_);
    notifier_.AddHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(recorder_));
    ASSERT_TRUE(notifier_.Listening());
  }
  bool WaitForCount(std::size_t count) {
    return WaitUntil([&] { return recorder_.seen.size() >= count; });
  }
  // Writes a raw datagram to the mailbox, as another program would.
  void WriteRaw(const std::string& datagram) {
    ASSERT_TRUE(LoopbackSlots()->Write("*", mailbox_, datagram));
  }

  std::string mailbox_;
  Recorder recorder_;
  TMailSlotNotify notifier_{LoopbackSlots()};
};

TEST_F(Listening, AListeningCopyHearsItsOwnBroadcastOnTheMainThread) {
  notifier_.Notify(NM_CONNECT, "", nullptr, "PC1");
  ASSERT_TRUE(WaitForCount(1));
  const testing::SeenPacket& packet = recorder_.seen[0];
  EXPECT_EQ(packet.msgId, NM_CONNECT);
  EXPECT_EQ(packet.msg, "PC1");
  EXPECT_EQ(packet.receiver, "*");
  EXPECT_EQ(packet.dispatcher, platform::ComputerName());
  EXPECT_EQ(packet.processId, static_cast<uint32_t>(::getpid()));
  EXPECT_EQ(packet.prgName, base::GetAppName());
  EXPECT_TRUE(packet.onMainThread);
}

TEST_F(Listening, DatagramsThatArriveTogetherAreDispatchedInArrivalOrder) {
  // Nothing is served while they are written, so they wait in the mailbox together.
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    expected.push_back("n" + std::to_string(i));
    notifier_.Notify(NM_STATUS, "*", nullptr, expected.back());
  }
  ASSERT_TRUE(WaitForCount(expected.size()));
  EXPECT_EQ(recorder_.Texts(), expected);
}

TEST_F(Listening, UndecodableDatagramsAreDroppedAndCountedAndListeningGoesOn) {
  WriteRaw("O\x06\x05PC");      // a string that runs past the end
  WriteRaw("O\x07");            // an unknown tag
  WriteRaw("P%%% not base64");  // a compressed body that does not decode
  WriteRaw("X-not-a-notification");
  WriteRaw("");
  notifier_.Notify(NM_STATUS, "*", nullptr, "still here");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(recorder_.Texts(), (std::vector<std::string>{"still here"}));
  EXPECT_EQ(notifier_.DroppedDatagrams(), 5u);
  EXPECT_TRUE(notifier_.Listening());
}

TEST_F(Listening, SettingListeningTrueAgainStartsNoSecondThread) {
  const int threads = testing::ThreadCount();
  notifier_.SetListening(true);
  notifier_.SetListening(true);
  EXPECT_EQ(testing::ThreadCount(), threads);
  notifier_.SetListening(false);
  EXPECT_EQ(testing::ThreadCount(), threads - 1);
}

TEST_F(Listening, ChangingTheMailBoxMovesReception) {
  const std::string moved = FreeMailBox("M");
  notifier_.SetMailBox(moved);
  ASSERT_TRUE(notifier_.Listening());
  // The old mailbox is free again: another copy can take it.
  auto other = LoopbackSlots();
  EXPECT_TRUE(other->Create(mailbox_));
  notifier_.Notify(NM_STATUS, "*", nullptr, "to the new mailbox");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(recorder_.seen[0].msg, "to the new mailbox");
}

TEST_F(Listening, SettingTheSameMailBoxKeepsTheOpenMailBox) {
  // A restart would close the mailbox and lose what waits in it.
  notifier_.Notify(NM_STATUS, "*", nullptr, "waiting");
  notifier_.SetMailBox(mailbox_);
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(recorder_.seen[0].msg, "waiting");
}

TEST_F(Listening, ASecondNotifierOnTheMailBoxDoesNotListenButSends) {
  TMailSlotNotify second(LoopbackSlots());
  second.SetMailBox(mailbox_);
  Recorder secondRecorder;
  second.AddHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(secondRecorder));
  EXPECT_FALSE(second.Listening());
  second.Notify(NM_DISCONNECT, "", nullptr, "from the second");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(recorder_.seen[0].msg, "from the second");
  EXPECT_TRUE(secondRecorder.seen.empty());
}

TEST_F(Listening, AHandlerMayStopListeningFromInsideDispatch) {
  // The listener waits in its hand-over while the handler stops it: stopping must not
  // wait for the listener then.
  recorder_.action = [&](TNotifyPacket&, bool&) {
    notifier_.RemoveHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(recorder_));
  };
  notifier_.Notify(NM_STATUS, "*", nullptr, "stop");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_FALSE(notifier_.Listening());
  // Listening again works and hears the next one.
  recorder_.action = nullptr;
  notifier_.AddHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(recorder_));
  ASSERT_TRUE(notifier_.Listening());
  notifier_.Notify(NM_STATUS, "*", nullptr, "again");
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_EQ(recorder_.seen[1].msg, "again");
}

TEST_F(Listening, AHandlerMayMoveTheMailBoxFromInsideDispatch) {
  const std::string moved = FreeMailBox("H");
  recorder_.action = [&](TNotifyPacket&, bool&) { notifier_.SetMailBox(moved); };
  notifier_.Notify(NM_STATUS, "*", nullptr, "move");
  ASSERT_TRUE(WaitForCount(1));
  recorder_.action = nullptr;
  notifier_.Notify(NM_STATUS, "*", nullptr, "moved");
  ASSERT_TRUE(WaitForCount(2));
  EXPECT_EQ(recorder_.seen[1].msg, "moved");
}

TEST_F(Listening, OtherThreadsMaySendWhileTheMainThreadDispatches) {
  constexpr int kPerThread = 100;
  std::atomic<int> finished{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 2; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        notifier_.Notify(NM_STATUS, "*", nullptr, std::to_string(t));
      ++finished;
    });
  ASSERT_TRUE(WaitForCount(2 * kPerThread));
  for (std::thread& sender : senders)
    sender.join();
  EXPECT_EQ(finished.load(), 2);
}

TEST_F(Listening, AFloodFromOneHostDoesNotCrowdOutAnotherHost) {
  testing::LoopbackHost flooder(2, "FLOOD");
  testing::LoopbackHost other(3, "REAL");
  ASSERT_TRUE(flooder.Bound() && other.Bound());
  // Written while the main thread serves nothing, as when a flood keeps it busy; the
  // request follows once the listener has long taken the flood in.
  constexpr int kFlood = 3000;
  for (int i = 0; i < kFlood; ++i)
    flooder.Send(mailbox_, NM_STATUS, "flood");
  std::this_thread::sleep_for(300ms);
  other.Send(mailbox_, NM_CONNECT, "real");
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(WaitUntil([&] {
    for (const testing::SeenPacket& packet : recorder_.seen)
      if (packet.msg == "real")
        return true;
    return false;
  }));
  std::size_t position = 0;
  while (recorder_.seen[position].msg != "real")
    ++position;
  // Handed out in turns: the real request waits behind one flood datagram, not behind
  // the thousands queued before it.
  EXPECT_LE(position, 1u);
  EXPECT_TRUE(notifier_.Listening());
}

TEST(MailSlotNotify, StartsWithTheDefaultMailBoxAndDoesNotListen) {
  TMailSlotNotify notifier(LoopbackSlots());
  EXPECT_EQ(notifier.MailBox(), "TAVIKBOX");
  EXPECT_EQ(notifier.LocalSlotName(), "\\\\.\\mailslot\\TAVIKBOX");
  EXPECT_FALSE(notifier.Listening());
}

TEST(MailSlotNotify, DestructionClosesTheMailBox) {
  const std::string mailbox = FreeMailBox("D");
  {
    TMailSlotNotify notifier(LoopbackSlots());
    notifier.SetMailBox(mailbox);
    notifier.SetListening(true);
    ASSERT_TRUE(notifier.Listening());
    EXPECT_FALSE(LoopbackSlots()->Create(mailbox));
  }
  EXPECT_TRUE(LoopbackSlots()->Create(mailbox));
}

}  // namespace
}  // namespace ipc
