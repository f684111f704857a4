/*
 * Checks that work handed to the GUI thread runs there while the Qt event loop runs. A worker
 * thread's base::Synchronize call and a loopback bus notification each record whether they ran on
 * the main thread, then quit the loop. The fixture creates a QCoreApplication only when the test
 * main has not made one, and builds a fresh SynchronizeWakeUp for each test. RunLoop blocks in
 * exec until a handler quits it or a 20-second single-shot timer does.
 */
#include "ui/SynchronizeWakeUp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <thread>

#include "base/Synchronize.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"

namespace ui {
namespace {

// The application of the test run: the one a test main made, or one of our own.
class QtLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      // These are static because QCoreApplication keeps references to argc and argv for its whole
      // lifetime.
      static int argc = 1;
      static char name[] = "ui_tests";
      static char* argv[] = {name, nullptr};
      own_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    wakeUp_ = std::make_unique<SynchronizeWakeUp>();
  }
  void TearDown() override {
    // The wake-up is released before the application. own_ is empty when a test main made the
    // application, so that one is left alone.
    wakeUp_.reset();
    own_.reset();
  }

  // Runs the event loop until something quits it; false when the generous bound ended it.
  bool RunLoop() {
    bool timedOut = false;
    QTimer bound;
    bound.setSingleShot(true);
    // The lambda captures timedOut by reference. It can only fire inside exec below, while both
    // bound and timedOut are still alive.
    QObject::connect(&bound, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::quit();
    });
    bound.start(20000);
    QCoreApplication::exec();
    return !timedOut;
  }

  std::unique_ptr<QCoreApplication> own_;
  std::unique_ptr<SynchronizeWakeUp> wakeUp_;
};

TEST_F(QtLoop, AWorkersHandOverRunsOnTheGuiThreadWhileTheLoopRuns) {
  bool ranOnMainThread = false;
  // The worker may hand its lambda over before the loop starts. It can only run once exec is
  // processing events, and that run is what quits the loop.
  std::thread worker([&] {
    base::Synchronize([&] {
      ranOnMainThread = base::IsMainThread();
      QCoreApplication::quit();
    });
  });
  const bool quitByHandOver = RunLoop();
  // Join before the checks. The worker's lambda captures ranOnMainThread by reference, so the
  // thread must finish before the variable goes out of scope.
  worker.join();
  EXPECT_TRUE(quitByHandOver);
  EXPECT_TRUE(ranOnMainThread);
}

struct QuittingHandler {
  bool onMainThread = false;
  std::string text;
  // Runs on whichever thread the notifier delivers on. It records that thread and the packet text,
  // and quitting the loop makes RunLoop return true.
  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    onMainThread = base::IsMainThread();
    text = packet.MSG;
    QCoreApplication::quit();
  }
};

TEST_F(QtLoop, BusHandlersRunOnTheGuiThread) {
  ipc::TMailSlotNotify notifier(platform::CreateUdpMailSlots(platform::BusScope::Loopback));
  auto mailSlots = platform::CreateUdpMailSlots(platform::BusScope::Loopback);
  // Names combine the process id with the attempt number, so runs in other processes pick
  // different ones. The loop stops at the first name Create accepts, after at most 200 tries.
  for (int attempt = 0; attempt < 200; ++attempt) {
    const std::string name = "Q" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    if (mailSlots->Create(name)) {
      notifier.SetMailBox(name);
      break;
    }
  }
  QuittingHandler handler;
  notifier.AddHandler(ipc::TNotifyPacketEvent::Of<&QuittingHandler::Handle>(handler));
  ASSERT_TRUE(notifier.Listening());
  notifier.Notify(ipc::NM_STATUS, "", nullptr, "through the loop");
  EXPECT_TRUE(RunLoop());
  EXPECT_TRUE(handler.onMainThread);
  EXPECT_EQ(handler.text, "through the loop");
}

}  // namespace
}  // namespace ui
