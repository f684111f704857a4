// The dials of this process: each runs on a thread of the service's own, walks its
// driver through the states, keeps the shared line table up to date, calls the caller's
// notifier and, once connected, watches the link until it drops, is hung up or the
// process ends. The one instance joins every dial thread when the process ends.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ras/LineDriver.h"
#include "platform/ras/Ras.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

// The error a dial ends in when something raises on its thread: the caller's notifier
// (a send that failed) or the driver. 635, "Unknown error.": the line itself did not
// fail, so none of the line's own errors (a drop is 619) would tell the truth.
inline constexpr DWORD kDialFaultError = ERROR_UNKNOWN;

struct DialJob;

struct DialOrder {
  HRASCONN handle = 0;
  std::shared_ptr<LineDriver> driver;
  PhoneBookEntry entry;
  std::string phoneNumber;
  std::string userName;
  std::string password;
  // Null: the dial runs on the calling thread and its error is returned.
  RasDialFunc notifier = nullptr;
};

class Dialer {
 public:
  static Dialer& Instance();
  ~Dialer();

  // Starts the dial of a line already recorded as dialing. With a notifier the result
  // is ERROR_SUCCESS at once; without one, the dial's own result.
  DWORD Start(DialOrder order);

  // Stops this process's dial or watch of handle, if any; it calls no notifier again.
  void Cancel(HRASCONN handle);

  // This process is about to end handle's line: its watch then takes the line's going
  // for its own doing. A line that goes while nobody here said so was hung up by another
  // process, and the watch reports it as a drop.
  void HangingUpHere(HRASCONN handle);

 private:
  Dialer() = default;
  void ReapFinished();
  std::shared_ptr<DialJob> Find(HRASCONN handle);

  std::mutex mutex_;
  std::map<HRASCONN, std::shared_ptr<DialJob>> jobs_;
};

}  // namespace platform::ras
