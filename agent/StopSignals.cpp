/*
 * Turns SIGTERM and SIGINT into one call on the main thread. The constructor makes a close-on-exec
 * pipe, publishes its write end for the handler, installs the handler for both signals while
 * keeping their earlier actions, and starts a thread that blocks reading one byte. The destructor
 * restores the earlier actions, unpublishes the write end, writes kLeaving so the read returns,
 * and joins the thread.
 */
#include "agent/StopSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "base/Synchronize.h"

namespace agent {

namespace {

// The write end of the stop pipe, for the signal handler, which may make only
// async-signal-safe calls.
std::atomic<int> stopPipeWriteEnd{-1};

// Wakes the waiter when no signal came.
constexpr unsigned char kLeaving = 0;

extern "C" void WriteStopSignal(int signal) {
  // The handler can interrupt code that is about to read errno, and write may change it.
  const int saved = errno;
  // Signal numbers fit in a byte and are never 0, so a signal is never mistaken for kLeaving.
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (const int fd = stopPipeWriteEnd.load(); fd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int signal)> stop) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  readEnd_.Reset(ends[0]);
  writeEnd_.Reset(ends[1]);
  stopPipeWriteEnd = writeEnd_.Get();
  struct sigaction action {};
  action.sa_handler = WriteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previousTerm_);
  ::sigaction(SIGINT, &action, &previousInt_);
  waiter_ = std::thread([fd = readEnd_.Get(), stop = std::move(stop)] {
    unsigned char byte = kLeaving;
    ssize_t got = 0;
    // A read interrupted by a signal is retried.
    while ((got = ::read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    // Only one byte is read, so only the first signal reaches stop; later ones stay in the pipe.
    if (got == 1 && byte != kLeaving)
      base::Queue([stop, signal = int(byte)] { stop(signal); });
  });
}

StopSignals::~StopSignals() {
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
  ::sigaction(SIGINT, &previousInt_, nullptr);
  stopPipeWriteEnd = -1;
  const unsigned char leaving = kLeaving;
  [[maybe_unused]] const ssize_t written = ::write(writeEnd_.Get(), &leaving, 1);
  waiter_.join();
}

}  // namespace agent
