#include "platform/ras/Dialer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <utility>

#include "platform/AtScopeEnd.h"
#include "platform/ras/LineStore.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

using Clock = std::chrono::steady_clock;
// How often a waiting dial looks whether another process hung its line up.
constexpr std::chrono::milliseconds kLookAround{100};

}  // namespace

struct DialJob : DialControl {
  explicit DialJob(DialOrder o) : order(std::move(o)) {}

  DialOrder order;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::atomic<bool> finished{false};
  std::thread thread;
  RASCONNSTATE lastState = RASCS_OpenPort;
  bool cancelled = false;
  std::atomic<bool> hangingUpHere{false};

  void Stop() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
  }

  bool Stopped() {
    std::lock_guard lock(mutex);
    return stop;
  }

  void Notify(RASCONNSTATE state, DWORD error) {
    if (order.notifier && !Stopped())
      order.notifier(WM_RASDIALEVENT, state, error);
  }

  // Applies change to this dial's record when it is in one of the phases given; false
  // when the record is gone or has moved on (another process hung it up).
  bool UpdateOwnRecord(std::initializer_list<LinePhase> phases,
                       const std::function<void(LineRecord&)>& change) {
    bool applied = false;
    UpdateLineTable([&](LineTable& table) {
      LineRecord* record = table.Find(order.handle);
      if (!record || std::find(phases.begin(), phases.end(), record->phase) == phases.end()) {
        return;
      }
      change(*record);
      applied = true;
    });
    return applied;
  }

  bool Enter(RASCONNSTATE state) override {
    if (Stopped() ||
        !UpdateOwnRecord({LinePhase::Dialing}, [&](LineRecord& r) { r.state = state; })) {
      cancelled = true;
      return false;
    }
    lastState = state;
    Notify(state, ERROR_SUCCESS);
    return true;
  }

  bool Wait(std::chrono::milliseconds duration) override {
    const auto deadline = Clock::now() + duration;
    std::unique_lock lock(mutex);
    while (!stop) {
      const auto until = std::min(deadline, Clock::now() + kLookAround);
      if (wake.wait_until(lock, until, [&] { return stop; }))
        break;
      if (Clock::now() >= deadline)
        return true;
      lock.unlock();
      const bool ours = UpdateOwnRecord(
          {LinePhase::Dialing, LinePhase::Connected, LinePhase::Dropped}, [](LineRecord&) {});
      lock.lock();
      if (!ours)
        break;
    }
    cancelled = true;
    return false;
  }

  // Ended by the process going away: the half-made line goes with it.
  void ForgetHalfMadeLine() {
    UpdateLineTable([&](LineTable& table) {
      if (LineRecord* r = table.Find(order.handle); r && r->phase == LinePhase::Dialing)
        table.Remove(order.handle);
    });
  }

  // Whatever raises on this thread (the caller's notifier, the driver) ends this dial,
  // never the process.
  void RunGuarded() {
    try {
      Run();
    } catch (...) {
      EndInFault();
    }
  }

  // The dial fails like any other, with its line kept until hung up; a line already up
  // is ended, since the program that dialed may never have heard that it is and would
  // not hang it up.
  void EndInFault() {
    try {
      if (Stopped()) {
        ForgetHalfMadeLine();
        return;
      }
      const bool recorded =
          UpdateOwnRecord({LinePhase::Dialing, LinePhase::Connected}, [&](LineRecord& r) {
            r.error = kDialFaultError;
            if (r.phase == LinePhase::Connected && !order.driver->HangUp(r.link)) {
              // Still going down: the table forgets it once its driver says it has gone.
              r.phase = LinePhase::HangingUp;
              r.state = RASCS_Disconnected;
              return;
            }
            r.phase = LinePhase::Failed;
          });
      if (recorded)
        Notify(lastState, kDialFaultError);
    } catch (...) {
      // The notifier raised again or the table could not be written: the error stays
      // as recorded, if it was, and a dead owner's record is settled by the next reader.
    }
  }

  void Run() {
    const DialRequest request{order.entry, order.phoneNumber, order.userName, order.password};
    const DialResult result = order.driver->Dial(request, *this);
    if (cancelled) {
      ForgetHalfMadeLine();
      // Hung up by another process while dialing: the dialing program would otherwise
      // wait for an end that never comes. A hang-up asked for is no error; one asked for
      // here has been answered already (and a stopped dial notifies nobody).
      if (!hangingUpHere)
        Notify(RASCS_Disconnected, ERROR_SUCCESS);
      return;
    }
    if (result.error != ERROR_SUCCESS) {
      if (UpdateOwnRecord({LinePhase::Dialing}, [&](LineRecord& r) {
            r.phase = LinePhase::Failed;
            r.error = result.error;
          })) {
        Notify(lastState, result.error);
      }
      return;
    }
    if (!UpdateOwnRecord({LinePhase::Dialing}, [&](LineRecord& r) {
          r.phase = LinePhase::Connected;
          r.state = RASCS_Connected;
          r.link = result.link;
        })) {
      order.driver->HangUp(result.link);
      return;
    }
    lastState = RASCS_Connected;
    Notify(RASCS_Connected, ERROR_SUCCESS);
    if (!order.notifier)
      return;
    const bool endedByItself = order.driver->WaitWhileUp(result.link, *this);
    const bool dropped =
        endedByItself &&
        UpdateOwnRecord({LinePhase::Connected, LinePhase::Dropped}, [](LineRecord& r) {
          r.phase = LinePhase::Dropped;
          r.state = RASCS_Disconnected;
          r.error = ERROR_PORT_DISCONNECTED;
        });
    // Not dropped but hung up by another process (nimbrelctl line hangup, a second
    // program): the line is gone as surely, and the dialing program must hear of it. The
    // driver may see the link go before this dial sees its record go, since that
    // process takes the link down while it holds the table.
    if (dropped || !hangingUpHere)
      Notify(RASCS_Disconnected, ERROR_SUCCESS);
  }

  DWORD FinalError() {
    DWORD error = ERROR_SUCCESS;
    UpdateLineTable([&](LineTable& table) {
      const LineRecord* r = table.Find(order.handle);
      error = !r ? ERROR_PORT_DISCONNECTED : r->phase == LinePhase::Failed ? r->error : 0;
    });
    return error;
  }
};

Dialer& Dialer::Instance() {
  static Dialer instance;
  return instance;
}

Dialer::~Dialer() {
  std::map<HRASCONN, std::shared_ptr<DialJob>> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  for (auto& [handle, job] : jobs)
    job->Stop();
  for (auto& [handle, job] : jobs) {
    if (job->thread.joinable())
      job->thread.join();
  }
}

void Dialer::ReapFinished() {
  std::vector<std::shared_ptr<DialJob>> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->second->finished) {
        done.push_back(std::move(it->second));
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& job : done) {
    if (job->thread.joinable())
      job->thread.join();
  }
}

DWORD Dialer::Start(DialOrder order) {
  ReapFinished();
  auto job = std::make_shared<DialJob>(std::move(order));
  const HRASCONN handle = job->order.handle;
  if (!job->order.notifier) {
    {
      std::lock_guard lock(mutex_);
      jobs_[handle] = job;
    }
    job->RunGuarded();
    {
      std::lock_guard lock(mutex_);
      jobs_.erase(handle);
    }
    return job->FinalError();
  }
  std::lock_guard lock(mutex_);
  jobs_[handle] = job;
  // The thread holds its own reference, so a job cancelled and dropped from the map
  // lives until its thread is done with it.
  job->thread = std::thread([job] {
    AtScopeEnd markFinished([&job] { job->finished = true; });
    job->RunGuarded();
  });
  return ERROR_SUCCESS;
}

std::shared_ptr<DialJob> Dialer::Find(HRASCONN handle) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.find(handle);
  return it == jobs_.end() ? nullptr : it->second;
}

void Dialer::Cancel(HRASCONN handle) {
  if (const std::shared_ptr<DialJob> job = Find(handle))
    job->Stop();
}

void Dialer::HangingUpHere(HRASCONN handle) {
  if (const std::shared_ptr<DialJob> job = Find(handle))
    job->hangingUpHere = true;
}

}  // namespace platform::ras
