// SIGTERM and SIGINT as events of the main thread: a program ends on them as its user
// would end it (the window closes, the headless loop returns), never in the middle of
// writing a file.
#pragma once

#include <signal.h>

#include <functional>
#include <thread>

#include "platform/PosixFile.h"

namespace agent {

// While it lives, the two signals are taken through a pipe read by a thread of its own,
// and the first one runs stop(signal) on the main thread (base::Queue), so a loop needs
// no timer to notice them. No signal is blocked, so programs the copy starts get the
// usual signal mask. One at a time per process, as signal dispositions are.
class StopSignals {
 public:
  explicit StopSignals(std::function<void(int signal)> stop);
  // Gives the signals back their earlier handling.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  platform::UniqueFd readEnd_;
  platform::UniqueFd writeEnd_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
  std::thread waiter_;
};

}  // namespace agent
