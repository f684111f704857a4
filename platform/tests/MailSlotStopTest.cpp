// The listener's wait: the mailbox and a stop event together, with no time limit. A wait
// that missed either one would hang a copy's shut-down or leave a datagram unread, so
// every wait here runs on a helper thread that the test gives up on after a minute.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/MailSlot.h"
#include "platform/StopEvent.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Far beyond any wake-up on a loaded machine: only a wait that never ends reaches it.
constexpr auto kHung = 60s;

class MailSlotStop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stop_.Valid());
    slots_ = CreateUdpMailSlots(BusScope::Loopback);
    for (int attempt = 0; !reader_ && attempt < 100; ++attempt) {
      mailbox_ = "TSTOP" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
      reader_ = slots_->Create(mailbox_);
    }
    ASSERT_TRUE(reader_) << "no free mailbox port";
  }

  // The wait, started on a thread of its own.
  std::future<bool> StartWaiting() {
    return std::async(std::launch::async, [this] { return reader_->WaitForDatagram(stop_); });
  }

  StopEvent stop_;
  std::unique_ptr<MailSlots> slots_;
  std::string mailbox_;
  std::unique_ptr<MailSlotReader> reader_;
};

TEST_F(MailSlotStop, ADatagramEndsTheWaitAndCanBeRead) {
  std::future<bool> waiting = StartWaiting();
  // Whether the write comes before or during the wait, the wait must see it.
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-wake"));
  ASSERT_EQ(waiting.wait_for(kHung), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  auto datagram = reader_->Read();
  ASSERT_TRUE(datagram);
  EXPECT_EQ(datagram->bytes, "O-wake");
}

TEST_F(MailSlotStop, ASignalFromAnotherThreadEndsAWaitWithoutDatagrams) {
  std::future<bool> waiting = StartWaiting();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout) << "the wait ended by itself";
  stop_.Signal();
  ASSERT_EQ(waiting.wait_for(kHung), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
}

// A stop is final: a listener that is asked to end before it waits, or between two waits,
// must not sleep again, and an end wins over datagrams still arriving (a flood must not
// keep a copy from closing).
TEST_F(MailSlotStop, ASignalledStopEndsEveryLaterWaitAndWinsOverDatagrams) {
  stop_.Signal();
  stop_.Signal();
  for (int wait = 0; wait < 3; ++wait) {
    std::future<bool> waiting = StartWaiting();
    ASSERT_EQ(waiting.wait_for(kHung), std::future_status::ready) << "wait " << wait;
    EXPECT_FALSE(waiting.get()) << "wait " << wait;
  }
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-late"));
  ASSERT_TRUE(reader_->WaitForDatagram(std::chrono::milliseconds(kHung)));
  std::future<bool> waiting = StartWaiting();
  ASSERT_EQ(waiting.wait_for(kHung), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  // The datagram is still there for whoever reads on.
  EXPECT_TRUE(reader_->Read());
}

}  // namespace
}  // namespace platform
