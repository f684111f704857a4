// The Qt side of the main-thread hand-over (base/Synchronize.h): a worker's hand-over
// posts a call of base::CheckSynchronize to the application's event loop, so hand-overs
// (the bus's received notifications among them) run on the GUI thread while the loop
// runs, without polling.
#pragma once

namespace ui {

// Installs the wake-up while it lives. Make it after the QCoreApplication (or
// QApplication) and let it go before the application does. Hand-overs already waiting
// are served as soon as the loop runs.
class SynchronizeWakeUp {
 public:
  SynchronizeWakeUp();
  ~SynchronizeWakeUp();
  SynchronizeWakeUp(const SynchronizeWakeUp&) = delete;
  SynchronizeWakeUp& operator=(const SynchronizeWakeUp&) = delete;
};

}  // namespace ui
