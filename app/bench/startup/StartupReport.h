// One line for the start-up benchmark: "<name> <wall clock seconds> <RSS KiB>".
#pragma once

#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

// The wall clock in seconds; the script subtracts the moment it launched the program.
inline double WallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  }
  return -1;
}

inline void ReportStartup(const char* name) {
  std::printf("%s %.6f %ld\n", name, WallClockSeconds(), ResidentKiB());
  std::fflush(stdout);
}

}  // namespace bench
