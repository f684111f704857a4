/*
 * Tests how worker threads hand functions to the main thread. Synchronize blocks the worker until
 * the main thread serves the function through CheckSynchronize or WorkerThread::WaitFor. Queue
 * returns at once and leaves its function for a later serving. The fixture installs a wake-up hook
 * that counts hand-overs, so a test can wait until a function is pending without serving it. The
 * tests cover arrival order, exceptions passed back to the handing thread, stopping a worker
 * blocked in a hand-over, and restarting a WorkerThread.
 */
#include "base/Synchronize.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/Exceptions.h"

namespace base {
namespace {

using namespace std::chrono_literals;

// Counts wake-ups so a test can tell when a hand-over is waiting, without ever serving
// it early.
class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this, so TearDown must clear it before the fixture is destroyed.
    // Installing it per test also starts each count at zero.
    SetSynchronizeWakeUp([this] { ++wakeUps_; });
  }
  void TearDown() override { SetSynchronizeWakeUp(nullptr); }
  // Polls every 1 ms with no timeout, so a hand-over that never arrives hangs the test. The count
  // is cumulative over the whole test, so callers pass running totals such as i + 1.
  void AwaitWakeUps(int count) {
    while (wakeUps_.load() < count)
      std::this_thread::sleep_for(1ms);
  }
  std::atomic<int> wakeUps_{0};
};

TEST_F(HandOverTest, RunsOnTheMainThreadWhileTheWorkerWaits) {
  ASSERT_TRUE(IsMainThread());
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  WorkerThread worker;
  worker.Start([&](WorkerThread&) {
    EXPECT_FALSE(IsMainThread());
    Synchronize([&] { ranOnMain = IsMainThread(); });
    returned = true;
  });
  AwaitWakeUps(1);
  // One wake-up means the worker is parked inside Synchronize, so returned must still be false.
  EXPECT_FALSE(returned) << "the worker went on before its hand-over ran";
  // CheckSynchronize returns true only when it ran something, so this loop spins in 10 ms waits
  // until the pending function has been served.
  while (!CheckSynchronize(10ms)) {
  }
  worker.WaitFor();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(returned);
}

TEST_F(HandOverTest, RunsHandOversInArrivalOrder) {
  std::vector<int> order;  // main thread only
  std::vector<std::unique_ptr<WorkerThread>> workers;
  for (int i = 0; i < 5; ++i) {
    workers.push_back(std::make_unique<WorkerThread>());
    workers.back()->Start(
        [&order, i](WorkerThread&) { Synchronize([&order, i] { order.push_back(i); }); });
    // Waiting for i + 1 wake-ups makes worker i queue its function before worker i + 1 starts, so
    // the arrival order is exactly 0 to 4.
    AwaitWakeUps(i + 1);  // queued before the next one starts
  }
  // A single serving runs all five pending hand-overs: order is complete after this one call.
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(CheckSynchronize()) << "nothing is left waiting";
}

TEST_F(HandOverTest, QueuedHandOversLeaveTheWorkerFreeAndRunInOrderWithWaitingOnes) {
  std::vector<int> order;  // main thread only
  std::atomic<bool> workerDone{false};
  WorkerThread worker;
  worker.Start([&](WorkerThread&) {
    Queue([&order] { order.push_back(1); });
    // The exception thrown by this queued function is dropped, and the queued functions after it
    // still run, as the expected {1, 2, 3} shows.
    Queue([] { throw Exception("dropped"); });
    Queue([&order] { order.push_back(2); });
    workerDone = true;  // never waited for the main thread
  });
  while (!workerDone)  // waiting without serving: WaitFor would serve them
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(order.empty()) << "queued functions run only when the main thread serves them";
  worker.WaitFor();
  WorkerThread waiting;
  // A waiting hand-over that arrives after queued ones runs after them, adding 3 last.
  waiting.Start([&order](WorkerThread&) { Synchronize([&order] { order.push_back(3); }); });
  waiting.WaitFor();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(HandOverTest, WorkQueuedWhileServingWaitsForTheNextServing) {
  // A long task on the main thread queues its own rest; the event loop runs in between.
  int parts = 0;
  std::function<void()> part = [&] {
    if (++parts < 3)
      Queue(part);
  };
  // On the main thread Queue does not run its function at once, unlike Synchronize in the
  // OnTheMainThreadRunsAtOnce test.
  Queue(part);
  EXPECT_EQ(parts, 0) << "queued on the main thread, it waits too";
  // Each serving runs only what was queued before it began. The function re-queued by part
  // therefore needs one more call each time: parts goes 1, 2, 3, and a fourth call finds nothing.
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(parts, 1);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(parts, 3);
  EXPECT_FALSE(CheckSynchronize());
}

TEST_F(HandOverTest, StoppingAWorkerThatWaitsInAHandOverDoesNotDeadlock) {
  std::atomic<int> served{0};
  WorkerThread worker;
  worker.Start([&](WorkerThread& self) {
    while (!self.Terminated())
      Synchronize([&] { ++served; });
  });
  AwaitWakeUps(1);  // the worker now waits for the main thread
  // The main thread never calls CheckSynchronize here, yet served reaches at least 1. Stop
  // therefore serves the pending hand-over, so the blocked worker can see Terminated and leave.
  worker.Stop();
  EXPECT_GE(served.load(), 1);
  EXPECT_FALSE(worker.Running());
}

TEST_F(HandOverTest, ExceptionsReachTheHandingThread) {
  std::string caught;
  WorkerThread worker;
  worker.Start([&](WorkerThread&) {
    try {
      // An exception raised inside the handed function is rethrown in the worker, where it can be
      // caught with its own type and message.
      Synchronize([] { throw EConvertError("'x' is not a valid integer value"); });
    } catch (const EConvertError& e) {
      caught = e.Message();
    }
    // This one escapes the thread body and is kept as FatalException, which rethrows as
    // EListError.
    Synchronize([] { throw EListError("List index out of bounds (3)"); });
  });
  worker.WaitFor();
  EXPECT_EQ(caught, "'x' is not a valid integer value");
  ASSERT_TRUE(worker.FatalException());
  EXPECT_THROW(std::rethrow_exception(worker.FatalException()), EListError);
}

TEST(HandOver, OnTheMainThreadRunsAtOnce) {
  bool ran = false;
  // On the main thread the function runs inline, so nothing is left to serve even after a 1 ms
  // wait.
  Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(CheckSynchronize(1ms));
}

TEST(HandOver, CheckSynchronizeBelongsToTheMainThread) {
  WorkerThread worker;
  // Called from a worker, CheckSynchronize raises EInvalidOperation; the expectation is checked
  // inside the worker thread.
  worker.Start([](WorkerThread&) { EXPECT_THROW(CheckSynchronize(), EInvalidOperation); });
}

TEST(WorkerThreadTest, TerminateCutsASleepShortAndStartRunsAgain) {
  WorkerThread worker;
  std::atomic<int> runs{0};
  auto body = [&](WorkerThread& self) {
    ++runs;
    // SleepUnlessTerminated returns false after a full sleep, so this loop only ends on
    // termination. That is how Start and Stop cut the one-hour sleep short.
    while (!self.SleepUnlessTerminated(1h)) {
    }
  };
  worker.Start(body);
  // The second Start terminates the first run and starts the body again, so runs ends at 2.
  worker.Start(body);  // stops the first run
  EXPECT_TRUE(worker.Running());
  worker.Stop();
  EXPECT_EQ(runs.load(), 2);
  EXPECT_FALSE(worker.Running());
  worker.Stop();  // stopping twice is harmless
}

}  // namespace
}  // namespace base
