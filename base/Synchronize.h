// The main-thread hand-over. Windows, timers, handlers and the expression engine live on
// the main thread; a worker that needs any of them hands a function over and waits
// until the main thread has run it. The main thread runs waiting hand-overs whenever it
// calls CheckSynchronize: the Qt application from its event loop (told through the
// wake-up hook), Qt-free programs and tests from their wait loops.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace base {

// True on the process's initial thread, the one that runs main().
bool IsMainThread();

// Runs fn on the main thread and returns when it has run there. An exception fn raises
// is raised again here. Called on the main thread, fn runs at once.
void Synchronize(const std::function<void()>& fn);

// Queues fn to run on the main thread and returns at once, so the caller never waits for
// a busy main thread. Queued and synchronous hand-overs run in one arrival order. fn must
// handle its own errors: an exception it raises is dropped. Called on the main thread too,
// fn waits for the next CheckSynchronize: a long task can queue its own rest and let the
// event loop run in between.
void Queue(std::function<void()> fn);

// Runs every hand-over waiting when it is called, oldest first (those handed over
// meanwhile wait for the next call); with a wait, first waits up to that long for one to
// arrive. Returns whether any ran. Main thread only.
bool CheckSynchronize(std::chrono::milliseconds wait = std::chrono::milliseconds{0});

// Called from the handing thread each time a hand-over starts waiting, so an event loop
// can schedule CheckSynchronize on the main thread. Must not block. Empty removes it.
void SetSynchronizeWakeUp(std::function<void()> wakeUp);

// A worker thread with an end request. Start runs body on a new thread; Stop asks it to
// end and waits. Waiting on the main thread keeps running hand-overs, so a worker that
// is itself waiting in Synchronize can finish. The destructor stops the thread.
class WorkerThread {
 public:
  using Body = std::function<void(WorkerThread&)>;

  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();

  // Starts body; a thread that is still running is stopped first.
  void Start(Body body);
  // Asks the body to end; the body polls Terminated or sleeps in SleepUnlessTerminated.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Sleeps up to duration, less when Terminate is called meanwhile; returns Terminated().
  bool SleepUnlessTerminated(std::chrono::milliseconds duration);
  // Waits until the body has returned. No-op when nothing runs.
  void WaitFor();
  void Stop() {
    Terminate();
    WaitFor();
  }
  bool Running() const { return thread_.joinable() && !finished_.load(); }
  // The exception that ended the body, if one did.
  std::exception_ptr FatalException() const { return fatal_; }

 private:
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
  std::exception_ptr fatal_;  // written by the body's thread before finished_
};

}  // namespace base
