#include "base/Synchronize.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <memory>

#include "base/Exceptions.h"

namespace base {

namespace {

struct HandOver {
  const std::function<void()>* fn = nullptr;
  std::exception_ptr error;
  bool done = false;
  // Set for a queued hand-over: nobody waits for it, so it owns its function and the
  // queue frees it once it has run.
  std::function<void()> queued;
};

// The process-wide queue of waiting hand-overs. Deliberately never destroyed: workers
// may still be waiting in it while static objects are torn down at exit.
struct HandOverQueue {
  std::mutex mutex;
  std::condition_variable arrived;  // the main thread waits here
  std::condition_variable ran;      // handing threads wait here
  std::deque<HandOver*> pending;
  std::function<void()> wakeUp;

  static HandOverQueue& Instance() {
    static HandOverQueue* queue = new HandOverQueue;
    return *queue;
  }
};

// Runs the front hand-over; the lock is released while it runs, so the function may
// itself hand over, stop workers or call CheckSynchronize.
void RunFront(HandOverQueue& queue, std::unique_lock<std::mutex>& lock) {
  HandOver* handOver = queue.pending.front();
  queue.pending.pop_front();
  lock.unlock();
  if (handOver->queued) {
    std::unique_ptr<HandOver> owned(handOver);
    try {
      owned->queued();
    } catch (...) {
      // Nobody waits to be told; the function was asked to handle its own errors.
    }
    owned.reset();
    lock.lock();
    return;
  }
  try {
    (*handOver->fn)();
  } catch (...) {
    handOver->error = std::current_exception();
  }
  lock.lock();
  handOver->done = true;
  queue.ran.notify_all();
}

// Serves hand-overs on the main thread until done() holds. Whoever makes done() true
// must call WakeMainThread afterwards.
void ServeUntil(const std::function<bool()>& done) {
  HandOverQueue& queue = HandOverQueue::Instance();
  std::unique_lock lock(queue.mutex);
  for (;;) {
    queue.arrived.wait(lock, [&] { return !queue.pending.empty() || done(); });
    if (queue.pending.empty())
      return;
    RunFront(queue, lock);
  }
}

void WakeMainThread() {
  HandOverQueue& queue = HandOverQueue::Instance();
  std::lock_guard lock(queue.mutex);
  queue.arrived.notify_all();
}

}  // namespace

bool IsMainThread() {
  return ::syscall(SYS_gettid) == ::getpid();
}

void Synchronize(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  HandOverQueue& queue = HandOverQueue::Instance();
  HandOver handOver;
  handOver.fn = &fn;
  std::function<void()> wakeUp;
  {
    std::lock_guard lock(queue.mutex);
    queue.pending.push_back(&handOver);
    wakeUp = queue.wakeUp;
    queue.arrived.notify_all();
  }
  if (wakeUp)
    wakeUp();
  {
    std::unique_lock lock(queue.mutex);
    queue.ran.wait(lock, [&] { return handOver.done; });
  }
  if (handOver.error)
    std::rethrow_exception(handOver.error);
}

void Queue(std::function<void()> fn) {
  HandOverQueue& queue = HandOverQueue::Instance();
  auto handOver = std::make_unique<HandOver>();
  handOver->queued = std::move(fn);
  std::function<void()> wakeUp;
  {
    std::lock_guard lock(queue.mutex);
    queue.pending.push_back(handOver.release());
    wakeUp = queue.wakeUp;
    queue.arrived.notify_all();
  }
  if (wakeUp)
    wakeUp();
}

bool CheckSynchronize(std::chrono::milliseconds wait) {
  if (!IsMainThread())
    throw EInvalidOperation("CheckSynchronize called outside the main thread");
  HandOverQueue& queue = HandOverQueue::Instance();
  std::unique_lock lock(queue.mutex);
  if (wait.count() > 0)
    queue.arrived.wait_for(lock, wait, [&] { return !queue.pending.empty(); });
  // A hand-over that queues more work must not keep the caller (an event loop) here.
  std::size_t waiting = queue.pending.size();
  const bool any = waiting > 0;
  for (; waiting > 0 && !queue.pending.empty(); --waiting)
    RunFront(queue, lock);
  return any;
}

void SetSynchronizeWakeUp(std::function<void()> wakeUp) {
  HandOverQueue& queue = HandOverQueue::Instance();
  std::lock_guard lock(queue.mutex);
  queue.wakeUp = std::move(wakeUp);
}

WorkerThread::~WorkerThread() {
  Stop();
}

void WorkerThread::Start(Body body) {
  Stop();
  terminated_ = false;
  finished_ = false;
  fatal_ = nullptr;
  thread_ = std::thread([this, body = std::move(body)] {
    try {
      body(*this);
    } catch (...) {
      fatal_ = std::current_exception();
    }
    finished_ = true;
    WakeMainThread();
  });
}

void WorkerThread::Terminate() {
  {
    std::lock_guard lock(sleepMutex_);
    terminated_ = true;
  }
  sleepWake_.notify_all();
}

bool WorkerThread::SleepUnlessTerminated(std::chrono::milliseconds duration) {
  std::unique_lock lock(sleepMutex_);
  sleepWake_.wait_for(lock, duration, [this] { return terminated_.load(); });
  return terminated_;
}

void WorkerThread::WaitFor() {
  if (!thread_.joinable())
    return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    throw EInvalidOperation("A thread cannot wait for itself");
  }
  if (IsMainThread())
    ServeUntil([this] { return finished_.load(); });
  thread_.join();
}

}  // namespace base
