// A stop request that a thread blocked in poll() sees beside its other descriptors: a
// thread that waits for input and for the end together sleeps until one of them comes,
// where a thread that looked at an end flag between short waits woke up hundreds of
// times a second doing nothing.
#pragma once

#include <utility>

#include "platform/PosixFile.h"

namespace platform {

// An eventfd that, once signalled, stays readable: a stop is final, so nobody drains it
// and every later wait on it returns at once.
class StopEvent {
 public:
  StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  // False when the system had no descriptor to spare; a waiter must then fall back to
  // waiting with a timeout and looking at its end flag.
  bool Valid() const { return fd_.Valid(); }
  // Readable once Signal has been called; -1 when not Valid.
  int Descriptor() const { return fd_.Get(); }
  // Any thread, any number of times.
  void Signal() const;

 private:
  UniqueFd fd_;
};

}  // namespace platform
