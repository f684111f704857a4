#include "platform/StopEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

StopEvent::StopEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopEvent::Signal() const {
  if (!fd_.Valid())
    return;
  const std::uint64_t one = 1;
  // Only a counter at its maximum refuses the write, and that is readable already.
  [[maybe_unused]] const auto written = ::write(fd_.Get(), &one, sizeof one);
}

}  // namespace platform
